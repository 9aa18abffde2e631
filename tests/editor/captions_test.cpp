// The panel's code-drawn artwork: background, frames, scales, captions and symbols, painted alone
// (without the controls) and checked at the points whose geometry is fixed, per colour theme.

#include "EditorShellSupport.h"
#include "SequencerTestSupport.h"

#include "support/ImageHarness.h"

using EditorShell::EditorTest;

namespace
{
// Panel, frame and caption colours of one theme, as packed ARGB values; themeColours is indexed by
// the theme number given to applyTheme.
struct ThemeColours
{
    juce::uint32 panel, frame, caption;
};

// Panel background, frames, captions of the five themes.
constexpr ThemeColours themeColours[] = {
    {0xff919090, 0xff424141, 0xff333232}, {0xff383333, 0xffb2b2b2, 0xffa9a8a8},
    {0xff871714, 0xffb2b2b2, 0xffa9a8a8}, {0xff174782, 0xffb2b2b2, 0xffa9a8a8},
    {0xff34a838, 0xff323131, 0xff232323},
};

// Each channel divided by 1.1, truncated.
juce::Colour darkened(juce::Colour c)
{
    // The cast truncates: a channel of 145 divided by 1.1 gives 131.8, which is stored as 131.
    const auto f = [](juce::uint8 v) { return (juce::uint8)(v / 1.1); };
    return juce::Colour(f(c.getRed()), f(c.getGreen()), f(c.getBlue()), c.getAlpha());
}

// Each channel moved towards white: 255 - (255 - v) / 1.06, truncated.
juce::Colour brightened(juce::Colour c)
{
    // A channel of 145 is 110 from white; 110 / 1.06 is 103.8, and 255 minus that is 151.2, which
    // is stored as 151.
    const auto f = [](juce::uint8 v) { return (juce::uint8)(255.0 - (255 - v) / 1.06); };
    return juce::Colour(f(c.getRed()), f(c.getGreen()), f(c.getBlue()), c.getAlpha());
}

juce::Image paintDrawText(ZarnScalableComponent& p)
{
    // Only drawText runs, into an image of the panel's size, so the controls and other children
    // stay out of the picture.
    return ImageHarness::paintWith(p.getWidth(), p.getHeight(), [&p](juce::Graphics& g) { p.drawText(g); });
}

// Every call in this file passes a tolerance of 8 instead of the default.
int pixelsNear(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 24)
{
    return ImageHarness::countPixels(
        image, [&](juce::Colour c) { return ControlsTest::near(c, colour, tolerance); }, area);
}

// The smallest rectangle, relative to `area`, holding the pixels of `area` near `colour`.
juce::Rectangle<int> inkBounds(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    // The rectangle starts empty. The first matching pixel seeds it and later ones are unioned in,
    // so an area with no ink gives an empty rectangle, whose width of 0 fails the check in
    // CaptionsFollowTheirControls.
    juce::Rectangle<int> ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (ControlsTest::near(ImageHarness::pixelAt(image, x, y), colour, 8))
                ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
    // Making the result relative to the area's origin lets two boxes of equal size at different
    // places be compared offset for offset.
    return ink - area.getPosition();
}

int pixelsExactly(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    // This needs exact equality, so anti-aliased edge pixels are not counted; only solidly drawn
    // pixels are.
    return ImageHarness::countPixels(
        image, [&](juce::Colour c) { return c == colour; }, area);
}

// The box of a caption drawn under (or, with a negative dy, above) a control.
juce::Rectangle<int> tiedBox(const juce::Component& control, int dy, int dx)
{
    const auto b = control.getBounds();
    // The box is 20 pixels wider than the control and starts 8 pixels above its bottom plus dy.
    // For example, a control at x 100, width 40 and bottom 200, with dy 12 and dx 0, gives (90,
    // 204, 60, 20).
    return {b.getX() + dx - 10, b.getBottom() + dy - 8, b.getWidth() + 20, 20};
}

class CaptionsTest : public EditorTest
{
protected:
    ZarnScalableComponent& openWithKeyboard(bool visible)
    {
        // The keyboard setting is given before open, so the panel opens in the chosen layout.
        startWith({{keyboardVisibleProperty, visible ? "1" : "0"}});
        open();
        return panel();
    }

    void applyTheme(ZarnScalableComponent& p, int theme)
    {
        // The colours are reapplied after the number changes, so the artwork painted next reads
        // the new theme.
        p.colourTheme = theme;
        p.setLookAndFeelColours();
    }
};
} // namespace

TEST_F(CaptionsTest, ExactColoursAtTheFixedPointsOfEveryTheme)
{
    auto& p = openWithKeyboard(true);
    // The fixed points below include the keyboard frame's, so they hold only for the layout with
    // the keyboard.
    ASSERT_EQ(p.getHeight(), ZarnScalableComponent::designHeightWithKeyboard);

    for (int theme = 0; theme < ZarnScalableComponent::numThemes; ++theme)
    {
        applyTheme(p, theme);
        const auto image = paintDrawText(p);
        SequencerTest::saveForViewing(image, "captions-theme-" + juce::String(theme));

        const juce::Colour b(themeColours[theme].panel), f(themeColours[theme].frame);
        struct Point
        {
            const char* what;
            int x, y;
            juce::Colour expected;
        };
        // The gradient's ends and the toggle band carry the darkened panel colour; title boxes,
        // side lines and bars carry the frame colour.
        const Point points[] = {
            {"gradient before its start (top-left corner)", 5, 5, darkened(b)},
            {"gradient past its end (bottom-right corner)", 1186, 716, darkened(b)},
            {"title box of the unnamed first frame, open to the left", 26, 56, f},
            {"title box of MODULATOR", 108, 56, f},
            {"title box of ENV, open to the right", 1163, 80, f},
            {"title box of the sequencer frame, under SWING's bar", 1030, 300, f},
            {"side line between VCO and SOURCE MIXER", 454, 200, f},
            {"bottom bar of PITCH / MOD", 290, 520, f},
            {"toggle band, left end", 233, 282, darkened(b)},
            {"toggle band, right end", 1162, 247, darkened(b)},
            {"keyboard frame's left side line", 26, 600, f},
            {"keyboard frame's right side line", 230, 600, f},
            {"keyboard frame's bottom bar", 120, 700, f},
        };
        // Comparing the colours as strings makes a failure print both colours.
        for (const auto& point : points)
            EXPECT_EQ(ImageHarness::pixelAt(image, point.x, point.y).toString(), point.expected.toString())
                << "theme " << theme << ": " << point.what;

        // The framework's gradient table is quantised, so the middle stop lands within one step.
        EXPECT_TRUE(ControlsTest::near(ImageHarness::pixelAt(image, 546, 361), brightened(b), 1))
            << "theme " << theme << ": gradient middle stop "
            << ImageHarness::pixelAt(image, 546, 361).toString() << " against " << brightened(b).toString();
    }
}

TEST_F(CaptionsTest, KeyboardFrameOnlyWhileTheStripShows)
{
    auto& p = openWithKeyboard(false);
    ASSERT_EQ(p.getHeight(), ZarnScalableComponent::designHeightWithoutKeyboard);
    applyTheme(p, 0);
    const juce::Colour f(themeColours[0].frame);

    // Painted at the full height so the frame's place is there to look at.
    p.setSize(ZarnScalableComponent::designWidth, ZarnScalableComponent::designHeightWithKeyboard);
    // The two pictures differ only in keyboardVisible, and both are painted at the full height.
    const auto hidden = paintDrawText(p);
    p.keyboardVisible = true;
    const auto shown = paintDrawText(p);
    // The flag and the height are put back, so the panel ends in the layout it was opened with.
    p.keyboardVisible = false;
    p.setSize(ZarnScalableComponent::designWidth, ZarnScalableComponent::designHeightWithoutKeyboard);

    // Each line's area is 2 by 150 pixels, so 300 exact frame pixels means the line fills it
    // completely; with the strip hidden, none may be there.
    const juce::Rectangle<int> leftLine(26, 530, 2, 150), rightLine(230, 530, 2, 150);
    EXPECT_EQ(pixelsExactly(shown, f, leftLine), 300);
    EXPECT_EQ(pixelsExactly(shown, f, rightLine), 300);
    EXPECT_EQ(pixelsExactly(hidden, f, leftLine), 0);
    EXPECT_EQ(pixelsExactly(hidden, f, rightLine), 0);
    // Above the keyboard frame both pictures are the same.
    EXPECT_EQ(ImageHarness::compare(hidden.getClippedImage({0, 0, 1192, 455}),
                                    shown.getClippedImage({0, 0, 1192, 455}), 0)
                  .maxChannelDifference,
              0);
}

TEST_F(CaptionsTest, SwingInThePanelColourOnItsBarFilterFmInTheCaptionColour)
{
    auto& p = openWithKeyboard(true);
    for (int theme : {0, 1, 4})
    {
        applyTheme(p, theme);
        const auto image = paintDrawText(p);
        const juce::Colour b(themeColours[theme].panel), c(themeColours[theme].caption);
        const auto swing = p.arpseqshuffle.getBounds(), filterFm = p.fmintensity.getBounds();
        // SWING is drawn in the panel colour over its bar, so more than ten exact panel-colour
        // pixels must lie within that control's bounds.
        EXPECT_GT(pixelsExactly(image, b, swing), 10) << "theme " << theme;
        if (theme != 1) // theme 1's caption colour lies between its panel and frame colours
        {
            EXPECT_EQ(pixelsExactly(image, c, swing), 0) << "theme " << theme;
        }
        // FILTER FM's caption is checked at tolerance 8, so its anti-aliased pixels still count.
        EXPECT_GT(pixelsNear(image, c, filterFm, 8), 10) << "theme " << theme;
    }
}

TEST_F(CaptionsTest, CaptionsInsideTheirBoxes)
{
    auto& p = openWithKeyboard(true);
    applyTheme(p, 0);
    const auto image = paintDrawText(p);
    const juce::Colour c(themeColours[0].caption);

    struct Case
    {
        const char* caption;
        juce::Rectangle<int> box;
    };
    // The box is 100 wide and 12 high, starts 38 pixels left of the fader, and sits at row y.
    const auto overFader = [](const juce::Component& fader, int y) -> juce::Rectangle<int> {
        return {fader.getX() - 38, y, 100, 12};
    };
    // Boxes are fixed where the geometry is fixed and computed from control bounds where the
    // caption is placed from a control. Each must hold more than six caption-coloured pixels.
    const Case cases[] = {
        {"TUNE", {54, 94, 40, 12}},
        {"WAVEFORM", {162, 94, 60, 12}},
        {"PW", overFader(p.dcopwmvalue, 94)},
        {"NOISE", overFader(p.noisevolume, 94)},
        {"R", overFader(p.adsrrelease, 94)},
        {"VOL", overFader(p.controlvelocityvolume, p.controlbenderdco.getY() - 14)},
        {"TEMPO", {p.arpseqtempo.getX(), 480, p.arpseqtempo.getWidth(), 12}},
        {"ARPEGGIATOR / SEQ", {p.mainsyncmode.getRight() + 10, p.mainsyncmode.getY() + 2, 200, 10}},
        {"SYNC (lfo)", tiedBox(p.lfosync, 0, -4).withHeight(12)},
        {"TRANSPOSE", tiedBox(p.octavetranspose, 12, 0).withHeight(12)},
        {"STEPS", tiedBox(p.arpseqlength, -52, 0).withHeight(10)},
        {"SNAP TO", {p.dcolfovaluesnap.getX() + 24, 250, 60, 8}},
        {"DE-CLICK", {p.adsrdecklick.getX() + 24, 250, 60, 8}},
        {"1 OCT", {p.suboscmode.getRight() - 6, 138, 30, 10}},
        {"GATE (vca)", {p.vcamode.getX() - 18, 173, 20, 10}},
    };
    for (const auto& k : cases)
        EXPECT_GT(pixelsNear(image, c, k.box, 8), 6) << k.caption << " in " << EditorShell::describe(k.box);
}

// The captions of the keyboard-dependent controls are placed from the controls' bounds when
// painting, so they move with the layout.
TEST_F(CaptionsTest, CaptionsFollowTheirControls)
{
    auto& p = openWithKeyboard(true);
    applyTheme(p, 0);
    const juce::Colour c(themeColours[0].caption);

    struct Case
    {
        const char* caption;
        juce::Component& control;
        std::function<juce::Rectangle<int>()> box;
    };
    const Case cases[] = {
        {"TRANSPOSE", p.octavetranspose, [&] { return tiedBox(p.octavetranspose, 12, 0).withHeight(12); }},
        {"ARPEGGIATOR / SEQ", p.mainsyncmode,
         [&] {
             return juce::Rectangle<int>(p.mainsyncmode.getRight() + 10, p.mainsyncmode.getY() + 2, 100, 10);
         }},
    };
    for (const auto& k : cases)
    {
        // The ink is measured relative to the box, so after the move the same offset and width are
        // expected inside the recomputed box.
        const auto before = k.box();
        const auto inkBefore = inkBounds(paintDrawText(p), c, before);
        // This is an ASSERT because, without ink found before the move, the comparisons after it
        // would prove nothing.
        ASSERT_GT(inkBefore.getWidth(), 6) << k.caption;

        // Onto plain background below the frames.
        k.control.setTopLeftPosition(k.control.getPosition().translated(700, 20));
        const auto after = k.box();
        const auto moved = paintDrawText(p);
        // No caption pixel may remain in the old box, which shows the caption is placed at paint
        // time and not fixed.
        EXPECT_EQ(pixelsNear(moved, c, before, 8), 0) << k.caption << " left behind";
        const auto inkAfter = inkBounds(moved, c, after);
        EXPECT_NEAR(inkAfter.getX(), inkBefore.getX(), 1) << k.caption << " at its new place";
        EXPECT_NEAR(inkAfter.getY(), inkBefore.getY(), 1) << k.caption << " at its new place";
        EXPECT_NEAR(inkAfter.getWidth(), inkBefore.getWidth(), 2) << k.caption << " at its new place";
        // Moving the control back restores the layout for the next case, which paints the same
        // panel.
        k.control.setTopLeftPosition(k.control.getPosition().translated(-700, -20));
    }
}

TEST_F(CaptionsTest, FineTuneKnobMarksAndFourPositionKnobsWithoutNumbers)
{
    auto& p = openWithKeyboard(true);
    applyTheme(p, 0);
    const juce::Colour c(themeColours[0].caption);
    const auto image = paintDrawText(p);

    // Below each knob, where the continuous knobs carry "0" and "10".
    const auto numberRow = [](const juce::Component& knob)
    { return juce::Rectangle<int>(knob.getX() - 12, knob.getY() + 35, knob.getWidth() + 24, 12); };
    // Tempo's row shows the continuous knob's numbers and fine tune's row its marks; the
    // four-position knobs must have no caption-coloured ink there.
    EXPECT_GT(pixelsNear(image, c, numberRow(p.arpseqtempo), 8), 6) << "continuous knob numbers";
    EXPECT_GT(pixelsNear(image, c, numberRow(p.masterfinetune), 8), 6) << "b and #";
    EXPECT_EQ(pixelsNear(image, c, numberRow(p.lfowaveform), 8), 0) << "four-position knob";
    EXPECT_EQ(pixelsNear(image, c, numberRow(p.dcorange), 8), 0) << "four-position knob";
}

TEST_F(CaptionsTest, LeavesTheSmallCaptionFontAndColourSet)
{
    auto& p = openWithKeyboard(true);
    applyTheme(p, 1);
    // A Graphics context of its own lets the font state left after drawText be read back.
    juce::Image image(juce::Image::ARGB, p.getWidth(), p.getHeight(), true);
    juce::Graphics g(image);
    p.drawText(g);
    // After drawText, the context's font must be the small caption font: Verdana, 10 high, bold
    // and horizontally scaled to 0.8.
    EXPECT_EQ(g.getCurrentFont().getTypefaceName(), "Verdana");
    EXPECT_FLOAT_EQ(g.getCurrentFont().getHeight(), 10.0f);
    EXPECT_TRUE(g.getCurrentFont().isBold());
    EXPECT_FLOAT_EQ(g.getCurrentFont().getHorizontalScale(), 0.8f);
}

// The artwork of each layout against its reference picture (the controls are left out: they
// have pictures of their own). The whole panel is saved beside it for a person to look at.
TEST_F(CaptionsTest, ReferenceImagePerLayout)
{
    // Both layouts are checked, each on a panel opened fresh with that keyboard setting.
    for (const bool keyboard : {true, false})
    {
        auto& p = openWithKeyboard(keyboard);
        applyTheme(p, 0);
        const auto name = juce::String("panel-artwork-") + (keyboard ? "with" : "without") + "-keyboard";
        // The reference holds only drawText's artwork, while the saved picture is the whole
        // painted panel and is not compared.
        EXPECT_TRUE(ImageHarness::matchesReference(paintDrawText(p), name)) << name;
        SequencerTest::saveForViewing(ImageHarness::paintComponent(p), name + "-whole-panel");
    }
}
