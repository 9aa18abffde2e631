#include "processor/ZarnCore.h"
#include "engine/SynthEngine.h"
#include "processor/api/SafeXml.h"

#include "processor/Params.h"
#include "processor/StateDocument.h"
#include "processor/StateDocumentCore.h"
#include "processor/ZarnProperties.h"

namespace
{
void applyDocument(ZarnCore& core, const juce::XmlElement* document, const juce::String& programName,
                   bool sequencerOnly,
                   StateDocument::MidiMapReading midiMap = StateDocument::MidiMapReading::addEntries)
{
    StateDocumentCore target(core);
    StateDocument::read(target, document, programName, sequencerOnly, midiMap);
    // The engine's smoothers would otherwise glide from the values before the document for as long
    // as the host happens to render before the next note.
    core.getSynthEngine().requestSmootherSettle();
}

void storeDocument(ZarnCore& core, juce::MemoryBlock& destData)
{
    // The metadata texts go whole, so that a restored session saves its preset with the texts it
    // was loaded with; only where they would take the state past the reader's bounds are they cut.
    // A host's state must always read back, and the host cannot be asked.
    StateDocumentCore target(core);
    SafeXml::toBinary(StateDocument::writeText(target, {}, SafeXml::Layout::singleLine).text, destData);
}
} // namespace

void ZarnCore::getStateInformation(juce::MemoryBlock& destData)
{
    storeDocument(*this, destData);
}

void ZarnCore::getCurrentProgramStateInformation(juce::MemoryBlock& destData)
{
    storeDocument(*this, destData);
}

void ZarnCore::setStateInformation(const void* data, int sizeInBytes)
{
    const auto document = SafeXml::fromBinary(data, sizeInBytes);
    applyDocument(*this, document.get(), {}, false, StateDocument::MidiMapReading::replaceMap);
}

void ZarnCore::setCurrentProgramStateInformation(const void* data, int sizeInBytes)
{
    const auto document = SafeXml::fromBinary(data, sizeInBytes);
    applyDocument(*this, document.get(), {}, false, StateDocument::MidiMapReading::replaceMap);
}

juce::String ZarnCore::getCurrentProgramStateInformationAsXml(juce::String programName)
{
    return getCurrentProgramDocument(programName).text;
}

StateDocument::Text ZarnCore::getCurrentProgramDocument(const juce::String& programName)
{
    StateDocumentCore target(*this);
    return StateDocument::writeText(target, programName, SafeXml::Layout::file);
}

void ZarnCore::setStateInformationFromXml(const juce::XmlElement& xml, bool sequencerOnly)
{
    applyDocument(*this, &xml, {}, sequencerOnly);
}

void ZarnCore::loadPreset(juce::String path)
{
    // A relative path names no preset file.
    if (!juce::File::isAbsolutePath(path))
        return;
    loadPresetByFile(juce::File(path), true, false);
}

bool ZarnCore::loadPresetByFile(juce::File file, bool nameFromFile, bool sequencerOnly)
{
    const auto document = SafeXml::parseFile(file);
    // The program's name and path stay with the sound they name: a file whose sound cannot be
    // read (removed since it was listed, not a preset) names nothing.
    if (document == nullptr)
        return false;

    // A path from a folder listing holds the file name's bytes as they are, which need not be
    // UTF-8: kept so for opening the file again. The program's name goes to the host and into the
    // state as text, so it is decoded (each invalid sequence as U+FFFD); a host given the bytes
    // would get a lone surrogate for each in the VST3 name.
    const auto name = juce::File(SafeXml::readableText(file.getFullPathName())).getFileNameWithoutExtension();
    if (!sequencerOnly)
    {
        setProgramFullPath(file.getFullPathName());
        setProgramNameInternal(name);
    }
    applyDocument(*this, document.get(), nameFromFile ? name : juce::String(), sequencerOnly);
    // Only now, past the document's own name: the name shown may be a twin's as well (files whose
    // names differ only in bytes that are not UTF-8), and what tells them apart is where it came from.
    if (nameFromFile && !sequencerOnly && name.isNotEmpty())
        params->setProgramNameFromFile(name);
    return true;
}

juce::String ZarnCore::getDefaultPresetDirectory()
{
    return properties != nullptr ? properties->getDefaultPresetDirectory() : juce::String();
}
