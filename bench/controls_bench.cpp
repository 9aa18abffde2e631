#include "look/FilmStripKnob.h"
#include "look/ImageSlider.h"
#include "look/ImageToggleButton.h"
#include "look/ZarnButtonComponent.h"
#include "look/ZarnLookAndFeel.h"

#include <benchmark/benchmark.h>

// What a repaint of the panel's controls costs: the toggle's cached look against drawing its four
// looks, and the knob and fader drawn afresh against their cached component images.
namespace
{
juce::ScopedJuceInitialiser_GUI& gui()
{
    static juce::ScopedJuceInitialiser_GUI initialiser;
    return initialiser;
}

template <typename SliderType> void setUp(SliderType& slider, int w, int h)
{
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.37, juce::dontSendNotification);
    slider.setSize(w, h);
}
} // namespace

static void BM_ToggleRepaintFromCache(benchmark::State& state)
{
    gui();
    ImageToggleButton toggle;
    toggle.setSize(50, 45);
    juce::Image target(juce::Image::ARGB, 50, 45, true, juce::SoftwareImageType());
    {
        juce::Graphics g(target);
        toggle.paintEntireComponent(g, true); // draws the four looks once
    }
    for (auto _ : state)
    {
        juce::Graphics g(target);
        toggle.paintEntireComponent(g, true);
    }
}
BENCHMARK(BM_ToggleRepaintFromCache);

static void BM_ToggleDrawAllFourLooks(benchmark::State& state)
{
    gui();
    ImageToggleButton toggle;
    for (auto _ : state)
    {
        for (const bool ledOnly : {false, true})
            for (const bool on : {false, true})
            {
                juce::Image look(juce::Image::ARGB, ledOnly ? 30 : 50, ledOnly ? 26 : 45, true);
                juce::Graphics g(look);
                toggle.makeButtonImage(g, on, ledOnly);
            }
    }
}
BENCHMARK(BM_ToggleDrawAllFourLooks);

// Arg 0: drawn afresh with paint(); arg 1: an unchanged control repainted as the panel repaints it,
// as a child, which goes through its cached image.
static void BM_KnobRepaint(benchmark::State& state)
{
    gui();
    FilmStripKnob knob;
    knob.stepCount = 1000;
    setUp(knob, 44, 44);
    juce::Component panel;
    panel.setSize(44, 44);
    panel.addAndMakeVisible(knob);
    juce::Image target(juce::Image::ARGB, 44, 44, true, juce::SoftwareImageType());
    const bool cached = state.range(0) != 0;
    for (auto _ : state)
    {
        juce::Graphics g(target);
        if (cached)
            panel.paintEntireComponent(g, true);
        else
            knob.paint(g);
    }
    panel.removeChildComponent(&knob);
}
BENCHMARK(BM_KnobRepaint)->Arg(0)->Arg(1);

static void BM_FaderRepaint(benchmark::State& state)
{
    gui();
    ZarnLookAndFeel::singletonHolder.get()->setColour(ZarnLookAndFeel::panelColourId,
                                                      juce::Colour(0xff919090));
    ImageSlider fader;
    fader.travel = 77;
    setUp(fader, 40, 127);
    juce::Component panel;
    panel.setSize(40, 127);
    panel.addAndMakeVisible(fader);
    juce::Image target(juce::Image::ARGB, 40, 127, true, juce::SoftwareImageType());
    const bool cached = state.range(0) != 0;
    for (auto _ : state)
    {
        juce::Graphics g(target);
        if (cached)
            panel.paintEntireComponent(g, true);
        else
            fader.paint(g);
    }
    panel.removeChildComponent(&fader);
}
BENCHMARK(BM_FaderRepaint)->Arg(0)->Arg(1);

// One control repainted within a frame of a window whose dirty areas are spread over the whole
// panel, as while several parameters are automated with the editor open: eight knobs and five
// buttons. Each control should cost only its own area. Arg 0: 0 a knob (from its cached image),
// 1 a caption button.
static void BM_ControlRepaintAmongFrameAreas(benchmark::State& state)
{
    gui();
    juce::Component panel;
    panel.setSize(1000, 700);
    juce::RectangleList<int> frame;
    for (int i = 0; i < 8; ++i)
        frame.addWithoutMerging({40 + 115 * i, 60 + 70 * (i % 4), 44, 44});
    for (int i = 0; i < 5; ++i)
        frame.addWithoutMerging({60 + 190 * i, 600 - 40 * (i % 2), 40, 24});

    FilmStripKnob knob;
    knob.stepCount = 1000;
    setUp(knob, 44, 44);
    knob.setTopLeftPosition(frame.getRectangle(3).getPosition());
    ZarnButtonComponent button;
    button.initialize("12dB", 0);
    button.setBounds(frame.getRectangle(10));
    juce::Component& control = state.range(0) == 0 ? static_cast<juce::Component&>(knob) : button;
    panel.addAndMakeVisible(control);

    juce::Image target(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true,
                       juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(target);
        g.reduceClipRegion(frame);
        panel.paintEntireComponent(g, true);
    }
    panel.removeChildComponent(&control);
}
BENCHMARK(BM_ControlRepaintAmongFrameAreas)->Arg(0)->Arg(1)->ArgName("button")->Unit(benchmark::kMicrosecond);
