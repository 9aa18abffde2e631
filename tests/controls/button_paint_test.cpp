#include "ControlsTestSupport.h"
#include "look/ZarnButtonComponent.h"

// The caption button as a window repaints it (within its parent, from the image it keeps of its
// look) must show the pixels of the button drawn straight onto the panel, also after its state,
// the theme colours or its caption changed between two repaints. Its anti-aliased edges, blended
// once into the image and once onto the panel, may round one level apart.
namespace
{
struct Panel : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(ControlsTest::panelColour); }
};

juce::Image render(float scale, const std::function<void(juce::Graphics&)>& draw)
{
    return ImageHarness::paintWith((int)(90 * scale), (int)(40 * scale),
                                   [&](juce::Graphics& g)
                                   {
                                       g.addTransform(juce::AffineTransform::scale(scale));
                                       draw(g);
                                   });
}
} // namespace

TEST(CaptionButtonPaint, RepaintedWithinItsPanelShowsWhatItDrawsAfterEachChange)
{
    struct Step
    {
        const char* what;
        std::function<void(ZarnButtonComponent&)> change;
    };
    const Step steps[] = {
        {"first paint", [](ZarnButtonComponent&) {}},
        {"switched on", [](ZarnButtonComponent& b) { b.setToggleState(true, juce::dontSendNotification); }},
        {"theme colours changed", [](ZarnButtonComponent&)
         { ControlsTest::installTheme(juce::Colour(0xff2b3a4a), juce::Colour(0xffe0e0d0)); }},
        {"caption changed", [](ZarnButtonComponent& b) { b.caption = "SHOW KEYB"; }},
        {"switched off", [](ZarnButtonComponent& b) { b.setToggleState(false, juce::dontSendNotification); }},
    };

    for (const float scale : {1.0f, 2.0f})
    {
        ControlsTest::installTheme();
        Panel panel;
        panel.setSize(90, 40);
        ZarnButtonComponent button;
        button.initialize("HIDE KEYB", 0);
        button.setBounds(10, 8, 70, 24);
        panel.addAndMakeVisible(button);

        for (const auto& step : steps)
        {
            SCOPED_TRACE(std::string(step.what) + " at scale " + std::to_string(scale));
            step.change(button);
            const auto drawn = render(scale,
                                      [&](juce::Graphics& g)
                                      {
                                          panel.paint(g);
                                          g.setOrigin(button.getPosition());
                                          button.paintEntireComponent(g, true);
                                      });
            const auto repainted =
                render(scale, [&](juce::Graphics& g) { panel.paintEntireComponent(g, true); });
            const auto difference = ImageHarness::compare(repainted, drawn, 1);
            EXPECT_EQ(difference.pixelsOverTolerance, 0)
                << "at " << difference.worstPixel.x << ", " << difference.worstPixel.y;
        }
        panel.removeChildComponent(&button);
    }
}
