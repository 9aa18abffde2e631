#include <gtest/gtest.h>

#include "support/HostProcess.h"
#include "support/TestPaths.h"

// The built VST2 as a plain C host sees it (tools/host/vst2-probe.c): that host carries its own
// copy of the VST 2.4 numbers, so a plug-in built on wrong numbers answers it wrongly.
namespace
{
const hostprocess::Result& probe()
{
    static const auto result =
        hostprocess::runProgram(testpaths::buildFolder().getChildFile("tools/host/quendel-vst2-probe"),
                                {hostprocess::builtVst2Library().getFullPathName()});
    return result;
}

// "0/62 0/64 ..." as (opcode, index) pairs.
std::vector<std::pair<int, int>> calls(const juce::String& line)
{
    std::vector<std::pair<int, int>> result;
    for (const auto& call : juce::StringArray::fromTokens(line, " ", ""))
        result.emplace_back(call.upToFirstOccurrenceOf("/", false, false).getIntValue(),
                            call.fromFirstOccurrenceOf("/", false, false).getIntValue());
    return result;
}
} // namespace

TEST(Vst2Probe, AnswersHostQueriesOnTheirOwnNumbers)
{
    const auto& r = probe();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.value("closed"), "yes") << r.output;

    struct Case
    {
        const char* key;
        const char* expected;
    };
    // Bypass (44), tail size (52), keys required (57) and the MIDI channel counts (78, 79) are the
    // queries the plug-in once answered only on the fst placeholders; the version (58) and MIDI
    // program (63) queries were always numbered right and show the probe itself works.
    const Case cases[] = {
        {"vst-version", "2400"},        {"current-midi-program", "-1"},
        {"can-do-bypass", "1"},         {"bypass-on-answer", "1"},
        {"bypass-off-answer", "1"},     {"midi-input-channels", "16"},
        {"midi-output-channels", "16"}, {"tail-size", "0"}, // the processor reports no tail
        {"keys-required", "0"},                             // the editor does not ask for the keyboard
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.value(c.key), c.expected) << c.key;
}

TEST(Vst2Probe, HostBypassSilencesTheSynthAndSwitchingItOffBringsItBack)
{
    const auto& r = probe();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.value("bypassed-peak").getFloatValue(), 0.0f) << r.output;
    EXPECT_GT(r.value("playing-peak").getFloatValue(), 0.01f) << r.output;
}

// Hosts read the pin flags to pair channels: active (1), stereo (2, on the first of a pair) and
// use-speaker (4), with the stereo arrangement (1).
TEST(Vst2Probe, OutputPinsFormOneStereoPair)
{
    const auto& r = probe();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.value("outputs"), "2");
    EXPECT_TRUE(r.value("output-pin-0").startsWith("flags=0x7 arrangement=1 ")) << r.value("output-pin-0");
    EXPECT_TRUE(r.value("output-pin-1").startsWith("flags=0x5 arrangement=1 ")) << r.value("output-pin-1");
    EXPECT_EQ(r.value("output-pin-2"), "none");
    EXPECT_EQ(r.value("input-pin-0"), "none");
}

// What the plug-in tells the host: only numbers of the host interface (0..49), and when loading
// its state changes a parameter, an automation call (0) for that parameter.
TEST(Vst2Probe, CallsTheHostOnlyWithNumbersItKnows)
{
    const auto& r = probe();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const int limit = r.value("host-opcode-limit").getIntValue();
    ASSERT_EQ(limit, 49);
    const auto opcodes = juce::StringArray::fromTokens(r.value("host-opcodes"), " ", "");
    ASSERT_FALSE(opcodes.isEmpty()) << r.output;
    for (const auto& opcode : opcodes)
        EXPECT_LE(opcode.getIntValue(), limit) << "host opcode " << opcode;

    const auto display = juce::StringArray::fromTokens(r.value("state-display"), "|", "");
    ASSERT_EQ(display.size(), 3) << r.value("state-display");
    EXPECT_NE(display[0].trim(), display[1].trim()) << "the probe's parameter change did not show";
    EXPECT_EQ(display[0].trim(), display[2].trim()) << "loading the state did not restore the parameter";

    const int changed = r.value("state-parameter").getIntValue();
    const int numParameters = r.value("parameters").getIntValue();
    bool changedParameterReported = false;
    for (const auto& [opcode, index] : calls(r.value("state-load-calls")))
    {
        EXPECT_EQ(opcode, 0) << "while loading the state the plug-in called the host with " << opcode;
        EXPECT_TRUE(index >= 0 && index < numParameters) << "automation of parameter " << index;
        changedParameterReported = changedParameterReported || index == changed;
    }
    EXPECT_TRUE(changedParameterReported) << r.value("state-load-calls");

    for (const auto& [opcode, index] : calls(r.value("program-change-calls")))
        EXPECT_LE(opcode, limit) << "after a program change the plug-in called the host with " << opcode;
}
