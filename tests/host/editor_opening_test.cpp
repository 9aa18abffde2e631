#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "support/HostProcess.h"
#include "support/TestPaths.h"

// Opening the editor is looking, not playing: in either format it changes no parameter and no
// byte of the state, also when the state holds what the panel's button groups would not let a
// click make (two buttons of one exclusive group on).
namespace
{
class EditorOpening : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<XvfbServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { ASSERT_TRUE(server->isRunning()) << server->getError(); }

    static std::unique_ptr<XvfbServer> server;
};
std::unique_ptr<XvfbServer> EditorOpening::server;
} // namespace

TEST_F(EditorOpening, ChangesNoParameterAndNoStateByte)
{
    struct Deliverable
    {
        const char* label;
        juce::File file;
    };
    const Deliverable deliverables[] = {{"VST3", hostprocess::builtVst3Bundle()},
                                        {"VST2", hostprocess::builtVst2Library()}};
    struct Case
    {
        const char* name;
        juce::StringArray settings;
    };
    const Case cases[] = {
        {"defaults", {}},
        {"polymode and arpeggiator on", {"--set", "Polymode=1", "--set", "Arp Enabled=1"}},
        {"polymode and sequencer on", {"--set", "Polymode=1", "--set", "Seq Enabled=1"}},
        {"two FM buttons on", {"--set", "Fm Saw=1", "--set", "Fm Pulse=1"}},
        {"all four FM buttons on",
         {"--set", "Fm Saw=1", "--set", "Fm Pulse=1", "--set", "Fm Sub Osc=1", "--set", "Fm Noise=1"}},
    };

    const auto home = testpaths::freshFolder("editor-opening");
    ASSERT_TRUE(home.isDirectory());
    for (const auto& d : deliverables)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(d.label) + ", " + c.name);
            juce::StringArray arguments{"DISPLAY=" + server->getDisplay(),
                                        "HOME=" + home.getFullPathName(),
                                        hostprocess::hostExecutable().getFullPathName(),
                                        "editor",
                                        d.file.getFullPathName(),
                                        "--out",
                                        home.getChildFile("editor.png").getFullPathName()};
            arguments.addArray(c.settings);
            const auto r = hostprocess::runProgram(juce::File("/usr/bin/env"), arguments);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            // The editor was up long enough to have shown every control's value.
            EXPECT_EQ(r.value("settled"), "yes") << r.output;
            EXPECT_EQ(r.value("parameters-changed"), "0");
            EXPECT_EQ(r.value("state-unchanged"), "yes");
        }
    home.deleteRecursively();
}
