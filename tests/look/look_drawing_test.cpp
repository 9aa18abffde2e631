/*
 * Checks how the editor and browser looks draw combo boxes, table headers, captions and assorted
 * overridden parts, by painting them into images and probing single pixels, pixel counts inside
 * rectangles, and stored reference images. Fixed colours are set on each component so that a
 * probed pixel can be compared exactly, or within a tolerance through near. Each test calls
 * installEditorLook first. Headers and buttons given a look are reset with setLookAndFeel(nullptr)
 * before the test ends. makeHeader lays out columns of 150, 90 and 30 pixels, so they span x
 * 0..150, 150..240 and 240..270, and the probe coordinates below follow from that.
 */
#include "LookTestSupport.h"
#include "look/ZarnBrowserLookAndFeel.h"
#include "support/ImageHarness.h"

#include <gtest/gtest.h>

using ImageHarness::countPixels;
using ImageHarness::matchesReference;
using ImageHarness::paintComponent;
using ImageHarness::paintWith;
using ImageHarness::pixelAt;

namespace
{
const juce::Colour comboBackground(0xff3a3d40);
const juce::Colour comboButton(0xffe4e4e4);
const juce::Colour comboOutline(0xff101010);

// Compares every channel, alpha included, by absolute difference with an inclusive bound. For
// example, 0xff3a3d40 against 0xff3c3d40 differs by 2 in red, so it passes at the default
// tolerance of 2.
bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// One combo box placed inside a parent, so that a test can disable either of them on its own.
struct ComboFixture : ::testing::Test
{
    juce::Component parent;
    juce::ComboBox box;
    // Points at the look that installEditorLook returns; the fixture does not own it.
    ZarnLookAndFeel* look = nullptr;

    void SetUp() override
    {
        // The pointer is kept so that a test can call drawComboBox on the look directly, bypassing
        // the box's own paint.
        look = &installEditorLook();
        parent.setBounds(0, 0, 140, 26);
        parent.addAndMakeVisible(box);
        // The box fills the parent exactly, so an image of the box is 140 by 26, and (139, 25) is
        // its bottom-right pixel.
        box.setBounds(0, 0, 140, 26);
        box.setColour(juce::ComboBox::backgroundColourId, comboBackground);
        box.setColour(juce::ComboBox::buttonColourId, comboButton);
        box.setColour(juce::ComboBox::outlineColourId, comboOutline);
        // The text colour equals the button colour. Counting button-coloured pixels anywhere would
        // therefore also count the label's text, which is why buttonColouredPixels only looks
        // inside the button area.
        box.setColour(juce::ComboBox::textColourId, comboButton);
        box.addItem("Saw", 1);
        box.addItem("Pulse", 2);
        // Selecting "Pulse" gives the label some text to draw left of the button.
        box.setSelectedId(2, juce::dontSendNotification);
    }

    // The button rectangle the box hands to drawComboBox: right of its text label.
    juce::Rectangle<int> buttonArea() const
    {
        // Takes the box's first child as its text label; its right edge, in box coordinates, is
        // where the button begins.
        const int labelRight = box.getChildComponent(0)->getRight();
        return {labelRight, 0, box.getWidth() - labelRight, box.getHeight()};
    }

    // The tolerance of 8 allows for anti-aliased arrow edges. reduced(1) keeps the outline pixels
    // on the box's border out of the count.
    int buttonColouredPixels(const juce::Image& image) const
    {
        return countPixels(
            image, [](juce::Colour c) { return near(c, comboButton, 8); }, buttonArea().reduced(1));
    }
};
} // namespace

TEST_F(ComboFixture, EnabledBoxDrawsOutlineAndTwoArrows)
{
    const auto image = paintComponent(box);
    EXPECT_TRUE(matchesReference(image, "combo-box-enabled"));

    const auto button = buttonArea();
    ASSERT_GT(button.getWidth(), 4);
    EXPECT_EQ(pixelAt(image, 0, 0), comboOutline);
    EXPECT_EQ(pixelAt(image, 139, 25), comboOutline);
    // When not pressed, the button area shares the box's background rather than the button colour.
    EXPECT_EQ(pixelAt(image, button.getX() + 2, 13), comboBackground) << "button area takes the background";

    // Maps fractions of the button area to pixels. With a height of 26, fy 0.38 gives row
    // (int)9.88 = 9, 0.62 gives row 16, and 0.5 gives row 13, between the two arrows.
    const auto at = [&](float fx, float fy)
    {
        return pixelAt(image, button.getX() + (int)(fx * (float)button.getWidth()),
                       (int)(fy * (float)button.getHeight()));
    };
    EXPECT_TRUE(near(at(0.5f, 0.38f), comboButton)) << "upward arrow";
    EXPECT_TRUE(near(at(0.5f, 0.62f), comboButton)) << "downward arrow";
    EXPECT_EQ(at(0.5f, 0.5f), comboBackground) << "gap between the arrows";
}

TEST_F(ComboFixture, PressedButtonSwapsButtonAndArrowColours)
{
    const auto button = buttonArea();
    const auto image =
        paintWith(box.getWidth(), box.getHeight(),
                  [&](juce::Graphics& g)
                  {
                      // Passing true as the button-down flag draws the pressed state without
                      // needing a mouse event.
                      look->drawComboBox(g, box.getWidth(), box.getHeight(), true, button.getX(),
                                         button.getY(), button.getWidth(), button.getHeight(), box);
                  });
    EXPECT_TRUE(matchesReference(image, "combo-box-pressed"));
    // Pressed, the button area takes the button colour and the arrow takes the background colour:
    // the reverse of the enabled test.
    EXPECT_EQ(pixelAt(image, button.getX() + 2, 13), comboButton);
    EXPECT_TRUE(
        near(pixelAt(image, button.getCentreX(), (int)(0.38f * (float)button.getHeight())), comboBackground));
    // x 5 is left of the button, in the label's part, which stays in the background colour.
    EXPECT_EQ(pixelAt(image, 5, 13), comboBackground);
}

TEST_F(ComboFixture, DisabledBoxOrDisabledParentDrawsNoArrows)
{
    // A nonzero count first, so that the zero counts below show the arrows vanishing rather than a
    // count that can never be nonzero.
    EXPECT_GT(buttonColouredPixels(paintComponent(box)), 0);

    box.setEnabled(false);
    const auto disabled = paintComponent(box);
    EXPECT_TRUE(matchesReference(disabled, "combo-box-disabled"));
    EXPECT_EQ(buttonColouredPixels(disabled), 0);

    box.setEnabled(true);
    // The box's own flag is back on here, but JUCE's isEnabled also reports false when a parent is
    // disabled, so the look must follow that and not just the box's own flag.
    parent.setEnabled(false);
    EXPECT_EQ(buttonColouredPixels(paintComponent(box)), 0) << "inside a disabled parent";
}

namespace
{
const juce::Colour headerHighlight(0xff2b2f33);
const juce::Colour headerText(0xffd8d8d8);

// A sortColumn of 0 leaves the header unsorted. The caller must reset the look on the header
// before the look object is destroyed.
std::unique_ptr<juce::TableHeaderComponent> makeHeader(juce::LookAndFeel* look, int sortColumn, bool forwards)
{
    auto header = std::make_unique<juce::TableHeaderComponent>();
    header->addColumn("Name", 1, 150);
    header->addColumn("Bank", 2, 90);
    header->addColumn("Fav", 3, 30);
    header->setSize(270, 24);
    header->setLookAndFeel(look);
    if (sortColumn != 0)
        header->setSortColumnId(sortColumn, forwards);
    return header;
}
} // namespace

TEST(TableHeaderLooks, EditorLookColumnsAndSortArrow)
{
    auto& look = installEditorLook();
    for (bool forwards : {true, false})
    {
        SCOPED_TRACE(forwards ? "sorted forwards" : "sorted backwards");
        auto header = makeHeader(&look, 1, forwards);
        header->setColour(juce::TableHeaderComponent::highlightColourId, headerHighlight);
        header->setColour(juce::TableHeaderComponent::textColourId, headerText);
        const auto image = paintComponent(*header);
        EXPECT_TRUE(matchesReference(image, forwards ? "table-header-editor-forwards"
                                                     : "table-header-editor-backwards"));

        // Whatever the mouse does, the column is filled with the highlight colour.
        EXPECT_EQ(pixelAt(image, 5, 3), headerHighlight);
        // x 155 lies in column 2, which is not sorted, yet it is highlighted just like the sorted
        // column 1.
        EXPECT_EQ(pixelAt(image, 155, 3), headerHighlight);

        // The arrow sits in the 12-pixel square at the right end of the text area (x 118..130),
        // shrunk by 2: translucent black over the highlight.
        const auto arrow = headerHighlight.overlaidWith(juce::Colour(0x99000000));
        // Which row the arrow covers depends on the sort direction: row 13 when sorted forwards,
        // row 10 when sorted backwards. On failure, the pixel at row 12 is printed.
        EXPECT_TRUE(near(pixelAt(image, 124, forwards ? 13 : 10), arrow))
            << pixelAt(image, 124, 12).toString();
        // Row 4 at the arrow's x lies above the arrow and must keep the plain highlight.
        EXPECT_EQ(pixelAt(image, 124, 4), headerHighlight);

        // Text in the text colour starts at x 20.
        EXPECT_EQ(countPixels(image, [](juce::Colour c) { return near(c, headerText, 40); }, {0, 0, 20, 24}),
                  0);
        // x 20 to 120 covers the start of "Name" in column 1.
        EXPECT_GT(
            countPixels(image, [](juce::Colour c) { return near(c, headerText, 40); }, {20, 0, 100, 24}), 0);
        header->setLookAndFeel(nullptr);
    }
}

// Column 3 is 30 pixels wide, too narrow for text. Its sort arrow must not be scaled up to fill
// the column.
TEST(TableHeaderLooks, NarrowColumnHasNoTextAreaAndAnUnscaledArrow)
{
    auto& look = installEditorLook();
    auto header = makeHeader(&look, 3, false);
    header->setColour(juce::TableHeaderComponent::highlightColourId, headerHighlight);
    header->setColour(juce::TableHeaderComponent::textColourId, headerText);
    const auto image = paintComponent(*header);

    // Column 3 spans x 240..270: no text, and the arrow is at most its top-left pixel.
    const juce::Rectangle<int> column(240, 0, 30, 23);
    // The column's height of 23 leaves the header's bottom row out of the count.
    const int differing = countPixels(
        image, [](juce::Colour c) { return c != headerHighlight; }, column);
    // Any pixel that differs from the highlight must be in the column's top row, plus at most one
    // more.
    EXPECT_LE(differing,
              1 + countPixels(image, [](juce::Colour c) { return c != headerHighlight; }, {240, 0, 30, 1}));
    // The column's interior, inset by 2 on every side, must be pure highlight.
    EXPECT_EQ(countPixels(image, [](juce::Colour c) { return c != headerHighlight; }, {242, 2, 26, 20}), 0);
    // At least the column's top-left pixel is drawn in something other than the highlight.
    EXPECT_NE(pixelAt(image, 240, 0), headerHighlight);
    header->setLookAndFeel(nullptr);
}

// No header colours are set here. The browser look's fill (0xff181818) and arrow colour
// (0xffcccccc) come from the look itself.
TEST(TableHeaderLooks, BrowserLookFillsWithBackgroundAndDrawsTheArrowInTextColour)
{
    installEditorLook();
    ZarnBrowserLookAndFeel browser;
    auto header = makeHeader(&browser, 2, true);
    const auto image = paintComponent(*header);
    EXPECT_TRUE(matchesReference(image, "table-header-browser"));

    // Both the sorted column 2 (x 155) and the unsorted column 1 (x 5) get the same fill.
    EXPECT_EQ(pixelAt(image, 5, 3), juce::Colour(0xff181818));
    EXPECT_EQ(pixelAt(image, 155, 3), juce::Colour(0xff181818));
    // Column 2 spans 150..240: text area 170..220, arrow square 208..220 shrunk by 2.
    EXPECT_TRUE(near(pixelAt(image, 214, 13), juce::Colour(0xffcccccc)))
        << pixelAt(image, 214, 13).toString();
    header->setLookAndFeel(nullptr);
}

// Three plain components stand in for a knob, a fader and a button. Captions are drawn under them
// with the colour already set on the context.
TEST(Captions, DrawnUnderTheControlInTheCurrentColour)
{
    auto& look = installEditorLook();

    juce::Component panel, knob, fader, button;
    panel.setBounds(0, 0, 260, 120);
    for (auto* c : {&knob, &fader, &button})
        panel.addAndMakeVisible(c);
    knob.setBounds(20, 20, 44, 44);
    fader.setBounds(100, 10, 40, 60);
    button.setBounds(170, 30, 50, 20);

    const juce::Colour ink(0xffe0d8c0);
    const auto image = paintWith(260, 120,
                                 [&](juce::Graphics& g)
                                 {
                                     g.setColour(ink);
                                     look.drawButtonBottomText(g, knob, "CUTOFF", 0, 0);
                                     look.drawButtonBottomText(
                                         g, fader, "VERY LONG CAPTION THAT DOES NOT FIT", -53 + 60, -4);
                                     look.drawButtonBottomText(g, button, "ENV", 12, 0);
                                     g.fillRect(250, 110, 10, 10); // shows the colour the captions left set
                                 });
    EXPECT_EQ(pixelAt(image, 255, 115), ink) << "the colour is left alone";
    EXPECT_TRUE(matchesReference(image, "captions"));

    // Each text stays in its box: x - 10 + offsetX, below the control by offsetY - 8, 20 high.
    const auto inked = [](juce::Colour c) { return c.getAlpha() > 0; };
    const juce::Rectangle<int> boxes[] = {{10, 56, 64, 20}, {86, 70 - 1, 60, 20}, {160, 50 + 4, 70, 20}};
    int inside = 0;
    for (const auto& b : boxes)
    {
        const int count = countPixels(image, inked, b);
        EXPECT_GT(count, 0) << b.toString();
        inside += count;
    }
    // The extra 100 pixels are the 10 by 10 square drawn after the captions; every other inked
    // pixel must lie inside a caption box.
    EXPECT_EQ(countPixels(image, inked), inside + 100) << "ink outside the caption boxes";

    // Solid strokes of the glyphs take the current colour exactly.
    EXPECT_GT(countPixels(image, [&](juce::Colour c) { return c == ink; }), 0);
}

// Compares three looks: an editor look built fresh, the base look and the browser look. Each must
// fill popup menus with its own colour, draw no button background, and draw no text-editor
// outline.
TEST(LookOverrides, BackgroundsOutlinesAndParts)
{
    installEditorLook();
    ZarnLookAndFeel editor;
    ZarnLookAndFeelBase base;
    ZarnBrowserLookAndFeel browser;

    struct MenuCase
    {
        const char* name;
        juce::LookAndFeel* look;
        juce::Colour fill;
    };
    for (const auto& c : {MenuCase{"editor", &editor, juce::Colour(0xffc8c8c8)},
                          MenuCase{"base", &base, juce::Colour(0xff454545)},
                          MenuCase{"browser", &browser, juce::Colour(0xff181818)}})
    {
        SCOPED_TRACE(c.name);
        const auto menu =
            paintWith(50, 30, [&](juce::Graphics& g) { c.look->drawPopupMenuBackground(g, 50, 30); });
        // Every one of the 1500 pixels must equal the fill, so any border would fail.
        EXPECT_EQ(countPixels(menu, [&](juce::Colour p) { return p == c.fill; }), 50 * 30)
            << "filled, no border";

        // Text buttons get no background and text editors no outline.
        juce::TextButton button;
        button.setSize(40, 20);
        button.setLookAndFeel(c.look);
        // An empty text button draws nothing at all under these looks.
        EXPECT_EQ(countPixels(paintComponent(button), [](juce::Colour p) { return p.getAlpha() > 0; }), 0);
        button.setLookAndFeel(nullptr);

        juce::TextEditor editorComponent;
        editorComponent.setSize(40, 20);
        const auto outline =
            paintWith(40, 20,
                      [&](juce::Graphics& g)
                      {
                          dynamic_cast<juce::TextEditor::LookAndFeelMethods*>(c.look)->drawTextEditorOutline(
                              g, 40, 20, editorComponent);
                      });
        EXPECT_EQ(countPixels(outline, [](juce::Colour p) { return p.getAlpha() > 0; }), 0);
    }

    juce::MenuBarComponent bar;
    const auto barImage =
        paintWith(60, 20, [&](juce::Graphics& g) { editor.drawMenuBarBackground(g, 60, 20, false, bar); });
    // The menu bar, checked for the editor look only, is filled with the same colour as its popup
    // menus.
    EXPECT_EQ(countPixels(barImage, [](juce::Colour p) { return p == juce::Colour(0xffc8c8c8); }), 60 * 20);

    juce::Component focusOwner;
    // createCaretComponent returns a raw pointer, so the unique_ptr takes ownership. reset below
    // deletes the editor's caret before holding the browser's.
    std::unique_ptr<juce::CaretComponent> caret(editor.createCaretComponent(&focusOwner));
    EXPECT_EQ(caret->findColour(juce::CaretComponent::caretColourId), juce::Colours::white);
    caret.reset(browser.createCaretComponent(&focusOwner));
    EXPECT_EQ(caret->findColour(juce::CaretComponent::caretColourId), juce::Colour(0xffaaaaaa));

    juce::ComboBox box;
    // The label made for the combo box has no name, no text and a transparent outline.
    std::unique_ptr<juce::Label> label(editor.createComboBoxTextBox(box));
    EXPECT_TRUE(label->getName().isEmpty());
    EXPECT_TRUE(label->getText().isEmpty());
    EXPECT_EQ(label->findColour(juce::Label::outlineColourId), juce::Colours::transparentBlack);
}

TEST(LookOverrides, PopupMenuFontsAndComboBoxMenuOptions)
{
    installEditorLook();
    ZarnLookAndFeelBase base;
    ZarnBrowserLookAndFeel browser;

    const auto baseFont = base.getPopupMenuFont();
    EXPECT_EQ(baseFont.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FALSE(baseFont.isBold());
    // The height times the typeface's height-to-points factor gives the point size: 15 points for
    // the base look.
    EXPECT_NEAR(baseFont.getHeight() * baseFont.getTypefacePtr()->getHeightToPointsFactor(), 15.0f, 1e-3);

    const auto browserFont = browser.getPopupMenuFont();
    EXPECT_TRUE(browserFont.isBold());
    // The browser's menu font differs from the base's only by being bold; its height matches.
    EXPECT_NEAR(browserFont.getHeight(), baseFont.getHeight(), 1e-4);

    juce::ComboBox box;
    box.setSize(133, 22);
    box.addItem("One", 1);
    box.addItem("Seven", 7);
    box.setSelectedId(7, juce::dontSendNotification);
    juce::Label label;
    label.setSize(100, 19);
    const auto options = browser.getOptionsForComboBoxPopupMenu(box, label);
    EXPECT_EQ(options.getTargetComponent(), &box);
    EXPECT_EQ(options.getInitiallySelectedItemId(), 7);
    // Item id 0 means no item is forced into view.
    EXPECT_EQ(options.getItemThatMustBeVisible(), 0) << "no item is forced into view";
    // The minimum width equals the box's width of 133, and the standard item height below equals
    // the label's height of 19.
    EXPECT_EQ(options.getMinimumWidth(), 133);
    EXPECT_EQ(options.getMaximumNumColumns(), 1);
    EXPECT_EQ(options.getStandardItemHeight(), 19);

    juce::Component parentComponent;
    // Without a parent in the options there is none to return. Given one, the same pointer comes
    // back.
    EXPECT_EQ(browser.getParentComponentForMenuOptions(juce::PopupMenu::Options()), nullptr);
    EXPECT_EQ(browser.getParentComponentForMenuOptions(
                  juce::PopupMenu::Options().withParentComponent(&parentComponent)),
              &parentComponent);
}
