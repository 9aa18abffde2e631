#include <gtest/gtest.h>

#include "support/HostProcess.h"
#include "support/TestPaths.h"

// The build step that stops a VST2 build on fst placeholders (generated as
// <build>/vst2-constant-check.cpp) must itself work: it passes on the project's shim and fails,
// naming the constants, on Debian's unmodified fst header.
namespace
{
juce::String compilerFromCache()
{
    const auto cache = testpaths::buildFolder().getChildFile("CMakeCache.txt");
    for (const auto& line : juce::StringArray::fromLines(cache.loadFileAsString()))
        if (line.startsWith("CMAKE_CXX_COMPILER:"))
            return line.fromFirstOccurrenceOf("=", false, false).trim();
    return "c++";
}

hostprocess::Result checkAgainst(const juce::File& includeFolder)
{
    const auto check = testpaths::buildFolder().getChildFile("vst2-constant-check.cpp");
    return hostprocess::runProgram(juce::File("/usr/bin/env"),
                                   {compilerFromCache(), "-std=c++17", "-fsyntax-only", "-I",
                                    includeFolder.getFullPathName(), check.getFullPathName()});
}
} // namespace

TEST(Vst2ConstantCheck, PassesOnTheShimAndStopsOnFstPlaceholders)
{
    const auto shim = testpaths::buildFolder().getChildFile("vst2sdk");
    const auto onShim = checkAgainst(shim);
    EXPECT_EQ(onShim.exitCode, 0) << onShim.output;

    const juce::File fst("/usr/include/pluginterfaces/fst/fst.h");
    ASSERT_TRUE(fst.existsAsFile());
    const auto plain = testpaths::freshFolder("plain-fst");
    const auto copy = plain.getChildFile("pluginterfaces/vst2.x/fst.h");
    ASSERT_TRUE(copy.getParentDirectory().createDirectory().wasOk() && fst.copyFileTo(copy));
    const auto onFst = checkAgainst(plain);
    plain.deleteRecursively();
    EXPECT_NE(onFst.exitCode, 0);

    // A placeholder opcode, a flag placeholder (0) and a placeholder enum value, each named, and
    // the time-info field fst puts in the wrong place.
    for (const char* name : {"effSetBypass", "effGetNumMidiInputChannels", "audioMasterUpdateDisplay",
                             "kVstPinIsActive", "kSpeakerArr51", "kVstSmpte25fps", "smpteFrameRate"})
        EXPECT_TRUE(onFst.output.contains(name)) << name << " not reported:\n"
                                                 << onFst.output.substring(0, 4000);
}
