// The browser's rescan after a change outside the plug-in walks the preset folder on its worker:
// the rows stay and answer while the walk is held, and closing the browser stops the walk.

#include "browser_fixture.h"

#include "support/WalkHold.h"

namespace
{
class BrowserRescan : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        writePreset("Bass/Acid.quendel");
        writePreset("Bass/Deep.quendel");
        writePreset("Lead/Solo.quendel");
        makeBrowser();
        open();
        finishScan();
        ASSERT_EQ(shownNames(), juce::StringArray("Acid", "Deep", "Solo"));
        // Another program adds a preset in a new folder.
        writePreset("Pad/Deep/Wide.quendel");
    }
};
} // namespace

TEST_F(BrowserRescan, HeldWalkLeavesTheRowsAnswering)
{
    WalkHold hold(3);
    browser->readAllPresets(true);
    ASSERT_EQ(hold.foldersOpenedOnTestThread(), 0) << "no folder is read on the message thread";
    ASSERT_TRUE(hold.waitUntilHeld());

    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep", "Solo")) << "the rows stay";
    clickRow(rowOf("Solo"));
    EXPECT_EQ(loader.loads, juce::StringArray(root.getChildFile("Lead/Solo.quendel").getFullPathName()))
        << "a click on a row loads its preset";
    clickRow(rowOf("Deep"), PresetCatalogue::favouriteColumn);
    EXPECT_TRUE(table().shownRows[rowOf("Deep")].favourite);

    hold.release();
    finishScan();
    EXPECT_EQ(shownNames(), juce::StringArray("Acid", "Deep", "Solo", "Wide")) << "then the new rows";
    EXPECT_TRUE(table().shownRows[rowOf("Deep")].favourite) << "the star set meanwhile is kept";
    EXPECT_EQ(hold.foldersOpenedOnTestThread(), 0);
}

TEST_F(BrowserRescan, HeldWalkStopsWhenTheBrowserCloses)
{
    WalkHold hold(3);
    browser->readAllPresets(true);
    ASSERT_TRUE(hold.waitUntilHeld());

    browser.reset();
    EXPECT_TRUE(hold.wasAskedToStop());
    EXPECT_EQ(hold.foldersOpened(), 3) << "the walk stopped where it was held";
}
