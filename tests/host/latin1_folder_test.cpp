// A preset in a folder whose name is Latin-1 ("Voila" with a-grave as the one byte E0), beside a
// folder whose name holds an overlong null: the built plug-ins, in the project's host on a private X
// server, save the preset's metadata from the browser and save the preset over itself through the
// file chooser that JUCE opens (it lists the folder). Both wrote past a String's allocation and
// crashed the host; the file written must be the one in that folder, by its bytes. A preset whose
// own name holds a lone Latin-1 byte was offered under its shown name (U+FFFD's bytes): the save
// wrote a second file beside it without asking. (With zenity installed such presets go to JUCE's
// chooser as well: tests/host/save_preset_host_test.cpp.)

#include <gtest/gtest.h>

#include "EditorSpots.h"
#include "PresetFolderHost.h"
#include "editor/ZarnScalableComponent.h"
#include "presets/PresetInfoComponent.h"
#include "presets/ZarnPresetBrowserComponent.h"
#include "support/HostProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

#include <sys/stat.h>

namespace
{
using editorspots::clickAt;
using presetfolderhost::PresetFolderHostTest;
using presetfolderhost::PresetHome;
using presetfolderhost::readBytes;

// Where the steps go (EditorSpots.h).
struct Spots
{
    juce::Point<int> browserIcon, saveIcon, nextPreset, firstRow, authorField, saveEdits;
};

Spots findSpots()
{
    using editorspots::centreIn;
    Spots spots;
    editorspots::readOffTheEditor(
        [&spots](ZarnComponent& editor, ZarnScalableComponent& panel)
        {
            spots.browserIcon = centreIn(editor, *panel.browserButton);
            spots.saveIcon = centreIn(editor, *panel.saveButton);
            spots.nextPreset = centreIn(editor, panel.presetComponent.presetUpButton);
            panel.browserButton->setToggleState(true, juce::dontSendNotification);
            panel.buttonClicked(panel.browserButton.get());
            if (auto* browser = panel.presetBrowser.get())
            {
                auto& table = browser->listBox->table;
                spots.firstRow = editor.getLocalArea(&table, table.getRowPosition(0, true)).getCentre();
                spots.authorField = centreIn(editor, browser->presetInfo->authorEditor);
                spots.saveEdits = centreIn(editor, *browser->saveEditsButton);
            }
        });
    return spots;
}

const std::string presetText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn version=\"3.0\" author=\"ZARN\" "
    "soundbank=\"Factory\" tags=\"Bass\"><programs><program programname=\"Latin\" "
    "volume=\"0.5\"/></programs></zarn>\n";

// A home whose preset folder holds only the folder "Voil\xe0" with one preset ("Latin.quendel"
// unless named otherwise) and an empty folder whose name holds an overlong null.
struct LatinHome : PresetHome
{
    explicit LatinHome(const juce::String& label, std::string name = "Latin.quendel")
        : PresetHome("latin-" + label, "Voil\xe0", {{name, presetText}}), presetName(std::move(name))
    {
        ::mkdir(oddName().c_str(), 0755);
    }
    std::string preset() const { return path(presetName); }
    std::string oddName() const { return path("a\xc0\x80" + std::string(120, 'b')); }

    const std::string presetName;
};

class Latin1Folder : public PresetFolderHostTest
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
        ASSERT_NE(spots.saveEdits, juce::Point<int>()) << "the browser's save button was not found";
    }

    // Runs the steps in the editor of the plug-in, in a home of its own, with JUCE's own chooser.
    static hostprocess::Result runSteps(const juce::File& plugin, const LatinHome& latin,
                                        const juce::StringArray& steps)
    {
        return PresetFolderHostTest::runSteps(plugin, latin, steps, Dialogs::jucesOwn);
    }

    static Spots spots;
};
Spots Latin1Folder::spots;
} // namespace

// The browser's metadata save, for the preset that loaded at start: the author typed in is in the
// file of the Latin-1 folder.
TEST_F(Latin1Folder, MetadataSavedFromTheBrowserLandsInTheFolder)
{
    for (const auto& [label, plugin] : hostprocess::bothFormats())
    {
        SCOPED_TRACE(label);
        LatinHome latin(label);
        const auto r =
            runSteps(plugin, latin,
                     {clickAt(spots.browserIcon), clickAt(spots.firstRow), clickAt(spots.authorField),
                      "key:End", "key:BackSpace", "key:BackSpace", "key:BackSpace", "key:BackSpace", "key:m",
                      "key:e", "key:Return", clickAt(spots.saveEdits)});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const auto written = readBytes(latin.preset());
        EXPECT_NE(written.find("author=\"me\""), std::string::npos) << written << "\n" << r.output;
        EXPECT_NE(written.find("programname=\"Latin\""), std::string::npos)
            << "the rest of the document stays";
    }
}

// Save Preset, once the arrow has loaded the one preset, offers its folder and name; the chooser
// lists the folder (with the oddly named one), Return saves and Return again confirms the
// overwrite.
TEST_F(Latin1Folder, SavePresetThroughTheFallbackChooserLandsInTheFolder)
{
    for (const auto& [label, plugin] : hostprocess::bothFormats())
    {
        SCOPED_TRACE(label);
        LatinHome latin(label);
        const auto r = runSteps(
            plugin, latin, {clickAt(spots.nextPreset), clickAt(spots.saveIcon), "key:Return", "key:Return"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const auto written = readBytes(latin.preset());
        EXPECT_NE(written, presetText) << "the preset was saved over itself\n" << r.output;
        EXPECT_NE(written.find("<programs"), std::string::npos) << written;
    }
}

// The preset's own name holds a lone Latin-1 byte ("lone" and E0). The save icon, once the arrow has
// loaded it, offers that file by its bytes: the chooser asks before replacing it, and what is
// replaced is that file, with no second file of the name as shown beside it. The question is
// answered (Return) or cancelled (Escape, then Escape closes the chooser).
TEST_F(Latin1Folder, SavingOverAPresetWhoseNameIsNotUtf8AsksAndReplacesThatFile)
{
    struct Case
    {
        const char* label;
        juce::StringArray answer; // after the save icon
        bool replaced;
    };
    const Case cases[] = {
        {"replace", {"key:Return", "key:Return"}, true},
        {"not replaced", {"key:Return", "key:Escape", "key:Escape"}, false},
    };
    for (const auto& [format, plugin] : hostprocess::bothFormats())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(format) + ", " + c.label);
            LatinHome latin(format, "lone\xe0.quendel");
            const auto before = latin.names();
            juce::StringArray steps{clickAt(spots.nextPreset), clickAt(spots.saveIcon)};
            steps.addArray(c.answer);
            const auto r = runSteps(plugin, latin, steps);
            EXPECT_EQ(r.exitCode, 0) << r.output;

            EXPECT_EQ(latin.names(), before) << "no file beside it\n" << r.output;
            const auto written = readBytes(latin.preset());
            EXPECT_EQ(written != presetText, c.replaced) << written << "\n" << r.output;
            if (c.replaced)
            {
                EXPECT_NE(written.find("<programs"), std::string::npos) << written;
            }
        }
}
