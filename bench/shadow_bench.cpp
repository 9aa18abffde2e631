/*
 * Times shadow rendering on software images: a stack blur of a 256-pixel filled-circle mask at
 * four arguments, then drop, outer and inner shadows drawn along paths. Each benchmark builds its
 * target and shape once and repeats only the drawing in the timed loop.
 */
#include "look/MelatoninShadow.h"
#include "look/StackShadow.h"

#include <benchmark/benchmark.h>

// Stack Blur costs the same per pixel at every radius.
static void BM_StackBlur(benchmark::State& state)
{
    const int size = 256;
    juce::Image mask(juce::Image::SingleChannel, size, size, true, juce::SoftwareImageType());
    {
        // In its own block so the Graphics is destroyed, finishing its drawing on the mask, before
        // the loop blurs it.
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillEllipse(40, 40, 176, 176);
    }
    const StackShadow shadow(juce::Colours::black, {}, (unsigned)state.range(0), 0);
    for (auto _ : state)
    {
        shadow.drawForImage(mask);
        // Keeps the compiler from dropping the draw, whose result goes unused.
        benchmark::ClobberMemory();
    }
    // Items are pixels: 256 × 256 = 65,536 each iteration, so every argument reports pixels per
    // second.
    state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_StackBlur)->Arg(2)->Arg(20)->Arg(100)->Arg(254);

// One knob's drop shadow as the panel paints it into its background, and a toggle's glow.
static void BM_KnobDropShadow(benchmark::State& state)
{
    juce::Image target(juce::Image::ARGB, 120, 120, true, juce::SoftwareImageType());
    juce::Path knob;
    knob.addEllipse(34, 34, 36, 36);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        // Made inside the loop, so its construction is timed along with the render, as is the new
        // Graphics.
        MelatoninShadow shadow{{juce::Colour(0x88000000), 10, {4, 4}, 0}};
        shadow.render(g, knob, false);
    }
}
BENCHMARK(BM_KnobDropShadow);

static void BM_StackShadowOuter(benchmark::State& state)
{
    juce::Image target(juce::Image::ARGB, 60, 60, true, juce::SoftwareImageType());
    juce::Path led;
    led.addRectangle(23.0f, 10.0f, 14.0f, 7.0f);
    const StackShadow glow(juce::Colour(0xffaa0000), {}, 7, 0);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        glow.drawOuterShadowForPath(g, led);
    }
}
BENCHMARK(BM_StackShadowOuter);

// The parameter display's inner shadow, painted on every display update.
static void BM_DisplayInnerShadow(benchmark::State& state)
{
    juce::Image target(juce::Image::ARGB, 320, 90, true, juce::SoftwareImageType());
    juce::Path display;
    display.addRoundedRectangle(5.0f, 5.0f, 310.0f, 80.0f, 6.0f);
    const StackShadow shadow(juce::Colour(0x33000000), {}, 20, 4);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        shadow.drawInnerShadowForPath(g, display);
    }
}
BENCHMARK(BM_DisplayInnerShadow);
