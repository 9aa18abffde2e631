/*
 * Checks the icon button built from embedded SVG text, the themed text button, the combo box face
 * and the LogoPanel about panel by painting them with paintComponent and counting pixels near
 * given colours. Icon text comes from BinaryData through embeddedText, and a fixture supplies a 24
 * by 24 undo button. Mouse events are sent directly through a juce::Component reference, and a
 * ClickRecorder listener collects the button states that result. The panel tests cover loading the
 * splash image, centring it, detaching it on a click, and the behaviour when the image is missing.
 */
#include "ControlsTestSupport.h"
#include "look/LogoPanel.h"
#include "look/ZarnButtonComponent.h"
#include "look/ZarnComboBox.h"
#include "look/ZarnIconButtonComponent.h"

#include "BinaryData.h"

using ControlsTest::mouseAt;
using ImageHarness::paintComponent;
using ImageHarness::pixelAt;

namespace
{
// getNamedResource fills size. An unknown name gives an empty string, which callers detect with
// isNotEmpty or by parsing failure.
juce::String embeddedText(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    return data != nullptr ? juce::String::fromUTF8(data, size) : juce::String();
}

// Only the on and off colours are passed in. The hover colour is derived from the on colour inside
// the button.
const juce::Colour iconOn(0xff797979), iconOff(0xffaaaaaa);

// Number of pixels of an image close to a colour.
int pixelsOf(const juce::Image& image, juce::Colour colour)
{
    // The tolerance of 1 accepts colours off by rounding, such as those produced by brighter and
    // darker.
    return ImageHarness::countPixels(image,
                                     [colour](juce::Colour c) { return ControlsTest::near(c, colour, 1); });
}

struct IconFixture : ::testing::Test
{
    std::unique_ptr<ZarnIconButtonComponent> button;
    void SetUp() override
    {
        button =
            std::make_unique<ZarnIconButtonComponent>(embeddedText("undo24px_svg"), iconOn, iconOff, true);
        button->setBounds(0, 0, 24, 24);
    }
    // A null drawable counts as hidden, so the visibility checks also hold for images that were
    // never created.
    bool showing(const std::unique_ptr<juce::Drawable>& d) const { return d != nullptr && d->isVisible(); }
};
} // namespace

// Every icon name used by the reference strips must load, parse into an off image and paint.
TEST(Icons, EveryEmbeddedIconParsesAndTakesTheButtonColour)
{
    const char* icons[] = {
        "insert_drive_file24px_svg", "save24px_svg",   "undo24px_svg",        "redo24px_svg",
        "star_filled_24dp_svg",      "search24px_svg", "file_copy_24dp__svg", "delete_24dp__svg"};
    for (const char* name : icons)
    {
        SCOPED_TRACE(name);
        const auto svg = embeddedText(name);
        // ASSERT stops this icon's iteration early when the resource is missing, before a button
        // is built from empty text.
        ASSERT_TRUE(svg.isNotEmpty());
        ZarnIconButtonComponent button(svg, iconOn, iconOff, true);
        ASSERT_NE(button.offImage, nullptr);
        button.setBounds(0, 0, 48, 48);
        const auto image = paintComponent(button);
        // Drawn in the normal colour only: no black left anywhere.
        EXPECT_GT(pixelsOf(image, iconOff), 100);
        // Beyond the expected off-colour pixels, no black is left, so every fill in the SVG was
        // replaced.
        EXPECT_EQ(pixelsOf(image, juce::Colours::black), 0);
    }
}

TEST(Icons, LogosParseAndAreDrawnInTheRedTheThemesRecolour)
{
    for (const char* name : {"zarn_svg", "quendel_svg"})
    {
        SCOPED_TRACE(name);
        const auto xml = juce::XmlDocument::parse(embeddedText(name));
        ASSERT_NE(xml, nullptr);
        auto logo = juce::Drawable::createFromSVG(*xml);
        ASSERT_NE(logo, nullptr);
        // The first replaceColour returns true because the logo contains the red. The second
        // returns false because that red has already been replaced everywhere.
        EXPECT_TRUE(logo->replaceColour(juce::Colour(0xffed1f24), juce::Colour(0xaa000000)));
        EXPECT_FALSE(logo->replaceColour(juce::Colour(0xffed1f24), juce::Colour(0xaa000000)));
    }
}

TEST(Icons, TextThatIsNoSvgDocumentGivesAnEmptyButtonThatStillWorks)
{
    // Empty text, non-XML text, and XML whose root is not svg must all give a button with no off
    // image.
    for (const char* text :
         {"", "not xml at all", "<html><body/></html>", "<?xml version=\"1.0\"?><notsvg/>"})
    {
        SCOPED_TRACE(text);
        ZarnIconButtonComponent button(juce::String(text), iconOn, iconOff, true);
        EXPECT_EQ(button.offImage, nullptr);
        button.setBounds(0, 0, 24, 24);
        // replaceColour and updateVisibility must cope with the missing images.
        button.replaceColour(juce::Colour(0xff333232));
        button.updateVisibility();
        ControlsTest::ClickRecorder recorder;
        button.addListener(&recorder);
        juce::Component& asComponent = button;
        asComponent.mouseEnter(mouseAt(button, {3.0f, 3.0f}));
        asComponent.mouseDown(mouseAt(button, {3.0f, 3.0f}));
        asComponent.mouseUp(mouseAt(button, {3.0f, 3.0f}));
        // The press and release still reach listeners as two recorded states, true then false.
        EXPECT_EQ(recorder.states, (std::vector<bool>{true, false}));
        // An empty alpha bounds means nothing at all was painted.
        EXPECT_TRUE(ImageHarness::alphaBounds(paintComponent(button)).isEmpty());
        button.removeListener(&recorder);
    }
}

TEST_F(IconFixture, ColoursOfTheThreeVariantsAndReplaceColour)
{
    EXPECT_EQ(button->offColour, iconOff);
    EXPECT_EQ(button->onColour, iconOn);
    EXPECT_EQ(button->hoverColour, iconOn.brighter(0.4f));
    // 0.71428573 is 1 / 1.4, the factor juce::Colour::brighter(0.4f) applies to the distance from
    // 255.
    EXPECT_EQ(button->hoverColour, juce::Colour(0xff9f9f9f)); // 255 - 0.71428573 * (255 - 0x79)

    // The colour already shown as normal changes nothing, even though on and hover do not derive
    // from it yet.
    button->replaceColour(iconOff);
    EXPECT_EQ(button->onColour, iconOn);

    const juce::Colour theme(0xff333232);
    // The on colour becomes offColour.darker(0.4f): 0x33 times 1 / 1.4 gives 36.4, truncated to
    // 0x24, and 0x32 gives 35.7, truncated to 0x23.
    button->replaceColour(theme);
    EXPECT_EQ(button->offColour, theme);
    EXPECT_EQ(button->onColour, juce::Colour(0xff242323)); // x 0.71428573, truncated
    EXPECT_EQ(button->hoverColour, theme.brighter(0.4f));

    EXPECT_GT(pixelsOf(paintComponent(*button), theme), 20);
    // Toggled on, the on image replaces the off one, so the theme colour disappears from the
    // painted result.
    button->setToggleState(true, juce::dontSendNotification);
    const auto onImage = paintComponent(*button);
    EXPECT_GT(pixelsOf(onImage, juce::Colour(0xff242323)), 20);
    EXPECT_EQ(pixelsOf(onImage, theme), 0);

    // A second theme change replaces exactly the colours painted before.
    button->replaceColour(juce::Colour(0xffb9b8b8));
    EXPECT_GT(pixelsOf(paintComponent(*button), juce::Colour(0xffb9b8b8).darker(0.4f)), 20);
}

// Walks through hover, press, release, toggle and disable, checking which of the three images is
// shown after each event.
TEST_F(IconFixture, VisibilityFollowsHoverToggleAndEnablement)
{
    juce::Component& c = *button;
    EXPECT_TRUE(showing(button->offImage));
    EXPECT_FALSE(showing(button->hoverImage));

    // Entering shows the hover image on top of the off image; both stay visible.
    c.mouseEnter(mouseAt(c, {3.0f, 3.0f}));
    EXPECT_TRUE(button->mouseOver);
    EXPECT_TRUE(showing(button->offImage));
    EXPECT_TRUE(showing(button->hoverImage));
    EXPECT_FALSE(showing(button->onImage));

    c.mouseDown(mouseAt(c, {3.0f, 3.0f})); // press: hover cleared, on shown
    EXPECT_FALSE(button->mouseOver);
    EXPECT_TRUE(showing(button->onImage));
    EXPECT_FALSE(showing(button->offImage));
    EXPECT_FALSE(showing(button->hoverImage));

    c.mouseUp(mouseAt(c, {3.0f, 3.0f}));
    EXPECT_TRUE(showing(button->offImage));
    EXPECT_FALSE(showing(button->hoverImage)); // until the pointer enters again

    // On: only the on image, also while hovered.
    button->setToggleState(true, juce::dontSendNotification);
    // Entering while toggled on still does not bring up the hover image.
    c.mouseEnter(mouseAt(c, {3.0f, 3.0f}));
    EXPECT_TRUE(showing(button->onImage));
    EXPECT_FALSE(showing(button->hoverImage));
    EXPECT_FALSE(showing(button->offImage));

    // Disabled: never the hover image.
    button->setToggleState(false, juce::dontSendNotification);
    // Toggle state is reset first, so the disabled case shows the off image.
    button->setEnabled(false);
    c.mouseEnter(mouseAt(c, {3.0f, 3.0f}));
    EXPECT_FALSE(showing(button->hoverImage));
    EXPECT_TRUE(showing(button->offImage));
}

TEST_F(IconFixture, BackgroundOnlyWhenOpaqueAndResizeKeepsTransformsAtZeroSize)
{
    // Transparent background at first: the corners stay empty.
    EXPECT_EQ(pixelAt(paintComponent(*button), 0, 0).getAlpha(), 0);
    // Once a background colour is set, the corner is filled with exactly that colour.
    button->setBackgroundColour(juce::Colour(0xff202020));
    EXPECT_EQ(pixelAt(paintComponent(*button), 0, 0), juce::Colour(0xff202020));

    // The icon is fitted centred: a wide button keeps it square in the middle.
    button->setBounds(0, 0, 48, 24);
    const auto fitted = button->offImage->getTransform();
    const auto iconArea = button->offImage->getDrawableBounds().transformedBy(fitted);
    EXPECT_NEAR(iconArea.getCentreX(), 24.0f, 0.01f);
    EXPECT_NEAR(iconArea.getHeight(), 24.0f, 0.01f);

    // A zero-width resize leaves the previous transform in place instead of fitting into an empty
    // area.
    button->setBounds(0, 0, 0, 24);
    EXPECT_TRUE(button->offImage->getTransform() == fitted);
}

TEST(TextButton, ColoursFollowTheThemeAndTheToggleState)
{
    // installTheme receives these colours, and the button's fills are derived from them.
    const juce::Colour panel(0xff919090), foreground(0xff333232);
    ControlsTest::installTheme(panel, foreground);
    ZarnButtonComponent button;
    button.initialize("POLY", 0, false);
    button.setBounds(0, 0, 60, 24);

    // Off fill is 75% of the way from foreground to panel; on fill moves that 60% back toward
    // foreground.
    const auto offFill = foreground.interpolatedWith(panel, 0.75f);
    const auto onFill = offFill.interpolatedWith(foreground, 0.6f);
    const auto off = paintComponent(button);
    EXPECT_EQ(pixelAt(off, 30, 2), offFill);
    EXPECT_GT(pixelsOf(off, foreground), 10); // the caption
    // The panel colour never appears when off. When on, panel-coloured pixels appear, so the
    // caption changes colour with the state.
    EXPECT_EQ(pixelsOf(off, panel), 0);

    button.setToggleState(true, juce::dontSendNotification);
    const auto on = paintComponent(button);
    EXPECT_EQ(pixelAt(on, 30, 2), onFill);
    EXPECT_GT(pixelsOf(on, panel), 10);
    EXPECT_EQ(pixelAt(on, 0, 0).getAlpha() < 255, true); // rounded corner
}

TEST(ComboBoxFace, EmptySelectionShowsFaceAndArrowWithoutText)
{
    const juce::Colour panel(0xff919090), foreground(0xff333232);
    ControlsTest::installTheme(panel, foreground);
    ZarnComboBox box;
    box.setBounds(0, 0, 80, 24);
    // textColourId and the outline are made transparent, yet the selected text below still shows
    // in the foreground colour.
    box.setColour(juce::ComboBox::textColourId, juce::Colour(0x00000000));
    box.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
    box.addItem("Up", 1);
    box.addItem("Down", 2);

    // The face is the panel colour 25% of the way toward foreground.
    const auto face = panel.interpolatedWith(foreground, 0.25f);
    const auto empty = paintComponent(box);
    EXPECT_EQ(pixelAt(empty, 40, 2), face);
    // Every foreground pixel of the empty box lies in the arrow area (66, 6, 12, 12), so no text
    // is drawn without a selection.
    EXPECT_EQ(pixelsOf(empty, foreground),
              ImageHarness::countPixels(empty,
                                        [&](juce::Colour c) { return ControlsTest::near(c, foreground, 1); },
                                        {66, 6, 12, 12})); // the arrow and nothing else
    EXPECT_TRUE(ControlsTest::near(pixelAt(empty, 72, 10), foreground, 1));

    // After selecting "Down", foreground pixels appear in the text area left of the arrow.
    box.setSelectedId(2, juce::dontSendNotification);
    const auto selected = paintComponent(box);
    EXPECT_GT(ImageHarness::countPixels(selected,
                                        [&](juce::Colour c) { return ControlsTest::near(c, foreground, 1); },
                                        {4, 0, 62, 24}),
              10);
}

TEST(AboutPanel, EmbeddedSplashIsCentredOnThePanelAndAClickDetachesIt)
{
    const auto splash = LogoPanel::loadSplashImage();
    ASSERT_TRUE(splash.isValid());
    EXPECT_EQ(splash.getBounds(), juce::Rectangle<int>(0, 0, 460, 445));
    EXPECT_TRUE(splash == LogoPanel::loadSplashImage()); // decoded once, through the cache

    juce::Component panel, other;
    panel.setBounds(0, 0, 1192, 556);
    panel.addAndMakeVisible(other);
    LogoPanel about;
    about.setUp(splash, &panel);
    // 1192 minus 460 is 732, halved to 366. 556 minus 445 is 111, halved to 55.5, which is
    // expected here as 56.
    EXPECT_EQ(about.getBounds(), juce::Rectangle<int>(366, 56, 460, 445));

    // Two rounds check that the panel can be shown again after a click has detached it.
    for (int round = 0; round < 2; ++round)
    {
        // addAndMakeVisible puts the panel on top as the last child, which the next line checks.
        panel.addAndMakeVisible(about); // what the about button does
        EXPECT_EQ(panel.getChildComponent(panel.getNumChildComponents() - 1), &about);
        about.mouseDown(mouseAt(about, {200.0f, 300.0f}));
        EXPECT_EQ(about.getParentComponent(), nullptr);
        // Detaching removes only the about panel and leaves the other child at index 0.
        EXPECT_EQ(panel.getIndexOfChildComponent(&other), 0);
    }

    const auto painted = paintComponent(about);
    // The painted panel matches the splash exactly.
    EXPECT_EQ(ImageHarness::compare(painted, splash, 0).pixelsOverTolerance, 0);
}

TEST(AboutPanel, MissingImageGivesAnEmptyPanelThatDrawsNothing)
{
    juce::Component panel;
    LogoPanel about;
    about.setUp(juce::Image(), &panel);
    // The expected position is the point (596, 278), half of 1192 by 556, even though this panel
    // was never given a size.
    EXPECT_EQ(about.getBounds(), juce::Rectangle<int>(596, 278, 0, 0));
    // paint is called directly, since a 0 by 0 component has nothing for paintComponent to render.
    const auto image = ImageHarness::paintWith(10, 10, [&](juce::Graphics& g) { about.paint(g); });
    EXPECT_TRUE(ImageHarness::alphaBounds(image).isEmpty());

    // A click while detached, or without a panel, is harmless.
    about.mouseDown(mouseAt(about, {0.0f, 0.0f}));
    LogoPanel orphan;
    orphan.mouseDown(mouseAt(orphan, {0.0f, 0.0f}));
}
