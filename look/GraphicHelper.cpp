/*
 * Builds paths in local helpers, then either hands them to MelatoninShadow for a blurred drop
 * shadow or strokes them with one shared 1.5-pixel pen. The knob scale draws exactly the ticks
 * knobScaleTicks returns, and the fader scale repeats the spacing of faderScaleLineOffsets, so
 * callers that ask for positions get the ones that are drawn.
 */
#include "look/GraphicHelper.h"

#include "look/FilmStripKnob.h"
#include "look/FilmStripKnobHorizontal.h"
#include "look/ImageSlider.h"
#include "look/MelatoninShadow.h"

#include <cmath>

namespace
{
void renderShadow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                  juce::Point<int> offset)
{
    MelatoninShadow shadow{{colour, radius, offset, 0, false}};
    shadow.render(g, path, false);
}

juce::Path rectanglePath(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return p;
}

void strokeSymbol(juce::Graphics& g, const juce::Path& path)
{
    g.strokePath(path, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Path polyline(std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (auto point : points)
    {
        if (first)
            p.startNewSubPath(point);
        else
            p.lineTo(point);
        first = false;
    }
    return p;
}
} // namespace

void GraphicHelper::drawShadow(juce::Graphics& g, FilmStripKnob* knob)
{
    const auto b = knob->getBounds();
    juce::Path path;
    // The ellipse is inset 4 pixels on every side, so a 60-pixel knob casts the shadow of a
    // 52-pixel disc, shifted 4 pixels right and down.
    path.addEllipse((float)b.getX() + 4.0f, (float)b.getY() + 4.0f, (float)b.getWidth() - 8.0f,
                    (float)b.getHeight() - 8.0f);
    renderShadow(g, path, juce::Colour(0x88000000), 10, {4, 4});
}

void GraphicHelper::drawShadow(juce::Graphics& g, ImageSlider* fader)
{
    const auto b = fader->getBounds();
    // A 20-pixel strip, 2 pixels in from the fader's left and 5 in from top and bottom, is widely
    // blurred without offset.
    renderShadow(
        g, rectanglePath((float)b.getX() + 2.0f, (float)b.getY() + 5.0f, 20.0f, (float)b.getHeight() - 10.0f),
        juce::Colour(0x22000000), 40, {0, 0});
}

void GraphicHelper::drawShadow(juce::Graphics& g, FilmStripKnobHorizontal* selector)
{
    const auto b = selector->getBounds().toFloat();
    renderShadow(g, rectanglePath(b.getX(), b.getY(), b.getWidth(), b.getHeight()), juce::Colour(0x22000000),
                 40, {0, 0});
}

void GraphicHelper::drawBorder(juce::Graphics& g, juce::Colour sideColour, juce::Colour titleTextColour,
                               juce::Colour titleColour, juce::String title, float x, float y, float width,
                               float height, bool drawBottom, bool extendRight, bool extendLeft,
                               bool fillTitle, float bottomHeight)
{
    // Unless extended, the 32-pixel title band is inset one pixel at each end so it sits between
    // the side bars; extendLeft starts it over the left bar, and extendRight runs it over the
    // right one.
    const juce::Rectangle<float> titleBox(extendLeft ? x - 1.0f : x + 1.0f, y,
                                          extendLeft || extendRight ? width : width - 2.0f, 32.0f);

    g.setColour(titleColour);
    if (fillTitle)
        g.fillRect(titleBox);

    if (drawBottom)
    {
        const float top = y + height - bottomHeight;
        g.fillRect(juce::Rectangle<float>(x + 1.0f, top, width - 2.0f, bottomHeight));
        // Widened bottom bands cover the right bar (x + 1 to x + width + 1) or the left bar (x - 1
        // to x + width - 1); every band uses titleColour.
        if (extendRight)
            g.fillRect(juce::Rectangle<float>(x + 1.0f, top, width, bottomHeight));
        if (extendLeft)
            g.fillRect(juce::Rectangle<float>(x - 1.0f, top, width, bottomHeight));
    }

    g.setColour(titleTextColour);
    g.setFont(juce::Font("Verdana", 14.0f, juce::Font::bold));
    g.drawText(title, titleBox, juce::Justification::centred, true);

    g.setColour(sideColour);
    // The bars are 2 pixels wide, centred on x and on x + width, and fill the space between the
    // bands: height 200 with bottomHeight 20 gives 148.
    const float sideHeight = height - bottomHeight - 32.0f;
    g.fillRect(juce::Rectangle<float>(x - 1.0f, y + 32.0f, 2.0f, sideHeight));
    g.fillRect(juce::Rectangle<float>(x - 1.0f + width, y + 32.0f, 2.0f, sideHeight));
}

juce::Array<GraphicHelper::Tick> GraphicHelper::knobScaleTicks(juce::Rectangle<int> knobBounds, int type)
{
    const int w = knobBounds.getWidth();
    // Ticks reach 0.55 of the width, just beyond the inscribed circle, and start at 30 percent of
    // that. The centre uses the width on both axes, so the bounds are taken as square.
    const float radius = 0.55f * (float)w;
    const auto cx = (float)(knobBounds.getX() + w / 2);
    const auto cy = (float)(knobBounds.getY() + w / 2);

    juce::Array<int> numbers;
    // Angles start at -2.355 for number 0. With this factor, 12 gives 12 × 4.71 × 0.083333336 -
    // 2.355 ≈ 2.355; type 4 puts 2 at about -1.01 and 5 at about 1.01.
    float k = 0.083333336f;
    if (type == 4)
    {
        numbers = {2, 3, 4, 5};
        k = 0.14285715f;
    }
    else if (type == 2)
        numbers = {0, 12};
    else
        for (int n = 0; n <= 12; ++n)
            numbers.add(n);

    juce::Array<Tick> ticks;
    for (int n : numbers)
    {
        Tick tick;
        tick.number = n;
        tick.angle = (float)n * 4.71f * k - 2.355f;
        // Angles run clockwise from straight up. c has no sign, so ticks past a quarter turn
        // either way point below the centre and the rest point above; jmax keeps rounding from
        // giving sqrt a negative number.
        const float s = radius * std::sin(tick.angle);
        const float c = std::sqrt(juce::jmax(0.0f, radius * radius - s * s));
        const bool down = (double)tick.angle >= 1.57 || (double)tick.angle <= -1.57;
        tick.line = down ? juce::Line<float>(cx + 0.3f * s, cy + 0.3f * c, cx + s, cy + c)
                         : juce::Line<float>(cx + 0.3f * s, cy - 0.3f * c, cx + s, cy - c);
        tick.thickness = type > 9 && n % 6 == 0 ? 2.0f : 1.0f;
        ticks.add(tick);
    }
    return ticks;
}

void GraphicHelper::drawScale(juce::Graphics& g, FilmStripKnob* knob, juce::Colour& colour, int type)
{
    g.setColour(colour);

    const auto bounds = knob->getBounds();
    for (const auto& tick : knobScaleTicks(bounds, type))
        g.drawLine(tick.line, tick.thickness);

    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto cx = (float)(x + w / 2);
    const int cy = y + w / 2;
    const auto right = (int)(cx - 5.0f + 0.5f * (float)w);
    const auto left = (int)(cx - 5.0f - 0.5f * (float)w);

    if (type > 9)
    {
        g.setFont(juce::Font("arial", 8.0f, juce::Font::bold));
        g.drawText("10", right, cy + 13, 10, 10, juce::Justification::centred, true);
        g.drawText("0", left, cy + 13, 10, 10, juce::Justification::centred, true);
    }
    else if (type == 2)
    {
        g.setFont(juce::Font("arialbolt", 12.0f, juce::Font::bold));
        g.drawText("#", right, cy + 14, 10, 10, juce::Justification::centred, true);
        g.drawText("b", left, cy + 14, 10, 10, juce::Justification::centred, true);

        juce::Path arc;
        // The arc lies two pixels outside the knob, from -2.155 to 2.155 radians, just inside the
        // end ticks at about ±2.355. Type 4 gets neither labels nor an arc.
        arc.addArc((float)x - 2.0f, (float)y - 2.0f, (float)w + 4.0f, (float)h + 4.0f, -2.155f, 2.155f, true);
        g.strokePath(arc,
                     juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

juce::Array<int> GraphicHelper::faderScaleLineOffsets(int faderHeight)
{
    // The first line sits 21 pixels below the top, and ten steps share the height less 49. A
    // 149-pixel fader gives steps of 10 and offsets 21, 31, ... 121, each truncated on its own.
    const float step = (float)(faderHeight - 49) * 0.1f;
    juce::Array<int> offsets;
    for (int i = 0; i <= 10; ++i)
        offsets.add(21 + (int)((float)i * step));
    return offsets;
}

void GraphicHelper::drawScale(juce::Graphics& g, juce::Colour& tickColour, juce::Colour& labelColour,
                              juce::Component& from, juce::Component& to, juce::String top,
                              juce::String middle, std::string bottom)
{
    const int span = to.getX() + to.getWidth() - from.getX();
    const float step = (float)(from.getHeight() - 49) * 0.1f;
    const auto fromX = (float)from.getX();
    // Lines run from 6 pixels left of from to 10 pixels short of the span's end, so a span of 4
    // pixels or less draws no line.
    const float left = fromX - 6.0f;
    const float right = fromX + (float)span - 10.0f;

    for (int i = 0; i <= 10; ++i)
    {
        g.setColour(tickColour);

        if (i == 0 || i == 5 || i == 10)
        {
            g.setColour(labelColour);
            const auto label = i == 0 ? top : (i == 5 ? middle : juce::String(bottom));
            g.setFont(juce::Font("arial", 8.0f, juce::Font::bold));
            // Each label starts 9 pixels above its line (12 against 21), so its 10-pixel box is
            // centred on the line. The left label is left-aligned, and the right one ends where
            // the line ends.
            const auto labelTop = (float)(int)((float)from.getY() + 12.0f + (float)i * step);
            g.drawText(label, juce::Rectangle<float>(fromX - 6.0f, labelTop, 10.0f, 10.0f),
                       juce::Justification::centredLeft, true);
            g.drawText(label, juce::Rectangle<float>(fromX + (float)span - 20.0f, labelTop, 10.0f, 10.0f),
                       juce::Justification::centredRight, true);
        }

        const auto lineY = (float)(from.getY() + 21 + (int)((float)i * step));
        if (left < right)
            g.fillRect(juce::Rectangle<float>(left, lineY, right - left, 1.0f));
    }
}

void GraphicHelper::drawTri(juce::Graphics& g, float x, float y, float s)
{
    strokeSymbol(
        g,
        polyline(
            {{x, y + s / 2.0f}, {x + 0.75f * s, y}, {x + 1.5f * s, y + s}, {x + 2.25f * s, y + s / 2.0f}}));
}

void GraphicHelper::drawRect(juce::Graphics& g, float x, float y, float s)
{
    strokeSymbol(
        g,
        polyline({{x, y + s}, {x, y}, {x + s, y}, {x + s, y + s}, {x + 2.0f * s, y + s}, {x + 2.0f * s, y}}));
}

void GraphicHelper::drawPulse(juce::Graphics& g, float x, float y, bool dashed)
{
    strokeSymbol(g, polyline({{x, y + 7.0f},
                              {x, y},
                              {x + 3.5f, y},
                              {x + 3.5f, y + 7.0f},
                              {x + 14.0f, y + 7.0f},
                              {x + 14.0f, y}}));
    if (!dashed)
        return;

    // The modulated pulse: its top continued and dropped a second time, dashed.
    const float dashes[] = {0.5f, 0.5f};
    // Both dashed strokes end at 8.4, so the widened pulse covers 60 percent of the 14-pixel
    // period.
    g.drawDashedLine(juce::Line<float>(x + 3.5f, y, x + 8.4000006f, y), dashes, 2, 1.5f);
    g.drawDashedLine(juce::Line<float>(x + 8.4000006f, y, x + 8.4000006f, y + 7.0f), dashes, 2, 1.5f);
}

void GraphicHelper::drawOption3(juce::Graphics& g, float x, float y, bool flip)
{
    // flip mirrors the symbol to the left of x. Three strokes start at x: one straight at y, and
    // two that step halfway across and then 16 pixels further out, one up and one down.
    const float d = flip ? -10.0f : 10.0f;
    juce::Path p;
    p.startNewSubPath(x, y);
    p.lineTo(x + d, y);
    p.startNewSubPath(x, y - 13.5f);
    p.lineTo(x + d / 2.0f, y - 13.5f);
    p.lineTo(x + d / 2.0f, y - 29.5f);
    p.lineTo(x + d, y - 29.5f);
    p.startNewSubPath(x, y + 13.5f);
    p.lineTo(x + d / 2.0f, y + 13.5f);
    p.lineTo(x + d / 2.0f, y + 29.5f);
    p.lineTo(x + d, y + 29.5f);
    strokeSymbol(g, p);
}

void GraphicHelper::drawEnv(juce::Graphics& g, float x, float y)
{
    // Rises from y: attack to 6 above at x + 3, decay to 3 above at x + 6, sustain to x + 13,
    // release back to y at x + 15.
    strokeSymbol(
        g, polyline(
               {{x, y}, {x + 3.0f, y - 6.0f}, {x + 6.0f, y - 3.0f}, {x + 13.0f, y - 3.0f}, {x + 15.0f, y}}));
}
