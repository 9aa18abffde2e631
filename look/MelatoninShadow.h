#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

// Our own stand-in for the drop shadow of the melatonin_blur kit, which is not available here: a
// list of shadow layers, each a blurred copy of a path in its colour, displaced by its offset and
// grown (or shrunk) by its spread, painted under whatever is drawn next. The blur is the same
// Stack Blur the rest of the program uses.
//
//   MelatoninShadow shadow { { juce::Colour (0x88000000), 10, { 4, 4 }, 0 } };
//   shadow.render (g, path, false);
namespace melatonin
{
template <typename T> struct ShadowParameters
{
    juce::Colour color;
    T radius = 1;
    juce::Point<T> offset{};
    T spread = 0;
    bool inner = false; // inner layers paint inside the path instead of around it
};

class DropShadow
{
public:
    DropShadow() = default;
    DropShadow(std::initializer_list<ShadowParameters<int>> layers);
    explicit DropShadow(std::vector<ShadowParameters<int>> layers);
    virtual ~DropShadow();

    // Paints every layer of the path (in g's coordinates). With lowQuality the shadow is rendered at
    // one image pixel per logical pixel; otherwise at the context's physical pixel scale.
    void render(juce::Graphics& g, const juce::Path& path, bool lowQuality = false);

    const std::vector<ShadowParameters<int>>& getLayers() const noexcept { return layers; }
    void setLayers(std::vector<ShadowParameters<int>> newLayers);

private:
    struct CachedLayer
    {
        juce::Image mask;          // the layer's colour through its blurred shape
        juce::Rectangle<int> area; // in physical pixels of the context
    };

    CachedLayer renderLayer(const ShadowParameters<int>& layer, const juce::Path& path,
                            juce::Rectangle<int> physicalClip, float scale) const;

    std::vector<ShadowParameters<int>> layers;

    // The last masks drawn, reused while path, scale and visible area stay the same.
    std::vector<CachedLayer> cache;
    juce::Path cachedPath;
    float cachedScale = 0.0f;
    juce::Rectangle<int> cachedClip;
};
} // namespace melatonin

// The name the program's controls carry for the kit's drop shadow.
class MelatoninShadow : public melatonin::DropShadow
{
public:
    using melatonin::DropShadow::DropShadow;
};
