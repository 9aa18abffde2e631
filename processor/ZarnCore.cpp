#include "processor/ZarnCore.h"

ZarnCore::ZarnCore()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

ZarnCore::~ZarnCore() = default;

bool ZarnCore::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return layout.outputBuses.size() > 0 && layout.outputBuses[0].size() == 2;
}

void ZarnCore::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* ZarnCore::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}
