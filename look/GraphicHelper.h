#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

class FilmStripKnob;
class FilmStripKnobHorizontal;
class ImageSlider;

// The fixed artwork of the editor panel around its controls: the shadows the controls cast on the
// panel, the section frames with their titles, the scales around knobs and beside faders, and the
// small waveform and envelope symbols. Stateless; everything draws into the given context in its
// coordinates. Controls are read only for their bounds within their parent.
struct GraphicHelper
{
    static void drawShadow(juce::Graphics& g, FilmStripKnob* knob);
    static void drawShadow(juce::Graphics& g, ImageSlider* fader);
    static void drawShadow(juce::Graphics& g, FilmStripKnobHorizontal* selector);

    static void drawBorder(juce::Graphics& g, juce::Colour sideColour, juce::Colour titleTextColour,
                           juce::Colour titleColour, juce::String title, float x, float y, float width,
                           float height, bool drawBottom, bool extendRight, bool extendLeft, bool fillTitle,
                           float bottomHeight);

    // Ticks (and labels) around a knob: type 12 (or any above 9) for continuous knobs, 4 for the
    // four-position knobs, 2 for the flat / sharp knob.
    static void drawScale(juce::Graphics& g, FilmStripKnob* knob, juce::Colour& colour, int type);
    // Eleven lines with three labels beside a fader (from `from` to the right edge of `to`).
    static void drawScale(juce::Graphics& g, juce::Colour& tickColour, juce::Colour& labelColour,
                          juce::Component& from, juce::Component& to, juce::String top, juce::String middle,
                          std::string bottom);

    static void drawTri(juce::Graphics& g, float x, float y, float size);
    static void drawRect(juce::Graphics& g, float x, float y, float size);
    static void drawPulse(juce::Graphics& g, float x, float y, bool dashed);
    static void drawOption3(juce::Graphics& g, float x, float y, bool flip);
    static void drawEnv(juce::Graphics& g, float x, float y);

    // Geometry behind the drawings, for callers that need to know where things go.
    struct Tick
    {
        int number = 0;
        float angle = 0.0f;
        juce::Line<float> line;
        float thickness = 1.0f;
    };
    static juce::Array<Tick> knobScaleTicks(juce::Rectangle<int> knobBounds, int type);
    // Offsets below the fader's top of its eleven scale lines.
    static juce::Array<int> faderScaleLineOffsets(int faderHeight);
};
