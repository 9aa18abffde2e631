// Feeds arbitrary bytes to the plug-in's state reader the two ways they arrive: as the host's
// binary state blob (setStateInformation) and as the text of a preset file (XML parsed, then
// applied), then renders a block, so that whatever a document does to the state is exercised.
// A document the reader takes must also read as JUCE's own parser reads it (ReaderOracle.h).
#include "ReaderOracle.h"
#include "processor/api/SafeXml.h"
#include "processor/ZarnCore.h"

#include <cstdint>
#include <memory>

// The fuzzer builds the processor layer without the editor above it and never opens an editor, so
// it supplies the processor's editor factory itself.
juce::AudioProcessorEditor* ZarnCore::createEditor()
{
    return nullptr;
}

namespace
{
struct Instance
{
    Instance()
    {
        core = std::make_unique<ZarnCore>();
        core->setRateAndBufferSizeDetails(48000.0, 64);
        core->prepareToPlay(48000.0, 64);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZarnCore> core;
    juce::AudioBuffer<float> buffer{2, 64};
    juce::MidiBuffer midi;
};

Instance& instance()
{
    static Instance shared;
    return shared;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Keep the fuzzer away from the real user's settings and preset folder.
    setenv("HOME", "/tmp/quendel-fuzz-home", 1);
    juce::File("/tmp/quendel-fuzz-home").createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& fuzz = instance();
    fuzz.core->setStateInformation(data, (int)size);
    const auto text = juce::String::fromUTF8((const char*)data, (int)size);
    if (!readeroracle::readerAgreesWithJuce(text))
        __builtin_trap();
    if (auto xml = SafeXml::parse(text))
        fuzz.core->setStateInformationFromXml(*xml, (size & 1) != 0);

    fuzz.midi.clear();
    fuzz.midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    fuzz.core->processBlock(fuzz.buffer, fuzz.midi);
    return 0;
}
