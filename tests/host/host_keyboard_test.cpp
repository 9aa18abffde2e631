#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "editor/ZarnComponent.h"
#include "support/HostProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// The keyboard belongs to the host: the built plug-ins' editors, open in the project's host on a
// private X server, are clicked and typed at with a real pointer and keyboard (XTEST). The host's
// window holds the X input focus, as a window manager gives it to a DAW's active window; after
// each step the host reports where the focus is and how many key presses reached its window.
namespace
{
// Where the steps go, in the editor's (and so the host window's) coordinates: found on the same
// editor built in this process, which lays itself out as the plug-in's does.
struct Spots
{
    juce::Point<int> knob;         // the tune knob: a click on it
    juce::Point<int> fader;        // the LFO rate fader: a drag on it changes a parameter
    juce::Point<int> emptyPanel;   // a spot of the panel where no control is
    juce::Point<int> browserIcon;  // opens the preset browser
    juce::Point<int> searchField;  // the browser's search field
    juce::Point<int> emptyBrowser; // a spot of the open browser where no control is
    juce::Point<int> syncMode;     // the sync mode's drop-down list
    juce::Point<int> secondChoice; // its second entry once open (the menu opens below the list)
};

juce::Point<int> centreIn(const juce::Component& editor, juce::Component& component)
{
    return editor.getLocalArea(&component, component.getLocalBounds()).getCentre();
}

// A spot where a press lands on `area` itself, none of its children; searched row by row.
juce::Point<int> emptySpotIn(const juce::Component& editor, juce::Component& area)
{
    for (int y = 8; y < area.getHeight(); y += 8)
        for (int x = 8; x < area.getWidth(); x += 8)
            if (area.getComponentAt(x, y) == &area)
                return editor.getLocalPoint(&area, juce::Point<int>(x, y));
    return {-1, -1};
}

juce::TextEditor* findSearchField(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
            if (field->getTextToShowWhenEmpty() == "Search...")
                return field;
        if (child->isVisible())
            if (auto* found = findSearchField(*child))
                return found;
    }
    return nullptr;
}

Spots findSpots()
{
    Spots spots;
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    std::unique_ptr<juce::AudioProcessorEditor> created(processor->createEditorIfNeeded());
    auto* editor = dynamic_cast<ZarnComponent*>(created.get());
    if (editor == nullptr)
        return spots;
    editor->setVisible(true);
    auto& panel = *editor->panel;
    spots.knob = centreIn(*editor, panel.masterfinetune);
    spots.fader = centreIn(*editor, panel.lforate);
    spots.emptyPanel = emptySpotIn(*editor, panel);
    spots.browserIcon = centreIn(*editor, *panel.browserButton);
    const auto list = editor->getLocalArea(&panel.mainsyncmode, panel.mainsyncmode.getLocalBounds());
    spots.syncMode = list.getCentre();
    spots.secondChoice = {list.getCentreX(), list.getBottom() + list.getHeight() * 3 / 2};
    panel.browserButton->setToggleState(true, juce::dontSendNotification);
    panel.buttonClicked(panel.browserButton.get());
    if (auto* field = findSearchField(*editor))
        spots.searchField = centreIn(*editor, *field);
    if (panel.presetBrowser != nullptr)
        spots.emptyBrowser = emptySpotIn(*editor, *panel.presetBrowser);
    created.reset();
    return spots;
}

juce::String at(juce::Point<int> p)
{
    return juce::String(p.x) + "," + juce::String(p.y);
}

struct Step
{
    juce::String action; // as the host's --do takes it
    const char* focus;   // where the focus must be afterwards
    int hostKeys;        // key presses the host's window has seen by then
};

class HostKeyboard : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<XvfbServer>();
        spots = findSpots();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server->isRunning()) << server->getError();
        ASSERT_NE(spots.searchField, juce::Point<int>()) << "the browser's search field was not found";
        ASSERT_GE(spots.emptyPanel.x, 0);
        ASSERT_GE(spots.emptyBrowser.x, 0);
    }

    // Runs the steps in the editor of each format (or of VST2 alone) and checks the focus and the
    // host's keys after each; returns the host's outputs.
    static std::vector<hostprocess::Result> runSteps(const std::vector<Step>& steps, bool vst2Only = false)
    {
        std::vector<hostprocess::Result> results;
        const std::pair<const char*, juce::File> formats[] = {{"VST3", hostprocess::builtVst3Bundle()},
                                                              {"VST2", hostprocess::builtVst2Library()}};
        for (const auto& [label, plugin] : formats)
        {
            if (vst2Only && juce::String(label) != "VST2")
                continue;
            SCOPED_TRACE(label);
            auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile(juce::String("quendel-keyboard-") + label, "", false);
            home.createDirectory();
            juce::StringArray arguments{"DISPLAY=" + server->getDisplay(), "HOME=" + home.getFullPathName(),
                                        hostprocess::hostExecutable().getFullPathName(), "editor",
                                        plugin.getFullPathName(), "--out",
                                        home.getChildFile("editor.png").getFullPathName(), "--focus-host",
                                        // Time for each step to reach the editor and the host's
                                        // window, with room for a loaded machine.
                                        "--settle-ms", "1000"};
            for (const auto& step : steps)
                arguments.addArray({"--do", step.action});
            const auto r = hostprocess::runProgram(juce::File("/usr/bin/env"), arguments);
            home.deleteRecursively();
            EXPECT_EQ(r.exitCode, 0) << r.output;
            for (size_t i = 0; i < steps.size(); ++i)
            {
                const auto n = juce::String((int)i + 1);
                SCOPED_TRACE("step " + n + ": " + steps[i].action);
                EXPECT_EQ(r.value("focus-" + n), steps[i].focus) << r.output;
                EXPECT_EQ(r.value("host-keys-" + n), juce::String(steps[i].hostKeys)) << r.output;
            }
            results.push_back(r);
        }
        return results;
    }

    static std::unique_ptr<XvfbServer> server;
    static Spots spots;
};
std::unique_ptr<XvfbServer> HostKeyboard::server;
Spots HostKeyboard::spots;
} // namespace

// A click on a knob, a drag on a fader and a click on the bare panel leave the focus with the
// host, and the host's space bar keeps reaching it after each.
TEST_F(HostKeyboard, ClicksOnControlsLeaveTheKeyboardWithTheHost)
{
    const auto results = runSteps({
        {"click:" + at(spots.knob), "host", 0},
        {"key:space", "host", 1},
        {"drag:" + at(spots.fader) + "," + at(spots.fader.translated(0, -40)), "host", 1},
        {"key:space", "host", 2},
        {"click:" + at(spots.emptyPanel), "host", 2},
        {"key:space", "host", 3},
    });
    // The drag moved the fader: the steps reached the editor.
    for (const auto& r : results)
        EXPECT_NE(r.value("parameters-changed"), "0") << r.output;
}

// The search field takes the keyboard when clicked, keeps the keys it types, and gives the
// keyboard back when editing ends, by Escape, by Return and by a press elsewhere.
TEST_F(HostKeyboard, ATextFieldHoldsTheKeyboardOnlyWhileItIsEdited)
{
    const auto search = "click:" + at(spots.searchField);
    runSteps({
        {"click:" + at(spots.browserIcon), "host", 0},
        {search, "editor", 0},
        {"key:a", "editor", 0},
        {"key:space", "editor", 0},
        {"key:Escape", "host", 0},
        {"key:space", "host", 1},
        {search, "editor", 1},
        {"key:b", "editor", 1},
        {"key:Return", "host", 1},
        {"key:space", "host", 2},
        {search, "editor", 2},
        {"click:" + at(spots.emptyBrowser), "host", 2},
        {"key:space", "host", 3},
    });
}

// A choice from a drop-down list's menu: the click on the menu gave the menu's window the focus,
// which falls to the screen's root window when the menu closes; it must be the host's again. (In
// VST2 only: JUCE's VST3 hosting in the project's host opens the plug-in's menus too small to
// click an entry.)
TEST_F(HostKeyboard, AChoiceFromAMenuLeavesTheKeyboardWithTheHost)
{
    const auto results = runSteps(
        {
            {"click:" + at(spots.syncMode), "host", 0},
            {"click:" + at(spots.secondChoice), "host", 0},
            {"key:space", "host", 1},
        },
        true);
    // The second entry was chosen: the steps reached the menu.
    for (const auto& r : results)
        EXPECT_TRUE(r.value("parameters-changed").contains("Main Sync Mode")) << r.output;
}
