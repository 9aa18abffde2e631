// Save Preset in the built plug-ins, in the project's host on a private X server, with the file
// dialog the user gets: JUCE's own chooser, or the real zenity where it is installed.
// - Two presets whose names differ only in a Latin-1 byte ("A" with e-grave and with e-acute) show
//   alike. With A\xe8 loaded, the host recalled a state of its own saved with A\xe9: Save Preset
//   offered A\xe8 under the plain title, and confirming wrote A\xe9's sound over A\xe8.
// - zenity (GTK) neither lists nor accepts a name that is not UTF-8 ("Invalid file name", OK stays
//   disabled): such a preset could not be saved over while zenity was installed. JUCE's chooser
//   takes it; a preset whose path is UTF-8 still goes through zenity.

#include <gtest/gtest.h>

#include "EditorSpots.h"
#include "PresetFolderHost.h"
#include "editor/ZarnScalableComponent.h"
#include "presets/PresetChooser.h"
#include "support/HostProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using editorspots::clickAt;
using presetfolderhost::namesOf;
using presetfolderhost::PresetFolderHostTest;
using presetfolderhost::PresetHome;

struct Spots
{
    juce::Point<int> nextPreset, previousPreset, saveIcon, presetName;
};

Spots findSpots()
{
    using editorspots::centreIn;
    Spots spots;
    editorspots::readOffTheEditor(
        [&spots](ZarnComponent& editor, ZarnScalableComponent& panel)
        {
            spots.nextPreset = centreIn(editor, panel.presetComponent.presetUpButton);
            spots.previousPreset = centreIn(editor, panel.presetComponent.presetDownButton);
            spots.saveIcon = centreIn(editor, *panel.saveButton);
            spots.presetName = centreIn(editor, panel.presetComponent.chooser);
        });
    return spots;
}

std::string presetText(float volume)
{
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn version=\"3.0\" author=\"ZARN\" "
            "soundbank=\"Factory\" tags=\"Bass\"><programs><program programname=\"Bytes\" volume=\""
         << volume << "\"/></programs></zarn>\n";
    return text.str();
}

// A home whose preset folder holds the folder with presets named by their bytes, each setting its
// own volume.
PresetHome presetHome(const juce::String& label, const std::string& folderName,
                      const std::vector<std::pair<std::string, float>>& presets)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, volume] : presets)
        files.emplace_back(name, presetText(volume));
    return {"save-" + label, folderName, files};
}

// Whether the volume the file sets is `volume`.
bool setsVolume(const std::string& text, float volume)
{
    const auto at = text.find("volume=\"");
    return at != std::string::npos && std::abs(std::stof(text.substr(at + 8)) - volume) < 1.0e-4f;
}

class SavePresetHost : public PresetFolderHostTest
{
protected:
    static void SetUpTestSuite()
    {
        PresetFolderHostTest::SetUpTestSuite();
        spots = findSpots();
    }

    void SetUp() override
    {
        PresetFolderHostTest::SetUp();
        ASSERT_NE(spots.saveIcon, juce::Point<int>()) << "the save icon was not found";
    }

    static Spots spots;
};
Spots SavePresetHost::spots;
} // namespace

// The arrows load A\xe8 and then A\xe9; the host keeps its state; the arrow goes back to A\xe8 and the
// host recalls the state. The save icon's chooser offers a new name, which Return saves (the second
// Return would confirm an overwrite question, which the offer of A\xe8 brought up): the twins stay
// as they were, and the new file holds the sound recalled.
TEST_F(SavePresetHost, AfterATwinsStateIsRecalledNeitherTwinIsReplaced)
{
    for (const auto& [label, plugin] : hostprocess::bothFormats())
    {
        SCOPED_TRACE(label);
        const auto home =
            presetHome(juce::String("twins-") + label, "Bytes",
                       {{"A\xe8.quendel", 0.125f}, {"A\xe9.quendel", 0.25f}, {"B.quendel", 0.375f}});
        const auto before = home.entries();
        const auto r = runSteps(plugin, home,
                                {clickAt(spots.nextPreset), clickAt(spots.nextPreset), "state:keep",
                                 clickAt(spots.previousPreset), "state:restore", clickAt(spots.saveIcon),
                                 "key:Return", "key:Return"},
                                Dialogs::jucesOwn);
        EXPECT_EQ(r.exitCode, 0) << r.output;

        auto expected = before;
        expected.emplace_back("A\xef\xbf\xbd.quendel", "");
        std::sort(expected.begin(), expected.end());
        const auto now = home.entries();
        ASSERT_EQ(now.size(), expected.size()) << namesOf(now) << r.output;
        for (size_t i = 0; i < now.size(); ++i)
        {
            EXPECT_EQ(now[i].first, expected[i].first);
            if (expected[i].second.empty())
                EXPECT_TRUE(setsVolume(now[i].second, 0.25f)) << "the sound recalled:\n" << now[i].second;
            else
                EXPECT_EQ(now[i].second, expected[i].second) << "unchanged";
        }
    }
}

// With zenity installed, a preset whose name or folder is not UTF-8 goes to JUCE's chooser, which
// offers that file by its bytes and asks before it replaces it: Return saves, and Return again
// replaces it, or Escape keeps it (and Escape closes the chooser).
TEST_F(SavePresetHost, WithZenityInstalledAPresetNamedInOtherBytesIsSavedOverAfterTheQuestion)
{
    if (!realZenity().existsAsFile())
        GTEST_SKIP() << "zenity is not installed (tools/install-deps.sh installs it)";
    struct Case
    {
        const char* label;
        std::string folder, preset;
        juce::StringArray answer; // after the save icon
        bool replaced;
    };
    const Case cases[] = {
        {"a name not in UTF-8, replaced", "Bytes", "A\xe8.quendel", {"key:Return", "key:Return"}, true},
        {"a name not in UTF-8, kept",
         "Bytes",
         "A\xe8.quendel",
         {"key:Return", "key:Escape", "key:Escape"},
         false},
        {"a folder not in UTF-8, replaced", "Voil\xe0", "Plain.quendel", {"key:Return", "key:Return"}, true},
    };
    for (const auto& [format, plugin] : hostprocess::bothFormats())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(format) + ", " + c.label);
            const auto home =
                presetHome(juce::String("zenity-bytes-") + format, c.folder, {{c.preset, 0.125f}});
            const auto before = home.entries();
            juce::StringArray steps{clickAt(spots.nextPreset), "set:volume=0.75", clickAt(spots.saveIcon)};
            steps.addArray(c.answer);
            const auto r = runSteps(plugin, home, steps, Dialogs::realZenity);
            EXPECT_EQ(r.exitCode, 0) << r.output;

            const auto now = home.entries();
            ASSERT_EQ(now.size(), 1u) << "no file beside it:\n" << namesOf(now) << r.output;
            EXPECT_EQ(now[0].first, c.preset);
            if (c.replaced)
                EXPECT_TRUE(setsVolume(now[0].second, 0.75f)) << now[0].second << "\n" << r.output;
            else
                EXPECT_EQ(now[0].second, before[0].second) << r.output;
        }
}

// A preset whose path is UTF-8 still goes through zenity, from the save icon and from Save Preset...
// in the preset menu: zenity's window comes up with the preset's name; typed over, the new name is
// saved beside it; Escape saves nothing.
TEST_F(SavePresetHost, WithZenityInstalledAPresetInUtf8GoesThroughZenity)
{
    if (!realZenity().existsAsFile())
        GTEST_SKIP() << "zenity is not installed (tools/install-deps.sh installs it)";
    const juce::StringArray fromIcon{clickAt(spots.saveIcon)};
    const juce::StringArray fromMenu{clickAt(spots.presetName) + "|menus=1", "key:Down|menus=1",
                                     "key:Return|menus=0"};
    struct Case
    {
        const char* label;
        const juce::StringArray& open;
        juce::StringArray answer; // in zenity's window
        bool savedAsNew;
    };
    const Case cases[] = {
        {"the save icon, a new name", fromIcon, {"key:n", "key:e", "key:w", "key:Return"}, true},
        {"the preset menu, Escape", fromMenu, {"key:Escape"}, false},
    };
    for (const auto& [format, plugin] : hostprocess::bothFormats())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(format) + ", " + c.label);
            const auto home = presetHome(juce::String("zenity-utf8-") + format, "Voil\xc3\xa0",
                                         {{"Plain.quendel", 0.125f}});
            const auto before = home.entries();
            juce::StringArray steps{clickAt(spots.nextPreset), "set:volume=0.75"};
            steps.addArray(c.open);
            steps.add("window:Save preset.");
            steps.addArray(c.answer);
            steps.add("window-gone:Save preset.");
            const auto r = runSteps(plugin, home, steps, Dialogs::realZenity);
            EXPECT_EQ(r.exitCode, 0) << "zenity's window came and went\n" << r.output;

            auto now = home.entries();
            if (c.savedAsNew)
            {
                ASSERT_EQ(now.size(), 2u) << namesOf(now) << r.output;
                EXPECT_EQ(now[0].first, "Plain.quendel");
                EXPECT_EQ(now[0].second, before[0].second) << "the preset loaded stays";
                EXPECT_EQ(now[1].first, "new.quendel");
                EXPECT_TRUE(setsVolume(now[1].second, 0.75f)) << now[1].second;
            }
            else
                EXPECT_EQ(now, before) << r.output;
        }
}

// zenity answers "(null)" for a file chosen in a folder whose name is not UTF-8, and JUCE made a
// file of the host's working directory of it: the save icon wrote a whole preset named "(null)"
// there. A stand-in zenity that answers so: nothing is written anywhere, and JUCE's own chooser
// opens in zenity's place (it takes the keyboard) at the file offered. Escape there leaves the
// program and its file as they were; Return saves the file offered, and Return again replaces it.
TEST_F(SavePresetHost, ADialogAnswerThatNamesNoFileWritesNothingAndJucesOwnChooserOpens)
{
    juce::TemporaryFile programs;
    const auto bin = programs.getFile();
    ASSERT_TRUE(bin.createDirectory());
    ASSERT_TRUE(juce::File("/usr/bin/which").createSymbolicLink(bin.getChildFile("which"), true));
    const auto zenity = bin.getChildFile("zenity");
    ASSERT_TRUE(zenity.replaceWithText("#!/bin/sh\necho '(null)'\n", false, false, "\n"));
    ASSERT_TRUE(zenity.setExecutePermission(true));

    struct Case
    {
        const char* label;
        juce::StringArray steps; // in JUCE's chooser
        bool replaced;
    };
    const Case cases[] = {
        {"Escape", {"key:Escape"}, false},
        {"Return", {"key:Return", "key:Return"}, true},
    };
    const auto hostsFolder = juce::File::getCurrentWorkingDirectory();
    for (const auto& [format, plugin] : hostprocess::bothFormats())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(format) + ", " + c.label);
            const auto home =
                presetHome(juce::String("null-answer-") + format, "Plain", {{"Pad.quendel", 0.125f}});
            const auto before = home.entries();
            // The host runs in a folder of its own, which must stay empty.
            const auto workingFolder = home.home.getChildFile("working");
            ASSERT_TRUE(workingFolder.createDirectory());
            workingFolder.setAsCurrentWorkingDirectory();
            juce::StringArray steps{clickAt(spots.nextPreset), "set:volume=0.75",
                                    clickAt(spots.saveIcon) + "|focus=other"};
            steps.addArray(c.steps);
            const auto r = runSteps(plugin, home, steps, bin);
            hostsFolder.setAsCurrentWorkingDirectory();
            EXPECT_EQ(r.exitCode, 0) << r.output;

            EXPECT_EQ(workingFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
                << "nothing in the host's working directory\n"
                << r.output;
            EXPECT_TRUE(r.output.contains("focus-3: other")) << "JUCE's own chooser has the keyboard\n"
                                                             << r.output;
            const auto now = home.entries();
            ASSERT_EQ(now.size(), 1u) << namesOf(now) << r.output;
            EXPECT_EQ(now[0].first, "Pad.quendel");
            if (c.replaced)
                EXPECT_TRUE(setsVolume(now[0].second, 0.75f)) << now[0].second << "\n" << r.output;
            else
                EXPECT_EQ(now[0].second, before[0].second) << r.output;
        }
}
