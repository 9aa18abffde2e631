#include "processor/ZarnCore.h"

#include "engine/SynthEngine.h"
#include "processor/MidiOutputProcessor.h"
#include "processor/Params.h"
#include "processor/ZarnAAXClientExtensions.h"
#include "processor/ZarnMidiProcessorBase.h"
#include "processor/ZarnMpeProcessor.h"
#include "processor/ZarnProperties.h"

ZarnCore::ZarnCore()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    aaxExtensions = std::make_unique<ZarnAAXClientExtensions>();
    midiOutput = std::make_unique<MidiOutputProcessor>();
}

ZarnCore::~ZarnCore()
{
    properties.reset();
    midiProcessorBase.reset();
    midiOutput.reset();
    synthEngine.reset();
    aaxExtensions.reset();
    mpeProcessor.reset();
    params.reset();
}

const juce::String ZarnCore::getName() const
{
    return "ZARN Quendel 7";
}

void ZarnCore::prepareToPlay(double, int) {}

bool ZarnCore::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return layout.outputBuses.size() > 0 && layout.outputBuses[0].size() == 2;
}

const juce::String ZarnCore::getInputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

const juce::String ZarnCore::getOutputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

void ZarnCore::setCurrentProgram(int) {}

void ZarnCore::changeProgramName(int, const juce::String&) {}

void ZarnCore::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* ZarnCore::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

juce::String ZarnCore::getProgramNameInternal() { return {}; }
juce::String ZarnCore::getProgramFullPath() { return {}; }
void ZarnCore::setProgramNameInternal(juce::String) {}
void ZarnCore::setProgramFullPath(juce::String) {}
void ZarnCore::savePreset(juce::String) {}
void ZarnCore::handleAsyncUpdate() {}

bool ZarnCore::supportsDirectEvent(uint16_t space, uint16_t type)
{
    return space == 0 && type == ClapNoteExpressionEvent::typeNoteExpression;
}

void ZarnCore::handleDirectEvent(const ClapNoteExpressionEvent&, int) {}
