#include "processor/ZarnCore.h"
#include "engine/SynthEngine.h"
#include "processor/api/SafeXml.h"

#include "processor/StateDocument.h"
#include "processor/StateDocumentCore.h"
#include "processor/ZarnProperties.h"

namespace
{
void applyDocument(ZarnCore& core, const juce::XmlElement* document, const juce::String& programName,
                   bool sequencerOnly)
{
    StateDocumentCore target(core);
    StateDocument::read(target, document, programName, sequencerOnly);
    // The engine's smoothers would otherwise glide from the values before the document for as long
    // as the host happens to render before the next note.
    core.getSynthEngine().requestSmootherSettle();
}

void storeDocument(ZarnCore& core, juce::MemoryBlock& destData)
{
    StateDocumentCore target(core);
    const auto document = StateDocument::write(target, {});
    juce::AudioProcessor::copyXmlToBinary(*document, destData);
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
    applyDocument(*this, document.get(), {}, false);
}

void ZarnCore::setCurrentProgramStateInformation(const void* data, int sizeInBytes)
{
    const auto document = SafeXml::fromBinary(data, sizeInBytes);
    applyDocument(*this, document.get(), {}, false);
}

juce::String ZarnCore::getCurrentProgramStateInformationAsXml(juce::String programName)
{
    StateDocumentCore target(*this);
    return StateDocument::toPresetFileText(*StateDocument::write(target, programName));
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

void ZarnCore::loadPresetByFile(juce::File file, bool nameFromFile, bool sequencerOnly)
{
    const auto document = SafeXml::parseFile(file);

    // A path from a folder listing holds the file name's bytes as they are, which need not be
    // UTF-8: kept so for opening the file again, and decoded (each invalid sequence as U+FFFD)
    // before anything looks at its characters, since juce::String's character steps misread such
    // bytes (a name showed as "ide bad dir.qu").
    const auto name = juce::File(SafeXml::readableText(file.getFullPathName())).getFileNameWithoutExtension();
    if (!sequencerOnly)
    {
        // Also for a file that cannot be read: the program shows which file was chosen.
        setProgramFullPath(file.getFullPathName());
        setProgramNameInternal(name);
    }

    if (document != nullptr)
        applyDocument(*this, document.get(), nameFromFile ? name : juce::String(), sequencerOnly);
}

juce::String ZarnCore::getDefaultPresetDirectory()
{
    return properties != nullptr ? properties->getDefaultPresetDirectory() : juce::String();
}
