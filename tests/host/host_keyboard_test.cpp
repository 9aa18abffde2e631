#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "EditorSpots.h"
#include "XvfbServer.h"
#include "presets/PresetChooser.h"
#include "support/HostProcess.h"
#include "support/TestPaths.h"

// The keyboard belongs to the host: the built plug-ins' editors, open in the project's host on a
// private X server (bare, and managed by openbox), are clicked and typed at with a real pointer
// and keyboard (XTEST). The host's window holds the X input focus, as a window manager gives it
// to a DAW's active window; after each step the host reports where the focus is, how many key
// presses reached its window and how many pop-up menus are open. The pointer stays where the
// last click left it, over the editor, when keys are pressed.
namespace
{
// Where the steps go (EditorSpots.h).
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
    juce::Point<int> presetName;   // the preset's name: opens the preset menu
    juce::Point<int> browserList;  // a row of the open browser's list of presets
};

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

template <typename Kind> Kind* findChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Kind*>(child); found != nullptr && found->isVisible())
            return found;
        if (child->isVisible())
            if (auto* found = findChild<Kind>(*child))
                return found;
    }
    return nullptr;
}

Spots findSpots()
{
    using editorspots::centreIn;
    Spots spots;
    editorspots::readOffTheEditor(
        [&spots](ZarnComponent& editor, ZarnScalableComponent& panel)
        {
            spots.knob = centreIn(editor, panel.masterfinetune);
            spots.fader = centreIn(editor, panel.lforate);
            spots.emptyPanel = emptySpotIn(editor, panel);
            spots.browserIcon = centreIn(editor, *panel.browserButton);
            const auto list = editor.getLocalArea(&panel.mainsyncmode, panel.mainsyncmode.getLocalBounds());
            spots.syncMode = list.getCentre();
            spots.secondChoice = {list.getCentreX(), list.getBottom() + list.getHeight() * 3 / 2};
            if (auto* name = findChild<PresetChooser>(editor))
                spots.presetName = centreIn(editor, *name);
            panel.browserButton->setToggleState(true, juce::dontSendNotification);
            panel.buttonClicked(panel.browserButton.get());
            if (auto* field = findSearchField(editor))
                spots.searchField = centreIn(editor, *field);
            if (panel.presetBrowser != nullptr)
                spots.emptyBrowser = emptySpotIn(editor, *panel.presetBrowser);
            if (auto* rows = findChild<juce::ListBox>(editor))
                spots.browserList = editor.getLocalArea(rows, rows->getLocalBounds()).getCentre();
        });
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
    int menus = 0;       // pop-up menus open afterwards
};

// A preset folder of one subfolder with one preset, so that the preset menu's last entry is a
// submenu of one entry; the preset's filter cutoff shows that it was loaded.
void writePresetFolder(const juce::File& home)
{
    const auto folder = home.getChildFile(".nivomark/ZARN-Quendel-7/presets/Folder");
    folder.createDirectory();
    folder.getChildFile("One.quendel")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<zarn version=\"3.0\" author=\"Test\" soundbank=\"Test\" tags=\"Bass\"><programs>"
                         "<program programname=\"One\" filtercutoff=\"0.123\"/></programs></zarn>\n");
}

struct Options
{
    bool vst2Only = false;
    bool passKeys = false;     // the host passes the keys it gets on to the plug-in's window
    bool presetFolder = false; // writePresetFolder() in the home folder
    // Time for each step to reach the editor and the host's window, with room for a loaded
    // machine; steps that name what they wait for (|focus=) need less.
    int settleMs = 1000;
    int hostTimeoutMs = 120000;
};

class HostKeyboard : public ::testing::TestWithParam<bool>
{
protected:
    static void TearDownTestSuite() { servers.clear(); }

    void SetUp() override
    {
        auto& server = servers[GetParam()];
        if (server == nullptr)
            server = std::make_unique<XvfbServer>(GetParam());
        ASSERT_TRUE(server->isRunning()) << server->getError();
        if (spots.searchField == juce::Point<int>())
            spots = findSpots();
        ASSERT_NE(spots.searchField, juce::Point<int>()) << "the browser's search field was not found";
        ASSERT_NE(spots.presetName, juce::Point<int>()) << "the preset's name was not found";
        ASSERT_NE(spots.browserList, juce::Point<int>()) << "the browser's list was not found";
        ASSERT_GE(spots.emptyPanel.x, 0);
        ASSERT_GE(spots.emptyBrowser.x, 0);
    }

    // Runs the steps in the editor of each format (or of VST2 alone) and checks the focus, the
    // host's keys and the open menus after each; returns the host's outputs.
    std::vector<hostprocess::Result> runSteps(const std::vector<Step>& steps, Options options = Options())
    {
        std::vector<hostprocess::Result> results;
        const std::pair<const char*, juce::File> formats[] = {{"VST3", hostprocess::builtVst3Bundle()},
                                                              {"VST2", hostprocess::builtVst2Library()}};
        for (const auto& [label, plugin] : formats)
        {
            if (options.vst2Only && juce::String(label) != "VST2")
                continue;
            SCOPED_TRACE(label);
            auto home = testpaths::freshFolder(juce::String("keyboard-") + label);
            if (options.presetFolder)
                writePresetFolder(home);
            juce::StringArray arguments{"DISPLAY=" + servers[GetParam()]->getDisplay(),
                                        "HOME=" + home.getFullPathName(),
                                        hostprocess::hostExecutable().getFullPathName(),
                                        "editor",
                                        plugin.getFullPathName(),
                                        "--out",
                                        home.getChildFile("editor.png").getFullPathName(),
                                        "--focus-host"};
            arguments.addArray({"--settle-ms", juce::String(options.settleMs)});
            if (options.passKeys)
                arguments.add("--pass-keys");
            for (const auto& step : steps)
                arguments.addArray({"--do", step.action + "|menus=" + juce::String(step.menus)});
            const auto r =
                hostprocess::runProgram(juce::File("/usr/bin/env"), arguments, options.hostTimeoutMs);
            home.deleteRecursively();
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.value("x-errors"), "0") << r.output;
            for (size_t i = 0; i < steps.size(); ++i)
            {
                const auto n = juce::String((int)i + 1);
                SCOPED_TRACE("step " + n + ": " + steps[i].action);
                EXPECT_EQ(r.value("focus-" + n), steps[i].focus) << r.output;
                EXPECT_EQ(r.value("host-keys-" + n), juce::String(steps[i].hostKeys)) << r.output;
                EXPECT_EQ(r.value("menus-" + n), juce::String(steps[i].menus)) << r.output;
            }
            results.push_back(r);
        }
        return results;
    }

    static std::map<bool, std::unique_ptr<XvfbServer>> servers;
    static Spots spots;
};
std::map<bool, std::unique_ptr<XvfbServer>> HostKeyboard::servers;
Spots HostKeyboard::spots;

std::string windowManagerName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Openbox" : "NoWindowManager";
}
} // namespace

// A click on a knob, a drag on a fader, a click on the bare panel and on the browser's list leave
// the focus with the host, and the host's transport and shortcut keys (space, Home, ctrl+s, which
// counts as two presses) keep reaching it after each, though the pointer rests over the editor.
TEST_P(HostKeyboard, ClicksOnControlsLeaveTheKeyboardWithTheHost)
{
    const auto results = runSteps({
        {"click:" + at(spots.knob), "host", 0},
        {"key:space", "host", 1},
        {"key:Home", "host", 2},
        {"key:ctrl+s", "host", 4},
        {"drag:" + at(spots.fader) + "," + at(spots.fader.translated(0, -40)), "host", 4},
        {"key:space", "host", 5},
        {"click:" + at(spots.emptyPanel), "host", 5},
        {"key:Home", "host", 6},
        {"click:" + at(spots.browserIcon), "host", 6},
        {"click:" + at(spots.browserList), "host", 6},
        {"key:Home", "host", 7},
        {"key:space", "host", 8},
        {"key:ctrl+s", "host", 10},
    });
    // The drag moved the fader: the steps reached the editor.
    for (const auto& r : results)
        EXPECT_NE(r.value("parameters-changed"), "0") << r.output;
}

// The search field takes the keyboard on the first click every time, keeps the keys it types, and
// gives the keyboard back when editing ends, by Escape, by Return and by a press elsewhere (the
// bare browser, a knob).
TEST_P(HostKeyboard, ATextFieldHoldsTheKeyboardOnlyWhileItIsEdited)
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
        {search, "editor", 3},
        {"click:" + at(spots.knob), "host", 3},
        {"key:Home", "host", 4},
        {search, "editor", 4},
        {"key:c", "editor", 4},
        {"key:Escape", "host", 4},
    });
}

// The preset menu, opened by a click on the preset's name, stays open until a choice or Escape;
// it reads its keys while it is open, a choice from its submenu (by a click, or by the keys)
// loads the preset, and the keyboard is the host's again once it closes.
TEST_P(HostKeyboard, ThePresetMenuStaysOpenAndItsChoicesAct)
{
    const auto openMenu = "click:" + at(spots.presetName);
    // The first opening starts the reading of the preset folder and waits for it only briefly
    // (PopupMenuPresets::listingPatienceMilliseconds): a loaded machine may show it with "Reading
    // the preset folder..." where the folder's submenu would be, as it should, and an open menu
    // keeps what it showed. The choices wait until the menu lists the folder: until its last entry
    // opens a submenu, the menu is closed and opened again (the host's |again-from=1).
    const std::vector<std::vector<Step>> choices = {
        {
            {openMenu, "other", 0, 1},
            {"key:Up", "other", 0, 1},                 // the last entry: the folder's submenu
            {"key:Right|again-from=1", "other", 0, 2}, // opens it
            {"menu-click:50,50", "host", 0, 0},
            {"key:space", "host", 1},
        },
        {
            {openMenu, "other", 0, 1},
            {"key:Up", "other", 0, 1},
            {"key:Right|again-from=1", "other", 0, 2},
            {"key:Return", "host", 0, 0},
            {"key:Home", "host", 1},
        },
    };
    for (const auto& choice : choices)
    {
        SCOPED_TRACE(choice[3].action.toStdString());
        const auto results = runSteps(choice, {false, false, true});
        // The preset was loaded: its filter cutoff is the plug-in's.
        for (const auto& r : results)
        {
            EXPECT_TRUE(r.value("parameters-changed").contains("->0.123")) << r.output;
            std::cout << r.value("format") << " preset menu opened again: " << r.value("again-3")
                      << std::endl;
        }
    }
    // The first opening, whatever it lists, holds the keyboard until Escape closes it without a
    // choice, and Escape goes no further than the menu.
    const auto results = runSteps(
        {
            {openMenu, "other", 0, 1},
            {"key:Escape", "host", 0, 0},
            {"key:space", "host", 1},
        },
        {false, false, true});
    for (const auto& r : results)
        EXPECT_EQ(r.value("parameters-changed"), "0") << r.output;
}

// A choice from a drop-down list's menu by a click leaves the keyboard with the host. (In VST2
// only: JUCE's VST3 hosting in the project's host opens the plug-in's menus too small to click an
// entry.)
TEST_P(HostKeyboard, AChoiceFromAMenuLeavesTheKeyboardWithTheHost)
{
    const auto results = runSteps(
        {
            {"click:" + at(spots.syncMode), "other", 0, 1},
            {"click:" + at(spots.secondChoice), "host", 0},
            {"key:space", "host", 1},
        },
        {true});
    // The second entry was chosen: the steps reached the menu.
    for (const auto& r : results)
        EXPECT_TRUE(r.value("parameters-changed").contains("Main Sync Mode")) << r.output;
}

// A host that passes the keys it gets on to the plug-in's window (as Ardour does with the keys it
// has no use for) sees each key once: the editor passes none back.
TEST_P(HostKeyboard, KeysPassedToThePluginDoNotComeBack)
{
    runSteps(
        {
            {"click:" + at(spots.knob), "host", 0},
            {"key:x", "host", 1},
            {"key:space", "host", 2},
            {"click:" + at(spots.emptyPanel), "host", 2},
            {"key:Home", "host", 3},
        },
        {false, true});
}

// A host that hands the X focus to the editor's window, as JUCE's hosting does on a click under a
// window manager that asks it to take the focus, gets the keyboard back with no further input:
// the editor's window passes it on when the focus event arrives, also when the event arrives while
// the plug-in waits for a reply of the server (the host holds the server meanwhile, as a busy one
// does). Such an event was read into Xlib's queue with the reply, where nothing dispatched it
// until the next event: the keyboard stayed with the editor, its keys going to nobody, or came
// back only with the next event, seconds later on an idle desktop. Twenty times in a row, with
// the pointer resting over the editor; the host gives each hand-off 5 s and prints how long it
// took, and the median must be well under a second (it is some 10-20 ms, and under 200 ms at
// worst on a loaded machine).
TEST_P(HostKeyboard, TheKeyboardComesBackWithNoFurtherInput)
{
    constexpr int handOffs = 20;
    std::vector<Step> steps{{"move:" + at(spots.emptyPanel), "host", 0}};
    for (int i = 0; i < handOffs; ++i)
        steps.push_back({"focus:editor|focus=host", "host", 0});
    steps.push_back({"key:space", "host", 1});
    Options options;
    options.settleMs = 100;
    // Each hand-off that fails waits the whole 5 s.
    options.hostTimeoutMs = 300000;
    for (const auto& r : runSteps(steps, options))
    {
        std::vector<double> times;
        juce::StringArray shown;
        for (int i = 0; i < handOffs; ++i)
        {
            const auto time = r.value("focus-ms-" + juce::String(i + 2));
            shown.add(time);
            times.push_back(time.containsOnly("0123456789.") && time.isNotEmpty() ? time.getDoubleValue()
                                                                                  : 1.0e9);
        }
        std::nth_element(times.begin(), times.begin() + handOffs / 2, times.end());
        EXPECT_LE(times[handOffs / 2], 500.0) << "hand-offs (ms): " << shown.joinIntoString(" ") << "\n"
                                              << r.output;
        std::cout << r.value("format") << " hand-offs (ms): " << shown.joinIntoString(" ") << std::endl;
    }
}

// A window of the host's that took the keyboard and is gone (a dialog closed while the pointer
// rested over the editor, then a click without moving) leaves no error of the plug-in's X calls
// to the host, whose handler counts them (GTK's ends the host).
TEST_P(HostKeyboard, HostWindowsThatComeAndGoRaiseNoErrors)
{
    runSteps({
        {"drag:" + at(spots.fader) + "," + at(spots.fader.translated(0, -20)), "host", 0},
        {"dialog:open", "other", 0},
        {"move:" + at(spots.knob), "other", 0},
        {"dialog:close", "host", 0},
        {"click:here", "host", 0},
        {"key:space", "host", 1},
    });
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, HostKeyboard, ::testing::Bool(), windowManagerName);
