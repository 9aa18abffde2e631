// Knobs and faders keep their buffered image in a cache of their own, copy it into the target by
// rows, and a knob redraws its image from a layer of its disc. Whatever the scale, sub-pixel
// offset, repainted area or value, the pixels must be those of the framework's own buffered image
// of a control that draws everything straight.

#include "look/FilmStripKnob.h"
#include "look/ImageSlider.h"

#include "LookTestSupport.h"
#include "support/ImageHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
// A panel-like parent with a background of every shade under its control.
struct Backdrop : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff20a040), 0.0f, 0.0f, juce::Colour(0xffe0d0c0),
                                               (float)getWidth(), (float)getHeight(), false));
        g.fillAll();
    }
};

struct Placement
{
    float scale;
    juce::Point<float> offset; // in pixels
};

// The backdrop's `area` painted as a window repaints it, into an image of the whole backdrop.
juce::Image paintArea(Backdrop& backdrop, juce::Rectangle<int> area, const Placement& p)
{
    const auto size = backdrop.getLocalBounds()
                          .toFloat()
                          .transformedBy(juce::AffineTransform::scale(p.scale).translated(p.offset))
                          .getSmallestIntegerContainer();
    juce::Image image(juce::Image::ARGB, size.getRight() + 1, size.getBottom() + 1, true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(p.scale).translated(p.offset));
    g.reduceClipRegion(area);
    backdrop.paintEntireComponent(g, true);
    return image;
}

// Two backdrops, each with one control at the same place: one as the panel builds it, one with
// the framework's buffered image. The same values are set on both, the same areas repainted.
template <typename Control> void expectSameAsTheFrameworksCache(const std::function<void(Control&)>& setUp)
{
    installEditorLook();
    Backdrop ours, framework;
    Control ourControl, frameworkControl;
    frameworkControl.setCachedComponentImage(nullptr);
    frameworkControl.setBufferedToImage(true);
    for (auto [backdrop, control] :
         {std::pair<Backdrop*, Control*>{&ours, &ourControl}, {&framework, &frameworkControl}})
    {
        backdrop->setBounds(0, 0, 90, 170);
        setUp(*control);
        backdrop->addAndMakeVisible(*control);
    }

    const Placement placements[] = {{1.0f, {0.0f, 0.0f}}, {1.0f, {0.5f, 0.25f}}, {1.5f, {0.0f, 0.0f}},
                                    {2.0f, {0.0f, 0.0f}}, {1.25f, {0.3f, 0.7f}}, {0.75f, {0.0f, 0.0f}}};
    const double values[] = {0.0, 0.37, 0.5, 1.0, 0.813};
    for (const auto& placement : placements)
        for (const double value : values)
        {
            for (auto* control : {&ourControl, &frameworkControl})
                control->setValue(value, juce::dontSendNotification);
            const auto what = "scale " + std::to_string(placement.scale) + " offset " +
                              placement.offset.toString().toStdString() + " value " + std::to_string(value);
            // The whole backdrop, then only the control's area (its image unchanged), then a
            // part of it.
            for (const auto area : {ours.getLocalBounds(), ourControl.getBounds(),
                                    ourControl.getBounds().withTrimmedTop(9).withTrimmedLeft(5)})
                EXPECT_TRUE(ImageHarness::samePixels(paintArea(ours, area, placement),
                                                     paintArea(framework, area, placement)))
                    << what << ", area " << area.toString();
        }

    // A theme colour changed on the shared look, and the controls repainted as a theme change
    // repaints them.
    auto& look = installEditorLook();
    const auto panelColour = look.findColour(ZarnLookAndFeel::panelColourId);
    for (const auto colour : {juce::Colour(0xff174782), panelColour})
    {
        paintArea(ours, ours.getLocalBounds(), placements[0]); // drawn before the change at this scale
        look.setColour(ZarnLookAndFeel::panelColourId, colour);
        for (auto* control : {&ourControl, &frameworkControl})
            control->repaint();
        for (const auto& placement : placements)
            EXPECT_TRUE(ImageHarness::samePixels(paintArea(ours, ours.getLocalBounds(), placement),
                                                 paintArea(framework, framework.getLocalBounds(), placement)))
                << "panel colour " << colour.toDisplayString(true) << ", scale " << placement.scale;
    }
}
} // namespace

TEST(ComponentImageCache, KnobPaintsTheFrameworksPixels)
{
    for (const int steps : {1000, 4})
        for (const int width : {44, 37})
            expectSameAsTheFrameworksCache<FilmStripKnob>(
                [steps, width](FilmStripKnob& knob)
                {
                    knob.stepCount = steps;
                    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
                    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                    knob.setRange(0.0, 1.0);
                    knob.setBounds(13, 21, width, width);
                });
}

TEST(ComponentImageCache, FaderPaintsTheFrameworksPixels)
{
    expectSameAsTheFrameworksCache<ImageSlider>(
        [](ImageSlider& fader)
        {
            fader.setSliderStyle(juce::Slider::LinearVertical);
            fader.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            fader.setRange(0.0, 1.0);
            fader.travel = 80;
            fader.setBounds(17, 9, 23, 130);
        });
}
