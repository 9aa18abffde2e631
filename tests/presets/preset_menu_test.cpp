// The preset strip and its menu: the menu as built for each state of its switches, every action
// through the menu callback, and the strip's layout.

#include "preset_menu_support.h"

#include "presets/DesktopLauncher.h"
#include "presets/PopupMenuPresets.h"
#include "presets/PresetComponent.h"
#include "presets/PresetFolderLister.h"
#include "processor/api/ZarnConstants.h"
#include "support/ImageHarness.h"

using presettest::describe;
using presettest::describeFrom;
using presettest::touch;

namespace
{
// The part of the menu above the preset tree, with a tick for every flag that is set.
std::string optionsPart(bool programChange, bool midiOut, bool audioOff, bool mts, bool lock)
{
    auto tick = [](bool on) { return on ? std::string(" [x]") : std::string(); };
    return "1 Save Preset...\n"
           "2 Load Preset...\n"
           "4 Set as Default Preset\n"
           "3 Load Default Preset\n"
           "9 Disable MIDI Prg Change" +
           tick(programChange) +
           "\n"
           "17 Disable MIDI output" +
           tick(midiOut) +
           "\n"
           "16 Disable audio output" +
           tick(audioOff) +
           "\n"
           "> Microtuning\n"
           "  13 Load *.tun file...\n"
           "  14 Reset tuning\n"
           "  12 MTS" +
           tick(mts) +
           "\n"
           "  8 Lock tuning" +
           tick(lock) +
           "\n"
           "----\n"
           "5 Show Presets Folder...\n"
           "15 Restore original plug-in size\n"
           "----\n";
}
} // namespace

class PresetMenu : public presettest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        chooser.core = core.get();
        chooser.editor = &editor;
        chooser.launchProcess = [this](const juce::StringArray& arguments)
        {
            launched.add(arguments.joinIntoString("|"));
            return true;
        };
    }
    void TearDown() override
    {
        chooser.core = nullptr;
        ProcessorFixture::TearDown();
    }

    void choose(int id) { PresetChooser::optionsMenuStaticCallback(id, &chooser); }

    // The menu as it opens once the background walker has listed the preset folder: a menu opened
    // before shows that the folder is being read.
    juce::PopupMenu menuOnceListed()
    {
        auto menu = chooser.buildMenu();
        if (describe(menu).find(PopupMenuPresets::readingItemText) != std::string::npos)
        {
            PresetFolderLister::waitForBackgroundWalks();
            menu = chooser.buildMenu();
        }
        return menu;
    }

    PresetChooser chooser;
    juce::Component editor;
    juce::StringArray launched;
};

TEST_F(PresetMenu, LayoutAndTicksForEveryFlag)
{
    struct Case
    {
        const char* name;
        bool programChange, midiOut, audioOff, mts, lock;
    };
    const Case cases[] = {
        {"all off", false, false, false, false, false},
        {"program change disabled", true, false, false, false, false},
        {"MIDI output disabled", false, true, false, false, false},
        {"audio output disabled", false, false, true, false, false},
        {"MTS on", false, false, false, true, false},
        {"tuning locked", false, false, false, false, true},
        {"all on", true, true, true, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        properties().setMidiProgramChangeDisabled(c.programChange);
        properties().setMidiOutputDisabled(c.midiOut);
        parameter(paramEngineOff).setValueNotifyingHost(c.audioOff ? 1.0f : 0.0f);
        parameter(paramMtsEnabled).setValueNotifyingHost(c.mts ? 1.0f : 0.0f);
        helper().tuningLocked = c.lock;

        // An empty preset folder: the menu ends with its separator.
        EXPECT_EQ(describe(menuOnceListed()),
                  optionsPart(c.programChange, c.midiOut, c.audioOff, c.mts, c.lock));
    }
}

TEST_F(PresetMenu, PresetTreeFollowsTheOptionsAndLoadsByIdWithTheCurrentFileTicked)
{
    const auto bass =
        touch(presets / "Bass/Deep Bass.quendel", core->getCurrentProgramStateInformationAsXml("Deep Bass"));
    touch(presets / "Top.quendel", core->getCurrentProgramStateInformationAsXml("Top"));

    auto menu = menuOnceListed();
    EXPECT_EQ(chooser.currentPath, "") << "the program has no file right after start";
    EXPECT_EQ(describeFrom(menu, "15 Restore"),
              "15 Restore original plug-in size\n----\n100 Top\n> Bass\n  101 Deep Bass\n");

    choose(101);
    EXPECT_EQ(core->getProgramFullPath(), bass.getFullPathName());
    EXPECT_EQ(chooser.presetName, "Deep Bass") << "the name refresh follows every action";

    menu = menuOnceListed();
    EXPECT_EQ(chooser.currentPath, bass.getFullPathName());
    EXPECT_EQ(describeFrom(menu, "100 Top"), "100 Top\n> Bass [x]\n  101 Deep Bass [x]\n");

    // A file removed after the menu opened loads nothing: the name stays with the sound that plays,
    // and the field says the chosen preset could not be read, until the next choice.
    (presets / "Top.quendel").deleteFile();
    parameter(paramVolume).setValueNotifyingHost(0.25f);
    choose(100);
    EXPECT_EQ(core->getProgramFullPath(), bass.getFullPathName());
    EXPECT_EQ(chooser.presetName, "Deep Bass");
    EXPECT_FLOAT_EQ(parameter(paramVolume).getValue(), 0.25f);
    EXPECT_EQ(chooser.notice, "Could not read Top");
    chooser.refreshName();
    EXPECT_EQ(chooser.notice, "Could not read Top") << "the editor's refresh keeps it while the name stays";
    juce::LookAndFeel_V4 look; // the field's ground and caption, as the editor's theme sets them
    look.setColour(105, juce::Colour(0xff919090));
    look.setColour(107, juce::Colour(0xff333232));
    chooser.setLookAndFeel(&look);
    chooser.setSize(246, 28);
    const auto withNotice = ImageHarness::paintComponent(chooser);
    choose(101);
    EXPECT_EQ(chooser.notice, "");
    EXPECT_FALSE(ImageHarness::samePixels(withNotice, ImageHarness::paintComponent(chooser)))
        << "the field shows the notice, then the name again";
    chooser.setLookAndFeel(nullptr);
}

// Names that differ only in a byte that is not UTF-8 (a Latin-1 e-grave and e-acute, both shown as
// U+FFFD, or the well-formed e-grave) are different files: the menu ticks the one that is loaded,
// and only it.
TEST_F(PresetMenu, OnlyTheLoadedFileIsTickedAmongNamesThatDifferInAByteThatIsNotUtf8)
{
    const char* const names[] = {"Case/A\xe8.quendel", "Case/A\xe9.quendel", "Case/A\xc3\xa8.quendel"};
    juce::Array<juce::File> files;
    for (const auto* name : names)
        files.add(touch(presets.get().getChildFile(juce::String::fromUTF8(name)),
                        core->getCurrentProgramStateInformationAsXml("Case")));
    for (int i = 0; i < files.size(); ++i)
    {
        ASSERT_TRUE(core->loadPresetByFile(files[i], true, false)) << names[i];
        const auto shown = describeFrom(menuOnceListed(), "> Case");
        int ticks = 0;
        for (auto at = shown.find("[x]"); at != std::string::npos; at = shown.find("[x]", at + 1))
            ++ticks;
        EXPECT_EQ(ticks, 2) << names[i] << ": its folder and itself\n" << shown;
    }
}

TEST_F(PresetMenu, SwitchesAndTuningEntries)
{
    // The switches toggle, so start from both on whatever earlier tests of this process left in
    // the settings file.
    properties().setMidiProgramChangeDisabled(false);
    properties().setMidiOutputDisabled(false);

    // MIDI program change: the flag and the stored text follow each choice.
    choose(PresetChooser::midiProgramChangeId);
    EXPECT_TRUE(properties().isMidiProgramChangeDisabled());
    EXPECT_EQ(storedSetting(midiProgramChangeDisabledProperty), "true");
    choose(PresetChooser::midiProgramChangeId);
    EXPECT_FALSE(properties().isMidiProgramChangeDisabled());
    EXPECT_EQ(storedSetting(midiProgramChangeDisabledProperty), "false");

    // MIDI output: stored as "1"/"0", and the audio thread's view follows.
    choose(PresetChooser::midiOutputId);
    EXPECT_TRUE(properties().isMidiOutputDisabled());
    EXPECT_EQ(storedSetting(midiOutputDisabledProperty), "1");
    choose(PresetChooser::midiOutputId);
    EXPECT_FALSE(properties().isMidiOutputDisabled());
    EXPECT_EQ(storedSetting(midiOutputDisabledProperty), "0");

    // Audio output: "engineoff" flips and the engine's mirror with it; the next menu shows it.
    parameter(paramEngineOff).setValueNotifyingHost(1.0f);
    choose(PresetChooser::audioOutputId);
    EXPECT_EQ(parameter(paramEngineOff).getValue(), 0.0f);
    EXPECT_FALSE(helper().engineOff.get());
    EXPECT_NE(describe(menuOnceListed()).find("16 Disable audio output\n"), std::string::npos) << "unticked";
    choose(PresetChooser::audioOutputId);
    EXPECT_EQ(parameter(paramEngineOff).getValue(), 1.0f);
    EXPECT_TRUE(helper().engineOff.get());

    // MTS: the parameter follows the engine's mirror.
    choose(PresetChooser::mtsId);
    EXPECT_EQ(parameter(paramMtsEnabled).getValue(), 1.0f);
    EXPECT_TRUE(helper().mtsActive.get());
    choose(PresetChooser::mtsId);
    EXPECT_EQ(parameter(paramMtsEnabled).getValue(), 0.0f);

    // Lock tuning toggles the flag only; nothing is stored.
    choose(PresetChooser::lockTuningId);
    EXPECT_TRUE(helper().tuningLocked.get());
    choose(PresetChooser::lockTuningId);
    EXPECT_FALSE(helper().tuningLocked.get());
    EXPECT_EQ(storedSetting("tuninglocked"), "<missing>");

    // Reset tuning: identity table, no name.
    helper().noteToPitch[60] = 61.5f;
    helper().noteToPitch[0] = 3.0f;
    helper().setTuningName("odd.tun");
    choose(PresetChooser::resetTuningId);
    for (int n = 0; n < 128; ++n)
        ASSERT_EQ(helper().noteToPitch[n].get(), (float)n) << "note " << n;
    EXPECT_EQ(helper().getTuningName(), "");
}

TEST_F(PresetMenu, DefaultPresetSetAndLoad)
{
    auto& volume = parameter(paramVolume);
    const auto defaultValue = volume.getDefaultValue();
    const auto other = defaultValue > 0.5f ? 0.1f : 0.9f;

    // Without any default file: every parameter back to its default, name and path kept.
    volume.setValueNotifyingHost(other);
    core->setProgramNameInternal("Keep");
    core->setProgramFullPath("/somewhere/Keep.quendel");
    steps().changed = false;
    choose(PresetChooser::loadDefaultPresetId);
    EXPECT_FLOAT_EQ(volume.getValue(), defaultValue);
    EXPECT_EQ(core->getProgramNameInternal(), "Keep");
    EXPECT_EQ(core->getProgramFullPath(), "/somewhere/Keep.quendel");
    EXPECT_TRUE(steps().changed.load());

    // Set as default writes the program at the top of the folder, replacing what was there.
    const auto target = touch(presets / "default.quendel", "old");
    volume.setValueNotifyingHost(other);
    choose(PresetChooser::setDefaultPresetId);
    presettest::expectPresetFileLayout(target);
    EXPECT_TRUE(target.loadFileAsString().contains("Keep")) << "the document carries the program's name";

    // Load default reads it back.
    volume.setValueNotifyingHost(defaultValue);
    choose(PresetChooser::loadDefaultPresetId);
    EXPECT_NEAR(volume.getValue(), other, 1e-4f);
}

TEST_F(PresetMenu, ShowPresetsFolderHandsThePathOverAsOneArgument)
{
    const auto odd = presets / "it's $HOME `id` \"x\"";
    ASSERT_TRUE(odd.createDirectory());
    properties().setProperty("specialPresetsDirectory", odd.getFullPathName());
    choose(PresetChooser::showPresetsFolderId);
    EXPECT_EQ(launched, juce::StringArray("xdg-open|" + odd.getFullPathName()));
}

TEST_F(PresetMenu, RestoreOriginalSizeAndIgnoredResults)
{
    struct Case
    {
        const char* name;
        bool keyboardVisible;
        int height;
    };
    for (const auto& c : {Case{"keyboard hidden", false, 556}, Case{"keyboard shown", true, 722}})
    {
        SCOPED_TRACE(c.name);
        properties().setProperty(keyboardVisibleProperty, c.keyboardVisible ? "1" : "0");
        properties().setScale(2.5f);
        editor.setBounds(40, 30, 2000, 1500);
        choose(PresetChooser::restoreSizeId);
        EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(40, 30, 1192, c.height));
        EXPECT_EQ(storedSetting("scale"), "1.0");
    }

    // Dismissed menu, ids never offered and a deleted chooser: nothing happens, not even the name refresh.
    const auto shown = chooser.presetName;
    core->setProgramNameInternal("Renamed");
    choose(0);
    EXPECT_EQ(chooser.presetName, shown);
    PresetChooser::optionsMenuStaticCallback(PresetChooser::savePresetId, nullptr);
    for (int id : {6, 7, 10, 11, 18, 99, 100, -1})
    {
        choose(id);
        EXPECT_EQ(core->getProgramNameInternal(), "Renamed") << id;
    }
    EXPECT_EQ(chooser.presetName, "Renamed") << "the name refresh still runs";
}

TEST_F(PresetMenu, StripLayoutAndNameRefresh)
{
    PresetComponent strip;
    core->setProgramNameInternal("Fat Lead");
    strip.initialize(*core, &editor);
    strip.setBounds(PresetComponent::stripBounds(1192));

    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(466, 13, 300, 28));
    EXPECT_EQ(strip.presetDownButton.getBounds(), juce::Rectangle<int>(0, 0, 28, 28));
    EXPECT_EQ(strip.presetUpButton.getBounds(), juce::Rectangle<int>(272, 0, 28, 28));
    EXPECT_EQ(strip.chooser.getBounds(), juce::Rectangle<int>(27, 0, 246, 28));
    EXPECT_EQ(strip.presetDownButton.direction, 1);
    EXPECT_EQ(strip.presetUpButton.direction, 0);
    EXPECT_EQ(strip.chooser.presetName, "Fat Lead");
    EXPECT_TRUE(strip.chooser.isVisible() && strip.presetUpButton.isVisible() &&
                strip.presetDownButton.isVisible());

    // A change in letter case alone is another preset's name and shown as such; so is another name.
    core->setProgramNameInternal("FAT LEAD");
    strip.chooser.refreshName();
    EXPECT_EQ(strip.chooser.presetName, "FAT LEAD");
    core->setProgramNameInternal("Pad");
    strip.chooser.refreshName();
    EXPECT_EQ(strip.chooser.presetName, "Pad");

    // The arrows are bound to their parameters.
    strip.presetUpButton.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(parameter(paramPresetUp).getValue(), 1.0f);
    strip.presetUpButton.setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(parameter(paramPresetUp).getValue(), 0.0f);
    strip.presetDownButton.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(parameter(paramPresetDown).getValue(), 1.0f);
    strip.presetDownButton.setToggleState(false, juce::sendNotificationSync);
}

TEST(PresetMenuDesktopLauncher, StartsTheProgramWithItsArgumentsUntouched)
{
    presettest::TemporaryFolder folder;
    const auto record = folder / "record";
    const auto opener =
        touch(folder / "opener",
              "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    ASSERT_TRUE(opener.setExecutePermission(true));

    // Expanded by a shell, each of these would run a command or name another folder.
    const juce::String path =
        folder.get().getFullPathName() + "/it's $HOME `touch " + record.getFullPathName() + "` \"q\" $(id)";
    EXPECT_TRUE(DesktopLauncher::launchDetached({opener.getFullPathName(), path}));

    const auto args = folder / "opener.args";
    const auto giveUp = juce::Time::getMillisecondCounter() + 20000; // hang guard only
    while (!args.exists() && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep(5);
    EXPECT_EQ(args.loadFileAsString(), "1\n" + path + "\n");
    EXPECT_FALSE(record.exists()) << "no command substitution ran";

    EXPECT_FALSE(DesktopLauncher::launchDetached({(folder / "no such program").getFullPathName()}));
    EXPECT_FALSE(DesktopLauncher::launchDetached({}));
}
