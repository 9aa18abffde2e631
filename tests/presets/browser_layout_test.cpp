// Geometry and scale of the preset browser and its parts: the panel, the text buttons, the table's
// rows and columns, the chips and their wrapping, the metadata fields, and the stored scale.

#include "browser_fixture.h"

#include "support/ImageHarness.h"

using BrowserLayout = BrowserFixture;

namespace
{
struct MessageCounter : juce::ChangeListener
{
    int messages = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++messages; }
};
} // namespace

TEST_F(BrowserLayout, PanelAtTheDefaultScale)
{
    auto& b = makeBrowser();
    // The defaults follow the scale rules checked further down: font 19 × 0.68 = 12.92 points and
    // header (int)(50 × 0.68) = 34.
    EXPECT_FLOAT_EQ(b.browserScale, 0.68f);
    EXPECT_FLOAT_EQ(b.font.getHeightInPoints(), 12.92f);
    EXPECT_EQ(b.margin, 13);
    EXPECT_EQ(table().table.getHeaderHeight(), 34);
    EXPECT_EQ(b.leftPanelWidth, 561);

    // The table takes everything right of the left column, 1192 − 561 = 631 wide, and stops 27
    // above the bottom, where the button bar is.
    EXPECT_EQ(table().getBounds(), juce::Rectangle<int>(561, 0, 631, 722 - 27));
    // The bar runs left to right with a 1-pixel gap: 561 + 27 + 1 = 589, then 589 + 27 + 1 = 617,
    // then 617 + 191 + 1 = 809 and 809 + 192 = 1001.
    EXPECT_EQ(b.scaleDownButton.getBounds(), juce::Rectangle<int>(561, 722 - 28, 27, 27));
    EXPECT_EQ(b.scaleUpButton.getBounds(), juce::Rectangle<int>(589, 722 - 28, 27, 27));
    EXPECT_EQ(b.reloadButton.getBounds(), juce::Rectangle<int>(617, 722 - 28, 191, 27));
    EXPECT_EQ(b.openFolderButton.getBounds(), juce::Rectangle<int>(809, 722 - 28, 191, 27));
    EXPECT_EQ(b.closeButton.getBounds(), juce::Rectangle<int>(1001, 722 - 28, 191, 27));
    EXPECT_EQ(b.closeButton.getRight(), 1192) << "the bar ends at the right edge";

    EXPECT_EQ(b.searchEditor->getX(), 43);
    EXPECT_EQ(b.searchEditor->getHeight(), 24);
    EXPECT_EQ(b.favouritesOnlyButton->getWidth(), 23);
    EXPECT_EQ(b.favouritesOnlyButton->getX(), b.searchEditor->getRight() + 13);
    EXPECT_EQ(b.saveEditsButton->getBounds(), juce::Rectangle<int>(496, 7, 20, 20));
    EXPECT_EQ(b.duplicateButton->getBounds(), juce::Rectangle<int>(522, 9, 16, 16));
    EXPECT_EQ(b.deleteButton->getBounds(), juce::Rectangle<int>(520 + 20, 7, 20, 20));
    EXPECT_EQ(b.presetNameEditor.getBounds(), juce::Rectangle<int>(12, 0, 561, 32));

    // Computed in float and then truncated to int, as the browser is expected to do: 13 + 27.2 +
    // the search editor's bottom.
    const int bankTop = (int)(13 + 40 * 0.68f + b.searchEditor->getBottom());
    EXPECT_EQ(b.bankFilterTop, bankTop);
    // The bank and tag filters split the height below bankTop in half; the bank view is inset by
    // the margin on the left and loses 2 × 13 of its half.
    EXPECT_EQ(b.bankFilterView->getBounds(),
              juce::Rectangle<int>(13, bankTop, 548, (722 - bankTop) / 2 - 26));
    EXPECT_EQ(b.tagFilterTop, bankTop + (722 - bankTop) / 2);
    EXPECT_EQ(b.presetInfo->getBounds().getTopLeft(), juce::Point<int>(13, 34 + 6));
    EXPECT_EQ(b.presetInfo->getWidth(), 561 - 26);
}

TEST_F(BrowserLayout, LeftColumnAtOtherWidths)
{
    struct Case
    {
        int width;
        int left;
    };
    // 400 and 495 give the same 244 while 496 gives 245, so these cases pin the edge where the
    // left column leaves its lower value.
    for (const auto& c : {Case{400, 244}, Case{495, 244}, Case{496, 245}, Case{800, 383}, Case{2000, 928}})
    {
        panel.setSize(c.width, 600);
        auto& b = makeBrowser();
        EXPECT_EQ(b.leftPanelWidth, c.left) << "width " << c.width;
        EXPECT_EQ(b.getBounds(), panel.getLocalBounds()) << "the browser fills the panel";
        // The three text buttons share what remains after the left column, two 27-wide buttons and
        // their gaps. For width 800 and left 383: B = (800 − 54 − 383 − 2) / 3 = 120, so the close
        // button sits at 383 + 54 + 2 + 2 × 121 = 681.
        const int smallWidth = 27, B = (c.width - 2 * smallWidth - c.left - 2) / 3;
        EXPECT_EQ(b.closeButton.getBounds(),
                  juce::Rectangle<int>(c.left + 2 * smallWidth + 2 + 2 * (B + 1), 600 - 28, B, 27))
            << "width " << c.width;
    }

    // This browser is laid out at the fixture's size first; the resize then calls resized() itself
    // and expects the browser and table to follow the new 1000 × 500 panel.
    auto& b = makeBrowser();
    panel.setSize(1000, 500);
    b.resized();
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(0, 0, 1000, 500))
        << "the panel's resize reaches the browser";
    EXPECT_EQ(table().getBounds(),
              juce::Rectangle<int>(b.leftPanelWidth, 0, 1000 - b.leftPanelWidth, 500 - 27));
}

TEST_F(BrowserLayout, StoredScale)
{
    struct Case
    {
        const char* stored; // nullptr: never stored
        float scale;
    };
    // Stored values of 10 or more fall back to the default 0.68. Smaller ones are clamped into
    // 0.41..1.5: "9.9" gives 1.5, and "-3" gives 0.41. "abc" reads as 0 and so also gives 0.41.
    const Case cases[] = {{nullptr, 0.68f}, {"99", 0.68f},  {"12", 0.68f}, {"10", 0.68f},   {"9.9", 1.5f},
                          {"1.2", 1.2f},    {"abc", 0.41f}, {"-3", 0.41f}, {"0.41", 0.41f}, {"0.5", 0.5f}};
    for (const auto& c : cases)
    {
        // Each case starts from empty settings, so the nullptr case really has no stored value.
        settings.values.clear();
        if (c.stored != nullptr)
            settings.values[browserScaleProperty] = c.stored;
        auto& b = makeBrowser();
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "(none)");
        EXPECT_FLOAT_EQ(b.browserScale, c.scale);
        // The settled scale is written back, so a stored value that was too large, clamped or
        // unreadable is replaced by the one in use.
        EXPECT_EQ(settings.values[browserScaleProperty].getFloatValue(), c.scale) << "stored again";
    }
}

TEST_F(BrowserLayout, ScaleReachesEveryPartAndStopsAtItsBounds)
{
    auto& b = makeBrowser();
    struct Case
    {
        float asked;
        float scale;
    };
    // Requests above 1.5 stop at 1.5, and those below 0.41 stop at 0.41. NaN is expected to end at
    // the lower bound too.
    for (const auto& c : {Case{2.0f, 1.5f}, Case{0.1f, 0.41f}, Case{std::nanf(""), 0.41f}, Case{1.0f, 1.0f}})
    {
        b.setScaling(c.asked);
        SCOPED_TRACE(c.asked);
        EXPECT_FLOAT_EQ(b.browserScale, c.scale);
        EXPECT_FLOAT_EQ(table().scale, c.scale);
        EXPECT_FLOAT_EQ(b.presetInfo->scale, c.scale);
        EXPECT_FLOAT_EQ(b.bankFilterView->list->scale, c.scale);
        EXPECT_FLOAT_EQ(b.tagFilterView->list->scale, c.scale);
        for (auto* button :
             {&b.closeButton, &b.openFolderButton, &b.reloadButton, &b.scaleUpButton, &b.scaleDownButton})
            EXPECT_FLOAT_EQ(button->scale, c.scale);
        // Every scaled size is derived from the same value: at 1.5 the font is 28.5 points and the
        // header (int)75 = 75.
        EXPECT_FLOAT_EQ(b.font.getHeightInPoints(), 19.0f * c.scale);
        EXPECT_EQ(table().table.getHeaderHeight(), (int)(50.0f * c.scale));
        // The stored text is exactly juce::String of the clamped scale, not of the value asked
        // for.
        EXPECT_EQ(settings.values[browserScaleProperty], juce::String(c.scale));
    }

    // "+" and "-" clicked as the mouse clicks them: they stop at the bounds and store every time.
    b.setScaling(1.5f);
    // A "+" click at the upper bound leaves the scale at 1.5 but must still store once.
    const int storesBefore = settings.stores;
    click(b.scaleUpButton);
    EXPECT_FLOAT_EQ(b.browserScale, 1.5f);
    EXPECT_EQ(settings.stores, storesBefore + 1);
    // Ends the click's flash directly instead of waiting for the button's timer.
    b.scaleUpButton.timerCallback();
    b.setScaling(0.41f);
    click(b.scaleDownButton);
    EXPECT_FLOAT_EQ(b.browserScale, 0.41f);
    b.scaleDownButton.timerCallback();
    click(b.scaleUpButton);
    // From the lower bound one "+" step multiplies by 1.05.
    EXPECT_FLOAT_EQ(b.browserScale, 0.41f * 1.05f);
}

TEST_F(BrowserLayout, TableRowsAndColumns)
{
    // Built standalone at scale 0.68 to check the table's own sizes without the browser around it.
    ZarnPresetListBox list(rootPath(), 0.68f);
    list.setSize(800, 400);
    EXPECT_EQ(list.table.getRowHeight(), 21);
    EXPECT_EQ(list.table.getHeaderHeight(), 34);
    EXPECT_EQ(list.table.getViewport()->getScrollBarThickness(), 13);
    auto& header = list.table.getHeader();
    // Column 2 is half the list width less column 1: 800 / 2 − 27 = 373. Columns 3 and 4 do not
    // follow the width.
    const int expected[] = {27, 373, 200, 400};
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(header.getColumnWidth(id), expected[id - 1]) << "column " << id;
    EXPECT_EQ(header.getColumnName(1), " ");
    EXPECT_EQ(header.getColumnName(4), "SOUNDBANK");

    // Column 1 stays within 27..47 whatever is asked.
    header.setColumnWidth(1, 200);
    EXPECT_EQ(header.getColumnWidth(1), 47);
    header.setColumnWidth(1, 1);
    EXPECT_EQ(header.getColumnWidth(1), 27);

    // A narrow list box lays the columns out for 600 x scale and scrolls sideways.
    list.setSize(300, 400);
    EXPECT_EQ(header.getColumnWidth(2), 408 / 2 - 27);
}

TEST(BrowserTextButton, FlashAndPaint)
{
    ZarnFileBrowserTextButtonComponent button;
    button.caption = "OPEN FOLDER...";
    // With flashOnClick and clicking-toggles-state both set, a click switches the button on until
    // its timer ends the flash.
    button.flashOnClick = true;
    button.scale = 0.68f;
    button.setClickingTogglesState(true);
    button.setSize(191, 27);
    button.setVisible(true);

    std::vector<bool> seen;
    button.onClick = [&] { seen.push_back(button.getToggleState()); };
    click(button);
    // The second click falls inside the flash and must not toggle the button back off.
    click(button);
    EXPECT_EQ(seen, std::vector<bool>({true, true}))
        << "each click is seen with the button on, also while it flashes";
    EXPECT_TRUE(button.getToggleState());
    button.timerCallback();
    EXPECT_FALSE(button.getToggleState()) << "the flash ends";

    const auto idle = ImageHarness::paintComponent(button);
    // Pixel (0,0) stays transparent while (2,2) and the far corner (190,26) are filled, so only a
    // thin left and top edge is left unpainted.
    EXPECT_EQ(ImageHarness::pixelAt(idle, 0, 0), juce::Colours::transparentBlack)
        << "left and top strip unpainted";
    EXPECT_EQ(ImageHarness::pixelAt(idle, 2, 2), juce::Colour(0xff303030));
    EXPECT_EQ(ImageHarness::pixelAt(idle, 190, 26), juce::Colour(0xff303030));
    EXPECT_GT(ImageHarness::countPixels(idle, [](juce::Colour c) { return c == juce::Colour(0xffaaaaaa); }),
              20);

    button.setToggleState(true, juce::dontSendNotification);
    const auto pressed = ImageHarness::paintComponent(button);
    // When pressed, the fill takes the colour the idle caption was drawn in, and the caption turns
    // dark.
    EXPECT_EQ(ImageHarness::pixelAt(pressed, 2, 2), juce::Colour(0xffaaaaaa));
    EXPECT_GT(ImageHarness::countPixels(pressed, [](juce::Colour c) { return c.getRed() < 0x40; }), 20)
        << "dark caption";

    // Disabling a parent disables the button without changing its toggle state, so the pressed
    // fill must remain.
    juce::Component disabledParent;
    disabledParent.addAndMakeVisible(button);
    disabledParent.setEnabled(false);
    const auto disabled = ImageHarness::paintComponent(button);
    EXPECT_EQ(ImageHarness::pixelAt(disabled, 2, 2), juce::Colour(0xffaaaaaa))
        << "the fill still follows the state";
    const juce::Rectangle<int> captionArea(4, 2, 183, 24);
    EXPECT_GT(ImageHarness::countPixels(
                  disabled, [](juce::Colour c) { return c.getRed() < 0x90; }, captionArea),
              20)
        << "a caption on the light fill";
    // Caption pixels must stay above red 0x73. That tells the grey disabled caption apart from the
    // dark one drawn while pressed.
    EXPECT_EQ(ImageHarness::countPixels(
                  disabled, [](juce::Colour c) { return c.getRed() < 0x77 - 4; }, captionArea),
              0)
        << "in grey, not in the dark colour of a pressed button";
    // Detaches the button so the narrow paint below sees it enabled again, before disabledParent
    // is destroyed.
    disabledParent.removeChildComponent(&button);

    // A caption too long for the button ends in an ellipsis: its text stays inside width - 8.
    button.setToggleState(false, juce::dontSendNotification);
    button.caption = "A CAPTION FAR TOO LONG FOR THIS BUTTON";
    button.setSize(80, 27);
    const auto narrow = ImageHarness::paintComponent(button);
    // On the dark idle fill any bright pixel is caption; none may fall in the last 4 columns of
    // the 80-wide button.
    EXPECT_EQ(
        ImageHarness::countPixels(
            narrow, [](juce::Colour c) { return c.getRed() > 0x80; }, juce::Rectangle<int>(76, 0, 4, 27)),
        0);
}

TEST(BrowserChips, SizesAndWrapping)
{
    // Receives the filter view's change messages; only counted here.
    MessageCounter listener;

    ZarnFilterView view(listener, 0.68f);
    auto& list = *view.list;
    EXPECT_EQ(view.viewport.getScrollBarThickness(), 13);

    list.initializeAllComponents({"a", "b", "c", "d"}, {"A", "B", "C", "D"});
    for (auto* chip : list.chips)
    {
        EXPECT_EQ(chip->getHeight(), 21);
        EXPECT_FLOAT_EQ(chip->font.getHeightInPoints(), 12.92f);
        // A chip's width is 27.2 plus its caption's string width, truncated to int.
        EXPECT_EQ(chip->getWidth(), (int)(27.2f + chip->font.getStringWidthFloat(chip->displayName)));
    }
    // Chips 87 wide in a view 300 wide: three fit on the first line (176 + 87 + 13.6 <= 300).
    for (auto* chip : list.chips)
        chip->setSize(87, 21);
    view.setSize(300, 200);
    list.showComponents();
    EXPECT_EQ(list.chips[0]->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(list.chips[1]->getPosition(), juce::Point<int>(88, 0));
    EXPECT_EQ(list.chips[2]->getPosition(), juce::Point<int>(176, 0));
    EXPECT_EQ(list.chips[3]->getPosition(), juce::Point<int>(0, 22));
    EXPECT_EQ(list.getHeight(), 44);

    // A chip wider than a line still starts a new line, leaving the line before it empty.
    list.chips[0]->setSize(295, 21);
    list.showComponents();
    EXPECT_EQ(list.chips[0]->getPosition(), juce::Point<int>(0, 22));

    // Before the first layout the width is 100: a first chip wider than 100 - 13.6 starts on line 2.
    ZarnFilterView fresh(listener, 0.68f);
    fresh.list->initializeAllComponents({"long"}, {"A caption of some length"});
    // Guards the precondition: the caption must make the chip wider than 100 − 13.6 for the wrap
    // to be tested.
    ASSERT_GT(fresh.list->chips[0]->getWidth(), 87);
    EXPECT_EQ(fresh.list->chips[0]->getY(), 22);
}

TEST(BrowserChips, CaptionsSelectionAndRebuild)
{
    MessageCounter listener;
    ZarnFilterView view(listener, 0.68f);
    view.setSize(400, 300);
    auto& list = *view.list;

    // of28 is exactly the longest caption kept whole; of29 is one character over.
    const juce::String of28 = "abcdefghij klmnopqrst uvwxyz";
    const juce::String of29 = "Xabcdefghij klmnopqrst uvwxyz";
    ASSERT_EQ(of28.length(), 28);
    list.initializeAllComponents({"a", "b", "c", "d"}, {of28, of29, "x"});
    EXPECT_EQ(list.chips[0]->displayName, of28);
    // A caption over 28 characters keeps its last 28 behind "...".
    EXPECT_EQ(list.chips[1]->displayName, "..." + of28);
    // "Y", 27 blanks and " end" is 32 characters; its last 28 are blanks followed by " end", which
    // trim to "end".
    EXPECT_EQ(FilterComponent::shortenedCaption("Y" + juce::String::repeatedString(" ", 27) + " end"),
              "...end")
        << "blanks at the ends of the shortened part are trimmed";
    // Four names but only three display names: the fourth chip is expected to get an empty
    // caption.
    EXPECT_EQ(list.chips[3]->displayName, "") << "a missing display name gives an empty caption";

    EXPECT_TRUE(list.getFilterStrings().isEmpty());
    click(*list.chips[2]);
    click(*list.chips[0]);
    // Clicked c then a, yet returned a, c: the order follows the chips, not the clicks.
    EXPECT_EQ(list.getFilterStrings(), juce::StringArray("a", "c")) << "selected names in display order";
    for (auto* chip : list.chips)
        EXPECT_EQ(chip->getParentComponent(), &list) << "getFilterStrings lays the chips out again";
    // Change messages arrive asynchronously, so the loop must run before the count is read.
    pumpMessages();
    EXPECT_GE(listener.messages, 1);

    // Clicked twice before delivery: unselected again, at most one message per chip.
    listener.messages = 0;
    click(*list.chips[1]);
    // The second click unselects the chip again; the two changes must reach the listener as a
    // single message.
    click(*list.chips[1]);
    pumpMessages();
    EXPECT_FALSE(list.chips[1]->selected);
    EXPECT_EQ(listener.messages, 1);

    // A rebuild keeps the selection of names still listed, matched with exact case.
    list.initializeAllComponents({"C", "a", "e"}, {"C", "a", "e"});
    EXPECT_EQ(list.getFilterStrings(), juce::StringArray("a"));

    // Selected and unselected chips as painted, in the browser's look.
    ZarnBrowserLookAndFeel look;
    // chips[1] is now the selected "a" and chips[0] the unselected "C".
    view.setLookAndFeel(&look);
    list.chips[0]->setSize(60, 21);
    list.chips[1]->setSize(60, 21);
    const auto selected = ImageHarness::paintComponent(*list.chips[1]);
    const auto unselected = ImageHarness::paintComponent(*list.chips[0]);
    EXPECT_EQ(ImageHarness::pixelAt(selected, 1, 1), juce::Colour(0xffcccccc));
    EXPECT_EQ(ImageHarness::pixelAt(unselected, 1, 1), juce::Colour(0x33aaaaaa));
    // The look and feel is declared after the view and destroyed first, so the view must drop it
    // here.
    view.setLookAndFeel(nullptr);
}

// A click reads the selection without taking the chips off the list and putting them back: with
// thousands of tags that churn made every click slow. A rebuild still takes the old chips off.
TEST(BrowserChips, AClickLeavesEveryChipInPlace)
{
    // Counts parent changes of each chip; any removal and re-adding during a click would show up
    // here.
    struct HierarchyCounter : juce::ComponentListener
    {
        int changes = 0;
        void componentParentHierarchyChanged(juce::Component&) override { ++changes; }
    };

    MessageCounter listener;
    ZarnFilterView view(listener, 1.0f);
    view.setSize(300, 200);
    auto& list = *view.list;
    // At scale 1.0 in a 300-wide view, the five chips' first placement is the reference for the
    // checks after the click.
    list.initializeAllComponents({"a", "b", "c", "d", "e"}, {"A", "B", "C", "D", "E"});
    std::vector<juce::Rectangle<int>> placed;
    HierarchyCounter counter;
    for (auto* chip : list.chips)
    {
        placed.push_back(chip->getBounds());
        chip->addComponentListener(&counter);
    }

    click(*list.chips[3]);
    EXPECT_EQ(list.getFilterStrings(), juce::StringArray("d"));
    EXPECT_EQ(counter.changes, 0) << "no chip left the list";
    // Besides the bounds, child order must still match the chips array, so nothing was reinserted.
    for (int i = 0; i < list.chips.size(); ++i)
    {
        EXPECT_EQ(list.chips[i]->getBounds(), placed[(size_t)i]) << "chip " << i;
        EXPECT_EQ(list.getChildComponent(i), list.chips[i]) << "chip " << i;
    }
    // The counter is removed before the rebuild deletes the chips, and before counter itself goes
    // out of scope.
    for (auto* chip : list.chips)
        chip->removeComponentListener(&counter);

    list.initializeAllComponents({"x"}, {"X"});
    // A rebuild leaves only the new chip as a child; the five old ones are gone.
    EXPECT_EQ(list.getNumChildComponents(), 1);
    EXPECT_EQ(list.getChildComponent(0), list.chips[0]);
}

TEST(BrowserInfoFields, OneOrTwoColumns)
{
    ZarnPresetListBox list("/nonexistent/", 0.68f);
    juce::TextButton save;
    juce::Component browser;
    // The path does not exist; only the info fields' layout is exercised.
    PresetInfoComponent info(list, juce::Font(14.0f), 0.68f, save, browser);

    info.setSize(800, 10);
    // Each label is 88 wide and each field 312, on rows 21 high and 22 apart. The second column
    // starts at 88 + 312 + 2 = 402.
    EXPECT_EQ(info.soundbankLabel.getBounds(), juce::Rectangle<int>(0, 0, 88, 21));
    EXPECT_EQ(info.soundbankEditor.getBounds(), juce::Rectangle<int>(88, 0, 312, 21));
    EXPECT_EQ(info.tagsEditor.getBounds(), juce::Rectangle<int>(88, 22, 312, 21));
    EXPECT_EQ(info.authorLabel.getBounds(), juce::Rectangle<int>(402, 0, 88, 21));
    EXPECT_EQ(info.authorEditor.getBounds(), juce::Rectangle<int>(490, 0, 312, 21))
        << "reaches 2 beyond the edge";
    EXPECT_EQ(info.descriptionEditor.getBounds(), juce::Rectangle<int>(490, 22, 312, 21));

    // 351 is the narrowest width that keeps two columns; at 350 the four fields stack in one
    // column at y 0, 22, 44 and 66.
    info.setSize(351, 10);
    EXPECT_EQ(info.authorLabel.getY(), 0) << "351 wide: two columns";
    info.setSize(350, 10);
    // In one column a field takes all the width left of the label: 350 − 88 = 262.
    EXPECT_EQ(info.soundbankEditor.getBounds(), juce::Rectangle<int>(88, 0, 262, 21))
        << "350 wide: one column";
    EXPECT_EQ(info.authorEditor.getBounds(), juce::Rectangle<int>(88, 44, 262, 21));
    EXPECT_EQ(info.descriptionEditor.getBounds(), juce::Rectangle<int>(88, 66, 262, 21));
}
