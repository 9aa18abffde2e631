#include <gtest/gtest.h>

#include "processor/Params.h"
#include "processor/ZarnCore.h"

#include <cmath>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Every document of the fuzzer's seed corpus and every input with which the fuzzer ever crashed
// the reader, applied the two ways documents arrive (host state blob and preset text): the
// processor stays usable, renders finite audio and keeps every parameter inside its range.
TEST(StateDocumentsReplay, CorpusAndPastCrashesLeaveAUsableProcessor)
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    core->setRateAndBufferSizeDetails(48000.0, 128);
    core->prepareToPlay(48000.0, 128);

    const juce::File data(QUENDEL_TEST_DATA_DIR);
    juce::Array<juce::File> inputs;
    for (const auto* folder : { "fuzz-corpus", "fuzz-crashes" })
        inputs.addArray(data.getChildFile(folder).findChildFiles(juce::File::findFiles, false, "*"));
    ASSERT_GE(inputs.size(), 3);

    for (const auto& file : inputs)
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        core->setStateInformation(bytes.getData(), (int) bytes.getSize());
        if (auto xml = juce::parseXML(bytes.toString()))
            core->setStateInformationFromXml(*xml, (bytes.getSize() & 1) != 0);

        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        for (int block = 0; block < 20; ++block)
        {
            core->processBlock(buffer, midi);
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
        }
        for (auto* p : core->getParameters())
        {
            const auto v = p->getValue();
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << p->getName(64);
        }
    }
}
