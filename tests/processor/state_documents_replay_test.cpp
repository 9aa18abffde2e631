#include <gtest/gtest.h>

#include "processor/Params.h"
#include "processor/api/SafeXml.h"
#include "processor/ZarnCore.h"
#include "fuzz/ReaderOracle.h"
#include "support/TestPaths.h"

#include <cmath>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Documents with a processing instruction inside element content hang JUCE's own parser; they
// are refused before parsing, on every road a document comes in.
TEST(SafeXml, RefusesProcessingInstructionsInsideContent)
{
    struct Case
    {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<zarn a=\"1\"><b/></zarn>", true},
        {"<?xml version=\"1.0\"?><!-- c --><?pi x?>\n<zarn/>", false},
        {"\n <zarn/>", true},
        {"<n><?x?>s</n>", false},
        {"<?xml version=\"1.0\"?><n><?\?>s", false},
        {"<?\?><n n=\"\"e=\"\"h=\"\"><?\?>s", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeXml::parse(c.text) != nullptr, c.readable) << c.text;

    // Text that is not valid UTF-8 (the parser can step past its end on broken sequences).
    const char broken[] = {'<', 'z', ' ', 'a', '=', '"', (char)0xff, (char)0xbc, '"', '/', '>'};
    EXPECT_EQ(SafeXml::parse(juce::String::fromUTF8(broken, (int)sizeof(broken))), nullptr);

    // The host state road: the same document wrapped as the framework's binary state.
    juce::MemoryBlock blob;
    juce::XmlElement root("zarn");
    juce::AudioProcessor::copyXmlToBinary(root, blob);
    EXPECT_NE(SafeXml::fromBinary(blob.getData(), (int)blob.getSize()), nullptr);
    const juce::String hanging("<n><?x?>s</n>");
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(hanging.getNumBytesAsUTF8() + 1);
    out << hanging;
    out.writeByte(0);
    EXPECT_EQ(SafeXml::fromBinary(out.getData(), (int)out.getDataSize()), nullptr);
}

// Every document of the fuzzer's seed corpus and every input with which the fuzzer ever crashed
// the reader or trapped in its check, applied the two ways documents arrive (host state blob and
// preset text): the fuzzer's check holds, and the processor stays usable, renders finite audio and
// keeps every parameter inside its range.
TEST(StateDocumentsReplay, CorpusAndPastCrashesLeaveAUsableProcessor)
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    core->setRateAndBufferSizeDetails(48000.0, 128);
    core->prepareToPlay(48000.0, 128);

    const auto data = testpaths::dataFolder();
    juce::Array<juce::File> inputs;
    for (const auto* folder : {"fuzz-corpus", "fuzz-crashes"})
        inputs.addArray(data.getChildFile(folder).findChildFiles(juce::File::findFiles, false, "*"));
    ASSERT_GE(inputs.size(), 3);

    for (const auto& file : inputs)
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        core->setStateInformation(bytes.getData(), (int)bytes.getSize());
        EXPECT_TRUE(readeroracle::readerAgreesWithJuce(bytes.toString()))
            << "the reader and JUCE's parser read the document differently";
        if (auto xml = SafeXml::parse(bytes.toString()))
            core->setStateInformationFromXml(*xml, (bytes.getSize() & 1) != 0);

        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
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
