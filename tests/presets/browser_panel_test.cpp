// The preset browser in the editor panel: created hidden, opened by the browser icon (the first
// opening scans the preset folder), following the editor's size, and closed with the editor even
// while it scans.

#include "editor/EditorShellSupport.h"
#include "presets/ZarnPresetBrowserComponent.h"
#include "presets/PresetFolderLister.h"

namespace
{
void pump(int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}
} // namespace

class BrowserInPanel : public EditorShell::EditorTest
{
protected:
    ZarnPresetBrowserComponent& browser() { return *panel().presetBrowser; }

    void pressBrowserIcon()
    {
        EditorShell::click(*panel().browserButton);
        pump();
    }

    void waitForRows()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (browser().listBox->isScanPending() && juce::Time::getMillisecondCounter() < deadline)
            pump(5);
        browser().timerCallback();
        pump();
    }

    juce::Array<juce::File> presetFiles()
    {
        return PresetFolderLister::listFilesRecursively(juce::File(core->getDefaultPresetDirectory()),
                                                        "*.quendel");
    }
};

TEST_F(BrowserInPanel, IconOpensTheBrowserOnTheCurrentPreset)
{
    auto& editor = open();
    editor.addToDesktop(0);
    editor.setVisible(true);

    ASSERT_NE(panel().presetBrowser, nullptr);
    EXPECT_EQ(browser().getParentComponent(), nullptr) << "created hidden, not a child";
    EXPECT_TRUE(browser().firstShowPending);
    EXPECT_EQ(browser().getBounds(), panel().getLocalBounds());
    EXPECT_EQ(browser().rootPath, core->getDefaultPresetDirectory());

    const auto files = presetFiles();
    ASSERT_GT(files.size(), 10) << "the factory bank is in the preset folder";
    const auto current = files[7].getFullPathName();
    core->loadPreset(current);

    pressBrowserIcon();
    EXPECT_EQ(browser().getParentComponent(), &panel());
    EXPECT_TRUE(browser().isShowing());
    EXPECT_TRUE(browser().isAlwaysOnTop());
    EXPECT_FALSE(browser().firstShowPending);
    waitForRows();
    EXPECT_FALSE(browser().readPending.load());
    EXPECT_EQ(browser().listBox->getNumRows(), files.size()) << "every preset of the folder tree";
    EXPECT_EQ(browser().listBox->getSelectedRecord().path, current);

    // Choosing another row loads it into the processor.
    const int other = 3;
    browser().listBox->table.selectRow(other);
    pump();
    EXPECT_EQ(core->getProgramFullPath(), files[other].getFullPathName());

    // Closed, then opened again on the processor's new current preset, without a second scan.
    browser().closeButton.triggerClick();
    pump();
    EXPECT_EQ(browser().getParentComponent(), nullptr);
    core->loadPreset(files[9].getFullPathName());
    pressBrowserIcon();
    EXPECT_FALSE(browser().readPending.load()) << "no second scan";
    EXPECT_EQ(browser().listBox->getSelectedRecord().path, files[9].getFullPathName());

    // The editor's layout change reaches the browser.
    editor.setPluginSize(556);
    pump();
    EXPECT_EQ(browser().getBounds(), panel().getLocalBounds());
    EXPECT_EQ(browser().getHeight(), 556);
    editor.removeFromDesktop();
}

TEST_F(BrowserInPanel, ClosingTheEditorDuringTheFirstScan)
{
    // Enough presets that the scan is still running when the editor goes.
    const juce::File folder(core->getProperties().getDefaultPresetDirectory());
    const auto source = presetFiles()[0];
    ASSERT_TRUE(folder.getChildFile("Many/Copies").createDirectory());
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(
            source.copyFileTo(folder.getChildFile("Many/Copies/copy" + juce::String(i) + ".quendel")));

    for (int round = 0; round < 3; ++round)
    {
        auto& editor = open();
        editor.addToDesktop(0);
        editor.setVisible(true);
        pressBrowserIcon();
        ASSERT_TRUE(browser().readPending.load());
        const auto before = juce::Time::getMillisecondCounterHiRes();
        editor.removeFromDesktop();
        this->editor.reset();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - before, 1000.0) << "round " << round;
    }
}
