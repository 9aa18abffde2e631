// The preset browser's tag chips with a very large tag list: what a click on a chip costs the
// chip views (the chip toggles, then the browser reads the selected chips of both views, as its
// filter step does), and filling a view with its chips after a scan.

#include "presets/ZarnFilterView.h"

#include <benchmark/benchmark.h>

namespace
{
juce::ScopedJuceInitialiser_GUI& gui()
{
    static juce::ScopedJuceInitialiser_GUI initialiser;
    return initialiser;
}

struct NoListener : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override {}
};

juce::StringArray tags(int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add("tag " + juce::String(i));
    return names;
}

// A window without a window system that, as the desktop's peers do, gathers the areas its
// components ask to repaint until the next frame paints them.
class CollectingPeer : public juce::ComponentPeer
{
public:
    CollectingPeer(juce::Component& owner, int styleFlags) : juce::ComponentPeer(owner, styleFlags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>& area) override
    {
        dirty.add(area.getIntersection(bounds.withZeroOrigin()));
    }
    void performAnyPendingRepaintsNow() override { dirty.clear(); }
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

    juce::RectangleList<int> dirty;

private:
    juce::Rectangle<int> bounds;
};

struct Window : juce::Component
{
    juce::ComponentPeer* createNewPeer(int styleFlags, void*) override
    {
        return new CollectingPeer(*this, styleFlags);
    }
};

// The two views at the browser's design size in a window, filled as after a scan.
struct ChipViews
{
    NoListener listener;
    Window window;
    ZarnFilterView banks{listener, 1.0f};
    ZarnFilterView tagView{listener, 1.0f};

    explicit ChipViews(int tagCount)
    {
        window.setBounds(0, 0, 1000, 700);
        window.addAndMakeVisible(banks);
        window.addAndMakeVisible(tagView);
        window.addToDesktop(0);
        banks.setBounds(10, 120, 290, 200);
        tagView.setBounds(10, 330, 290, 300);
        banks.list->initializeAllComponents({"Factory", "User"}, {"Factory", "User"});
        const auto names = tags(tagCount);
        tagView.list->initializeAllComponents(names, names);
        frame();
    }
    ~ChipViews() { window.removeFromDesktop(); }

    // What the window's next frame would paint: painted and forgotten here.
    void frame() { window.getPeer()->performAnyPendingRepaintsNow(); }
};

juce::MouseEvent clickOn(juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {3.0f, 3.0f},
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            {3.0f, 3.0f}, now, 1, false);
}
} // namespace

// Arg: the number of tags.
static void BM_ChipClick(benchmark::State& state)
{
    gui();
    ChipViews views((int)state.range(0));
    int next = 0;
    for (auto _ : state)
    {
        auto& chip = *views.tagView.list->chips[next];
        next = (next + 997) % views.tagView.list->chips.size();
        chip.mouseUp(clickOn(chip));
        benchmark::DoNotOptimize(views.banks.list->getFilterStrings());
        benchmark::DoNotOptimize(views.tagView.list->getFilterStrings());
        views.frame();
    }
}
BENCHMARK(BM_ChipClick)->Arg(200)->Arg(22000)->Unit(benchmark::kMillisecond);

// Arg: the number of tags.
static void BM_ChipsFilledAfterAScan(benchmark::State& state)
{
    gui();
    ChipViews views(0);
    const auto names = tags((int)state.range(0));
    for (auto _ : state)
    {
        views.tagView.list->initializeAllComponents(names, names);
        views.tagView.list->initializeAllComponents({}, {});
        views.frame();
    }
}
BENCHMARK(BM_ChipsFilledAfterAScan)->Arg(22000)->Unit(benchmark::kMillisecond);
