#include "EditorShellSupport.h"

#include "support/ImageHarness.h"

using EditorShell::EditorTest;

namespace
{
// Darkness added by the cached image at a point: its alpha there (the image holds only black
// shadows, the faint black edge gradient and the light noise specks).
int alphaAt(const juce::Image& image, int x, int y)
{
    return ImageHarness::pixelAt(image, x, y).getAlpha();
}
} // namespace

TEST_F(EditorTest, BackgroundImageHasThePanelsDesignSize)
{
    struct Case
    {
        const char* name;
        const char* keyboardVisible;
        const char* scale;
        int height;
    };
    for (const auto& c : {Case{"strip hidden", "0", "1", 556}, Case{"strip shown", "1", "1", 722},
                          Case{"twice the size", "0", "2", 556}})
    {
        SCOPED_TRACE(c.name);
        startWith({{keyboardVisibleProperty, c.keyboardVisible}, {"scale", c.scale}});
        open();
        ASSERT_NE(panel().backgroundImage, nullptr);
        EXPECT_EQ(panel().backgroundImage->getWidth(), 1192);
        EXPECT_EQ(panel().backgroundImage->getHeight(), c.height);
        EXPECT_EQ(panel().backgroundImage->getFormat(), juce::Image::ARGB);
    }

    // Toggling the strip rebuilds it at the new height.
    EditorShell::click(editor->keyboardButton);
    EXPECT_EQ(panel().backgroundImage->getHeight(), 722);
    EditorShell::click(editor->keyboardButton);
    EXPECT_EQ(panel().backgroundImage->getHeight(), 556);
}

TEST_F(EditorTest, BackgroundImageHoldsShadowsEdgeShadingAndNoise)
{
    open();
    const auto& image = *panel().backgroundImage;
    // Knob shadow: offset down and right, strongest just inside the knob's lower right quarter.
    const auto knob = panel().volume.getBounds();
    EXPECT_GT(alphaAt(image, knob.getCentreX() + 8, knob.getCentreY() + 8), 40);
    // Fader shadow: faint, over the slot.
    const auto fader = panel().filtercutoff.getBounds();
    EXPECT_GT(alphaAt(image, fader.getX() + 12, fader.getCentreY()), alphaAt(image, fader.getX() + 12, 300));
    // The edges darken slightly, the middle not at all (apart from the noise).
    EXPECT_NEAR(alphaAt(image, 1170, 1), 0x11, 3);
    // Noise: sparse light specks everywhere, never stronger than the tile's own alpha.
    const juce::Rectangle<int> quiet(1040, 330, 120, 120); // no control, no shadow
    const int specks = ImageHarness::countPixels(
        image, [](juce::Colour c) { return c.getAlpha() > 0 && c.getBrightness() > 0.5f; }, quiet);
    EXPECT_GT(specks, 120 * 120 / 10);
    EXPECT_EQ(ImageHarness::countPixels(
                  image, [](juce::Colour c) { return c.getAlpha() > 40; }, quiet),
              0);
}

TEST_F(EditorTest, ThemeChangeKeepsTheBackgroundImageBitForBit)
{
    open();
    const auto* before = panel().backgroundImage.get();
    const auto copy = before->createCopy();
    EditorShell::click(panel().colorButton);
    EditorShell::click(panel().colorButton);
    ASSERT_EQ(panel().colourTheme, 2);
    EXPECT_EQ(panel().backgroundImage.get(), before) << "not rebuilt";
    const auto difference = ImageHarness::compare(*panel().backgroundImage, copy, 0);
    EXPECT_TRUE(difference.sameSize);
    EXPECT_EQ(difference.maxChannelDifference, 0);
}

TEST_F(EditorTest, PanelPaintsItsBackgroundUnderTheCachedImage)
{
    open();
    auto& p = panel();
    const auto image = ImageHarness::paintComponent(p);
    ASSERT_EQ(image.getHeight(), 556);
    // Opaque everywhere.
    EXPECT_EQ(ImageHarness::countPixels(image, [](juce::Colour c) { return c.getAlpha() != 0xff; }), 0);
    // Past the end of the diagonal gradient, right of every frame and control: the panel colour
    // darkened (0xff919090 / 1.1), give or take a noise speck.
    const auto edge = ImageHarness::pixelAt(image, 1180, 300);
    EXPECT_TRUE(ControlsTest::near(edge, juce::Colour(0xff838282), 6)) << edge.toDisplayString(true);

    // The display shows the program name after its first tick.
    p.parameterDisplay.timerCallback();
    EXPECT_EQ(p.parameterDisplay.shownProgramName, core->getProgramNameInternal());
}

TEST_F(EditorTest, WholePanelInTheGreyTheme)
{
    open();
    panel().parameterDisplay.timerCallback(); // the program name, as 100 ms after opening
    const auto image = ImageHarness::paintComponent(panel());
    EXPECT_TRUE(ImageHarness::matchesReference(image, "editor-panel-theme0", 8, 40));
}
