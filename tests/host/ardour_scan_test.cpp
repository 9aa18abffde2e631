/*
 * Runs Ardour's VST3 and VST2 scanners on the built plug-ins. It pulls the one description tag
 * each prints out of the scanner's output and checks its attributes: name, vendor, category,
 * version, id and channel counts.
 */
#include <gtest/gtest.h>

#include "support/HostProcess.h"
#include "support/TestPaths.h"

// An independent host: Ardour's plug-in scanners load each deliverable and describe it. They exit
// 0 even when a plug-in fails, so the test reads what they wrote.
namespace
{
const juce::File ardourLibraries("/usr/lib/ardour7");

juce::String runScannerOnce(const juce::String& scanner, const juce::File& plugin)
{
    juce::ChildProcess process;
    // env sets LD_LIBRARY_PATH for the scanner alone, so it loads the libraries in Ardour's folder
    // without changing this process.
    const juce::StringArray command{"/usr/bin/env",
                                    "LD_LIBRARY_PATH=" + ardourLibraries.getFullPathName(),
                                    ardourLibraries.getChildFile(scanner).getFullPathName(),
                                    "-f",
                                    "-v",
                                    plugin.getFullPathName()};
    // A scanner that cannot be started gives empty output, which findInfo then rejects.
    if (!process.start(command))
        return {};
    // This reads until the scanner closes its output. The wait that follows is capped at 120 s.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return output;
}

// A loaded machine can make a scan time out inside the scanner; a scan that wrote no description
// is tried again.
juce::String runScanner(const juce::String& scanner, const juce::File& plugin)
{
    juce::String output;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        output = runScannerOnce(scanner, plugin);
        // A description shows up as "Info" followed by a space or a newline. After three tries
        // without one, the last output is returned anyway so the failure can print it.
        if (output.contains("Info ") || output.contains("Info\n"))
            break;
    }
    return output;
}

std::unique_ptr<juce::XmlElement> findInfo(const juce::String& output, const juce::String& tag)
{
    // Given "...<VST3Info name=\"X\" n_outputs=\"2\">...", this finds the start of the tag. The
    // search below stops at its first '>'.
    const auto start = output.indexOf("<" + tag + " ");
    if (start < 0)
        return nullptr;
    const auto end = output.indexOf(start, ">");
    // The opening tag, minus its '>', is closed with "/>" so it parses as one empty element
    // carrying the attributes.
    return juce::parseXML(output.substring(start, end) + "/>");
}

bool scannersInstalled()
{
    // Only the VST3 scanner is checked, and its presence stands for both.
    return ardourLibraries.getChildFile("ardour-vst3-scanner").existsAsFile();
}
} // namespace

TEST(ArdourScan, BothDeliverablesScanAsInstrumentsWithMidiInAndStereoOut)
{
    if (!scannersInstalled())
    {
        // When CI is set, missing scanners fail the test; elsewhere the test is skipped.
        if (juce::SystemStats::getEnvironmentVariable("CI", {}).isNotEmpty())
            FAIL() << "Ardour's scanners are missing: tools/install-deps.sh installs the package ardour";
        GTEST_SKIP() << "Ardour's scanners are not installed";
    }

    {
        const auto output = runScanner("ardour-vst3-scanner", hostprocess::builtVst3Bundle());
        const auto info = findInfo(output, "VST3Info");
        ASSERT_NE(info, nullptr) << output;
        EXPECT_EQ(info->getStringAttribute("name"), "ZARN Quendel 7");
        EXPECT_EQ(info->getStringAttribute("vendor"), "ZARN-Nivomark");
        EXPECT_EQ(info->getStringAttribute("category"), "Instrument|Synth");
        EXPECT_EQ(info->getStringAttribute("version"), "4.0.1");
        EXPECT_EQ(info->getIntAttribute("n_outputs"), 2);
        // No audio inputs, as for an instrument. The stereo output is checked above.
        EXPECT_EQ(info->getIntAttribute("n_inputs"), 0);
        EXPECT_EQ(info->getIntAttribute("n_midi_inputs"), 1);
        EXPECT_EQ(info->getIntAttribute("n_midi_outputs"), 1);
    }
    {
        // Ardour's VST2 scanner wants the usual file name of a VST2 plug-in.
        const auto copy = testpaths::freshFolder("ardour-scan").getChildFile("ZARN-Quendel-7.so");
        ASSERT_TRUE(hostprocess::builtVst2Library().copyFileTo(copy));
        const auto output = runScanner("ardour-vst-scanner", copy);
        // The copy is removed as soon as the scan is done, before the checks can stop the test.
        copy.deleteFile();
        const auto info = findInfo(output, "VST2Info");
        ASSERT_NE(info, nullptr) << output;
        EXPECT_EQ(info->getStringAttribute("name"), "ZARN Quendel 7");
        EXPECT_EQ(info->getStringAttribute("creator"), "ZARN-Nivomark");
        EXPECT_EQ(info->getIntAttribute("id"), 0x714e6437); // 'qNd7'
        EXPECT_EQ(info->getIntAttribute("is_instrument"), 1);
        EXPECT_EQ(info->getIntAttribute("n_outputs"), 2);
        EXPECT_EQ(info->getIntAttribute("n_midi_inputs"), 1);
        EXPECT_EQ(info->getIntAttribute("n_midi_outputs"), 1);
    }
}
