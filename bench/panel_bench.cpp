// What a repaint of one knob's area of the editor panel costs, as the framework repaints it: the
// panel's paint() and the knob, clipped to the knob's area, at the design scale (1.0) and at 2.0.
// Either the knob moves between two repaints (it draws itself afresh) or only its area is
// repainted (it comes from its cached image). Reported per repaint.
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

// Arg 0: the scale in percent; arg 1: 1 when the knob moves before each repaint.
void BM_RepaintOneKnobArea(benchmark::State& state)
{
    OpenEditor open;
    auto& panel = open.panel();
    const float scale = (float)state.range(0) / 100.0f;
    const bool moving = state.range(1) != 0;
    auto& knob = panel.portamentointensity;

    // The knob's area in pixels, as a window repaints it: an image of just that area, the panel
    // drawn into it under the scale, shifted to the area.
    const auto area = knob.getBounds().toFloat().transformedBy(juce::AffineTransform::scale(scale));
    const auto pixels = area.getSmallestIntegerContainer();
    juce::Image target(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true,
                       juce::SoftwareImageType());
    const auto repaint = [&]
    {
        juce::Graphics g(target);
        g.setOrigin(-pixels.getPosition());
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(knob.getBounds());
        panel.paintEntireComponent(g, true);
    };
    repaint(); // the first paint after opening
    double value = 0.0;
    for (auto _ : state)
    {
        if (moving)
        {
            value = value > 0.5 ? 0.0 : value + 0.01;
            knob.setValue(value, juce::dontSendNotification);
        }
        repaint();
        benchmark::DoNotOptimize(target.getPixelAt(0, 0));
    }
}
BENCHMARK(BM_RepaintOneKnobArea)
    ->ArgsProduct({{100, 200}, {0, 1}})
    ->ArgNames({"scale%", "moving"})
    ->Unit(benchmark::kMicrosecond);
} // namespace
