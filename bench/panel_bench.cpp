// What a repaint of one control's area of the editor panel costs, as the framework repaints it:
// the panel's paint() and the control, clipped to the control's area, at the design scale (1.0)
// and at 2.0. Either the control moves between two repaints (it draws itself afresh) or only its
// area is repainted (a knob or fader then comes from its cached image). Reported per repaint.
// BM_RepaintOneKnobArea is the knob; BM_RepaintOneControlArea adds a fader and a switch.
#include "editor/ZarnComponent.h"
#include "editor/ZarnScalableComponent.h"
#include "processor/ZarnCore.h"

#include "TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZarnCore> core{dynamic_cast<ZarnCore*>(createPluginFilter())};
    std::unique_ptr<juce::AudioProcessorEditor> editor{core->createEditor()};
    ZarnScalableComponent& panel() { return *dynamic_cast<ZarnComponent&>(*editor).panel; }
};

void repaintArea(benchmark::State& state, juce::Slider& control, float scale, bool moving, double step)
{
    // The control's area in pixels, as a window repaints it: an image of just that area, the
    // panel drawn into it under the scale, shifted to the area.
    auto& panel = *control.getParentComponent();
    const auto area = control.getBounds().toFloat().transformedBy(juce::AffineTransform::scale(scale));
    const auto pixels = area.getSmallestIntegerContainer();
    juce::Image target(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true,
                       juce::SoftwareImageType());
    const auto repaint = [&]
    {
        juce::Graphics g(target);
        g.setOrigin(-pixels.getPosition());
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(control.getBounds());
        panel.paintEntireComponent(g, true);
    };
    repaint(); // the first paint after opening
    const auto low = control.getMinimum();
    const auto span = control.getMaximum() - low;
    double position = 0.0;
    for (auto _ : state)
    {
        if (moving)
        {
            position = position + step > 1.0 ? 0.0 : position + step;
            control.setValue(low + position * span, juce::dontSendNotification);
        }
        repaint();
        benchmark::DoNotOptimize(target.getPixelAt(0, 0));
    }
}

// Arg 0: the scale in percent; arg 1: 1 when the knob moves before each repaint.
void BM_RepaintOneKnobArea(benchmark::State& state)
{
    OpenEditor open;
    repaintArea(state, open.panel().portamentointensity, (float)state.range(0) / 100.0f, state.range(1) != 0,
                0.01);
}
BENCHMARK(BM_RepaintOneKnobArea)
    ->ArgsProduct({{100, 200}, {0, 1}})
    ->ArgNames({"scale%", "moving"})
    ->Unit(benchmark::kMicrosecond);

// Arg 0: the control (1 the filter cutoff fader, 2 the portamento mode switch); arg 1: the scale
// in percent; arg 2: 1 when the control moves before each repaint.
void BM_RepaintOneControlArea(benchmark::State& state)
{
    OpenEditor open;
    auto& panel = open.panel();
    const bool fader = state.range(0) == 1;
    repaintArea(state, fader ? static_cast<juce::Slider&>(panel.filtercutoff) : panel.portamentomode,
                (float)state.range(1) / 100.0f, state.range(2) != 0, fader ? 0.01 : 0.5);
}
BENCHMARK(BM_RepaintOneControlArea)
    ->ArgsProduct({{1, 2}, {100, 200}, {0, 1}})
    ->ArgNames({"control", "scale%", "moving"})
    ->Unit(benchmark::kMicrosecond);
} // namespace
