// The panel paints its artwork (background, frames, scales, captions, symbols and the shadows over
// them) from a layer drawn once. Whatever the scale, sub-pixel offset or repainted area, a paint
// must give exactly the pixels of drawing the artwork straight into the target, and a change of
// anything the artwork reads must show at the next paint.

#include "EditorShellSupport.h"

#include "look/ZarnLookAndFeel.h"
#include "support/ImageHarness.h"

using EditorShell::EditorTest;

namespace
{
// How a window would place the panel's pixels: the panel's own scale, and where the repainted
// area starts.
struct Placement
{
    float scale;
    juce::Point<float> offset; // in pixels
};

juce::Image blank(juce::Rectangle<int> pixels)
{
    return juce::Image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true,
                       juce::SoftwareImageType());
}

juce::Rectangle<int> pixelsOf(juce::Rectangle<int> area, const Placement& p)
{
    return area.toFloat()
        .transformedBy(juce::AffineTransform::scale(p.scale).translated(p.offset))
        .getSmallestIntegerContainer();
}

// `area` of the panel painted into an image of just its pixels, as a window's repaint does.
template <typename Paint> juce::Image paintArea(juce::Rectangle<int> area, const Placement& p, Paint&& paint)
{
    const auto pixels = pixelsOf(area, p);
    auto image = blank(pixels);
    juce::Graphics g(image);
    g.setOrigin(-pixels.getPosition());
    g.addTransform(juce::AffineTransform::scale(p.scale).translated(p.offset));
    g.reduceClipRegion(area);
    paint(g);
    return image;
}

// The artwork drawn straight into the target, as the panel painted before it had a layer.
juce::Image straight(ZarnScalableComponent& panel, const Placement& p)
{
    return paintArea(panel.getLocalBounds(), p,
                     [&](juce::Graphics& g)
                     {
                         panel.drawText(g);
                         g.drawImageAt(*panel.backgroundImage, 0, 0);
                     });
}

juce::Image painted(ZarnScalableComponent& panel, juce::Rectangle<int> area, const Placement& p)
{
    return paintArea(area, p, [&](juce::Graphics& g) { panel.paint(g); });
}

void expectSame(const juce::Image& actual, const juce::Image& expected, const std::string& what)
{
    const auto d = ImageHarness::compare(actual, expected, 0);
    EXPECT_TRUE(d.sameSize) << what;
    EXPECT_EQ(d.maxChannelDifference, 0)
        << what << ": " << d.pixelsOverTolerance << " pixels differ, worst at " << d.worstPixel.toString();
}

std::string describe(const Placement& p)
{
    return "scale " + std::to_string(p.scale) + " offset " + p.offset.toString().toStdString();
}
} // namespace

TEST_F(EditorTest, ArtworkFromTheLayerIsPixelForPixelTheArtworkDrawnStraightIn)
{
    open();
    auto& p = panel();
    const Placement placements[] = {
        {1.0f, {0.0f, 0.0f}}, {1.0f, {0.5f, 0.25f}}, {1.25f, {0.0f, 0.0f}}, {1.5f, {0.0f, 0.0f}},
        {2.0f, {0.0f, 0.0f}}, {0.75f, {0.0f, 0.0f}}, {1.5f, {0.3f, 0.7f}},
    };
    for (const auto& placement : placements)
    {
        const auto whole = straight(p, placement);
        expectSame(painted(p, p.getLocalBounds(), placement), whole, "whole panel, " + describe(placement));

        // Repaints of a few controls' areas, each compared with the same pixels of the whole.
        for (auto* control : std::initializer_list<juce::Component*>{&p.portamentointensity, &p.filtercutoff,
                                                                     &p.adsrdecklick, &p.arpseqshuffle})
        {
            const auto area = control->getBounds().expanded(3);
            const auto pixels = pixelsOf(area, placement);
            const auto part = painted(p, area, placement);
            // Only the pixels inside the area's clip are painted; compare where the whole is.
            const auto expected = whole.getClippedImage(pixels).createCopy();
            auto actual = blank(pixels);
            {
                juce::Graphics g(actual);
                g.drawImageAt(part, 0, 0);
            }
            expectSame(actual.getClippedImage(expected.getBounds()), expected,
                       std::string("area at ") + area.toString().toStdString() + ", " + describe(placement));
        }
    }
}

TEST_F(EditorTest, ArtworkLayerFollowsEverythingTheArtworkReads)
{
    open();
    auto& p = panel();
    const Placement atDesignSize{1.0f, {0.0f, 0.0f}};
    auto& look = *ZarnLookAndFeel::singletonHolder.get();
    const auto panelColour = look.findColour(ZarnLookAndFeel::panelColourId);

    struct Change
    {
        const char* what;
        std::function<void()> make, undo;
    };
    const Change changes[] = {
        {"a theme set on the shared look by another editor",
         [&] { look.setColour(ZarnLookAndFeel::panelColourId, juce::Colour(0xff174782)); },
         [&] { look.setColour(ZarnLookAndFeel::panelColourId, panelColour); }},
        {"a control moved",
         [&] { p.mainsyncmode.setTopLeftPosition(p.mainsyncmode.getPosition() + juce::Point<int>(300, 40)); },
         [&]
         { p.mainsyncmode.setTopLeftPosition(p.mainsyncmode.getPosition() - juce::Point<int>(300, 40)); }},
        {"the keyboard frame shown", [&] { p.keyboardVisible = !p.keyboardVisible; },
         [&] { p.keyboardVisible = !p.keyboardVisible; }},
        {"the panel resized", [&] { p.setSize(p.getWidth(), p.getHeight() + 40); },
         [&] { p.setSize(p.getWidth(), p.getHeight() - 40); }},
    };
    for (const auto& change : changes)
    {
        painted(p, p.getLocalBounds(), atDesignSize); // the layer holds the picture before the change
        change.make();
        expectSame(painted(p, p.getLocalBounds(), atDesignSize), straight(p, atDesignSize), change.what);
        change.undo();
        expectSame(painted(p, p.getLocalBounds(), atDesignSize), straight(p, atDesignSize),
                   std::string(change.what) + ", undone");
    }
}

namespace
{
juce::Image pictureOf(ZarnComponent& editor, float pixelScale)
{
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, pixelScale);
}
} // namespace

// Every layer and buffered image the editor keeps (the artwork, knobs' discs, faders' slots)
// must follow a change of theme, layout or size: the picture afterwards is that of an editor
// opened fresh with the new setting.
TEST_F(EditorTest, AfterAThemeLayoutOrSizeChangeTheEditorPaintsAsOneOpenedWithIt)
{
    struct Change
    {
        const char* what;
        juce::String setting, before, after;
        std::function<void(ZarnComponent&)> make;
    };
    const Change changes[] = {
        {"the COLOR button pressed", backgroundColourTypeProperty, "3", "4",
         [](ZarnComponent& e)
         {
             auto& colour = e.panel->colorButton;
             colour.mouseDown(ControlsTest::mouseAt(colour, {5.0f, 5.0f}));
             colour.mouseUp(ControlsTest::mouseAt(colour, {5.0f, 5.0f}));
         }},
        {"the keyboard strip hidden", keyboardVisibleProperty, "1", "0",
         [](ZarnComponent& e) { EditorShell::click(e.keyboardButton); }},
        {"the keyboard strip shown", keyboardVisibleProperty, "0", "1",
         [](ZarnComponent& e) { EditorShell::click(e.keyboardButton); }},
    };
    for (const auto& change : changes)
        for (const float pixelScale : {1.0f, 1.5f})
        {
            const auto what = std::string(change.what) + ", pixel scale " + std::to_string(pixelScale);
            startWith({{change.setting, change.before}});
            auto& changed = open();
            changed.timerCallback();
            pictureOf(changed, pixelScale); // every layer and buffered image drawn before the change
            change.make(changed);
            changed.timerCallback();
            const auto afterChange = pictureOf(changed, pixelScale);
            editor.reset();

            startWith({{change.setting, change.after}});
            auto& fresh = open();
            fresh.timerCallback();
            const auto d = ImageHarness::compare(afterChange, pictureOf(fresh, pixelScale), 0);
            EXPECT_TRUE(d.sameSize) << what;
            EXPECT_EQ(d.pixelsOverTolerance, 0) << what << ", worst at " << d.worstPixel.toString();
        }
}
