/*
 * Draws a rotary knob entirely in code and limits when the mouse wheel may turn it. The caption
 * goes along the bottom edge, and its font shrinks when line breaks would overflow 60 pixels. The
 * knob is centred `w / 2` down from the top, with a faint track, a value arc, and a shadowed body
 * with a gradient face and rim. A colour change is sent through `lookAndFeelChanged`, the same
 * path a look change takes.
 */
#include "editor/ZarnMpeSliderComponent.h"

#include "editor/MpeColors.h"
#include "look/ZarnLookAndFeelBase.h"

#include <cmath>

namespace
{
// Angles are measured clockwise from straight up, and screen y grows downward, so x uses sin and y
// uses minus cos. Angle 0 gives (cx, cy - radius), the top of the circle.
juce::Point<float> pointAtAngle(float cx, float cy, float radius, float angle)
{
    return {cx + radius * std::sin(angle), cy - radius * std::cos(angle)};
}

// Width 6 with rounded ends, as both the track and the value arc are drawn.
void fillStroke(juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    juce::Path outline;
    juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(outline, path);
    g.setColour(colour);
    g.fillPath(outline);
}

// Returns the largest of the red, green and blue channels, scaled to 0..1. For example, (0x20,
// 0x80, 0x40) gives 128 / 255, about 0.5.
float brightestChannel(juce::Colour c)
{
    return (float)std::max({c.getRed(), c.getGreen(), c.getBlue()}) / 255.0f;
}
} // namespace

ZarnMpeSliderComponent::ZarnMpeSliderComponent(juce::String caption) : label(std::move(caption))
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setRange(0.0, 1.0, 0.01);
    // The shadows and arcs are costly to draw; the image is only redrawn when the knob changes.
    setBufferedToImage(true);
}

void ZarnMpeSliderComponent::paint(juce::Graphics& g)
{
    const float w = (float)getWidth();
    const float h = (float)getHeight();

    // Captions with line breaks are laid out line by line, never shrunk by the framework: a
    // three-line caption gets a smaller font so that it ends inside the knob instead of being cut
    // off by the knob's bottom edge.
    const float captionHeight = 60.0f;
    auto font =
        ZarnLookAndFeelBase::getFont(18.0f, juce::Font::plain, ZarnLookAndFeelBase::ZarnDefaultFontName);
    // A caption with no line breaks counts as one line. If three lines at the 18-point height h
    // would exceed 60 pixels, the size becomes 18 * 60 / (3h), which brings the block back to
    // about 60 pixels.
    const int lines = juce::StringArray::fromLines(label).size();
    if ((float)lines * font.getHeight() > captionHeight)
        font = ZarnLookAndFeelBase::getFont(18.0f * captionHeight / ((float)lines * font.getHeight()),
                                            juce::Font::plain, ZarnLookAndFeelBase::ZarnDefaultFontName);
    g.setColour(MpeColors::Text);
    g.setFont(font);
    // The box starts 60 pixels above the bottom and is 80 tall, so it reaches past the component's
    // edge. At most three lines are drawn.
    g.drawFittedText(label, juce::Rectangle<int>(0, getHeight() - 60, getWidth(), 80),
                     juce::Justification::centredTop, 3);

    const float cx = w / 2.0f;
    // The y centre uses the width, not the height, so the knob sits in a square at the top and the
    // caption has the space left below.
    const float cy = w / 2.0f;
    // For example, a 100 x 140 knob gets r = 32.
    const float r = 0.32f * std::min(w, h);
    const auto proportion = (float)valueToProportionOfLength(getValue());

    if (r > 0.0f)
    {
        juce::Path track;
        track.startNewSubPath(pointAtAngle(cx, cy, r, startAngle));
        // The track is built as a polyline in 0.05-radian steps from startAngle to -startAngle.
        // The loop stops before the far end, so that end is added explicitly.
        for (float a = startAngle + 0.05f; a < -startAngle; a += 0.05f)
            track.lineTo(pointAtAngle(cx, cy, r, a));
        track.lineTo(pointAtAngle(cx, cy, r, -startAngle));
        fillStroke(g, track, MpeColors::Text.withAlpha((juce::uint8)0x33));
    }

    juce::Path arc;
    // The arc ends at startAngle + angleRange * proportion. A proportion of 0.5 gives -2.355 +
    // 2.355 = 0, straight up.
    arc.addCentredArc(cx, cy, r, r, 0.0f, startAngle, startAngle + angleRange * proportion, true);
    fillStroke(g, arc, MpeColors::SliderValueColor);

    const auto c1 = findColour(juce::Slider::backgroundColourId);
    const auto c2 = findColour(juce::Slider::textBoxTextColourId);

    // The body is 9 pixels inside the arc's centre line. The 6-pixel stroke covers only 3 pixels
    // on each side, so a gap stays visible; r = 32 gives a body radius of 23.
    const float k = r - 9.0f;
    const juce::Rectangle<float> body(cx - k, cy - k, 2.0f * k, 2.0f * k);
    g.setColour(c2.interpolatedWith(c1, 0.5f));
    g.fillEllipse(body);

    juce::Path bodyPath;
    bodyPath.addEllipse(body);
    knobShadow.render(g, bodyPath);

    const float k2 = r - 9.5f;
    // Which colour is brighter decides the mix amounts of the top and bottom of the face gradient.
    const bool lightBackground = brightestChannel(c1) > brightestChannel(c2);
    const auto top = c2.interpolatedWith(c1, lightBackground ? 0.9f : 0.8f).withMultipliedSaturation(0.9f);
    const auto bottom = c2.interpolatedWith(c1, lightBackground ? 0.7f : 0.9f).withMultipliedSaturation(0.9f);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, cy - k2, bottom, 0.0f, cy + k2, false));
    g.fillEllipse(cx - k2, cy - k2, 2.0f * k2, 2.0f * k2);

    // The rim fades from a light top to a dark bottom and is drawn as a 1-pixel outline around the
    // body.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x99ffffff), 0.0f, cy - k2, juce::Colour(0x99121212),
                                           0.0f, cy + k2, false));
    g.drawEllipse(body, 1.0f);
}

void ZarnMpeSliderComponent::mouseWheelMove(const juce::MouseEvent& event,
                                            const juce::MouseWheelDetails& wheel)
{
    // The position is converted into this knob's coordinates, and the slider's wheel handling runs
    // only when that point lies inside its bounds.
    if (getLocalBounds().toFloat().contains(event.getEventRelativeTo(this).position))
        juce::Slider::mouseWheelMove(event, wheel);
}

void ZarnMpeSliderComponent::colourChanged()
{
    lookAndFeelChanged();
}
