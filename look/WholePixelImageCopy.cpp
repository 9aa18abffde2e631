/*
 * Copies an ARGB image straight into the software renderer's target pixels when the renderer would
 * itself copy it at a whole-pixel offset. SoftwareRendererState reaches the renderer's current
 * saved state. draw checks that state for a rectangle-list clip, an opaque fill and a
 * translation-only transform, and rounds the offset as the renderer does. It then copies the rows
 * of an opaque image, or blends them with blendRow, within each clip rectangle. A false return
 * leaves the target unwritten, so the caller can draw through g instead.
 */
#include "look/WholePixelImageCopy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleListRegion = SavedState::RectangleListRegionType;

// The software renderer keeps its current state (target image, clip, transform, fill) in a stack
// it does not expose; a class derived from it may name the protected member and read it from any
// instance.
struct SoftwareRendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of(juce::Graphics& g)
    {
        // Any context other than the software renderer gives null here, and callers fall back.
        auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
        if (software == nullptr)
            return nullptr;
        // &SoftwareRendererState::stack names the base's protected member as a pointer usable on
        // the base object; the stack's operator-> yields its current state.
        auto& states = software->*(&SoftwareRendererState::stack);
        return states.operator->();
    }
};
} // namespace

std::optional<juce::AffineTransform> WholePixelImageCopy::pixelTransformOf(juce::Graphics& g)
{
    // The transform from g's coordinates to the target's pixels, as the renderer applies it.
    if (auto* state = SoftwareRendererState::of(g))
        return state->transform.getTransform();
    return std::nullopt;
}

void WholePixelImageCopy::blendRow(juce::uint32* destination, const juce::uint32* source, int count)
{
    // The framework's blend of premultiplied ARGB pixels (alpha in the top byte) takes each
    // component as min(255, source + (destination * (256 - source alpha)) >> 8). No product
    // exceeds 16 bits, so four pixels at a time go through 16-bit lanes, and the saturating pack
    // is the clamp.
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const auto blendHalf = [&](__m128i s, __m128i d)
    {
        // Copies the alpha word, the fourth of each pixel's four 16-bit lanes, into all four
        // lanes.
        const __m128i alpha =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        // d * (256 - alpha) >> 8 is the share of the destination that stays.
        const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, alpha)), 8);
        return _mm_add_epi16(s, kept);
    };
    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        // Unpacking against zero widens the low two and the high two pixels into 16-bit lanes.
        const __m128i low = blendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = blendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packus_epi16(low, high));
    }
#endif
    // The remaining pixels, or all of them without SSE2, are done two lanes at a time in 32-bit
    // words: red with blue, and alpha with green.
    for (; i < count; ++i)
    {
        const juce::uint32 s = source[i];
        const juce::uint32 d = destination[i];
        const juce::uint32 keep = 0x100u - (s >> 24);
        juce::uint32 rb = (s & 0x00ff00ffu) + ((((d & 0x00ff00ffu) * keep) >> 8) & 0x00ff00ffu);
        juce::uint32 ag = ((s >> 8) & 0x00ff00ffu) + (((((d >> 8) & 0x00ff00ffu) * keep) >> 8) & 0x00ff00ffu);
        // A lane that passed 255 has bit 8 set, and 0x100 - 1 = 0xff ORed in saturates it to 255.
        // Otherwise 0x100 - 0 sets only bit 8, which the mask then removes.
        rb = (rb | (0x01000100u - ((rb >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
        ag = (ag | (0x01000100u - ((ag >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
        destination[i] = rb | (ag << 8);
    }
}

bool WholePixelImageCopy::isOpaque(const juce::Image& image)
{
    if (!image.isValid())
        return false;
    // RGB has no alpha; single-channel images count as not opaque.
    if (image.getFormat() == juce::Image::RGB)
        return true;
    if (image.getFormat() != juce::Image::ARGB)
        return false;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*>(data.getLinePointer(y));
        for (int x = 0; x < data.width; ++x)
            if (row[x].getAlpha() != 255)
                return false;
    }
    return true;
}

bool WholePixelImageCopy::draw(juce::Graphics& g, const juce::Image& image,
                               const juce::AffineTransform& transform, bool imageIsOpaque)
{
    auto* state = SoftwareRendererState::of(g);
    // Every false return comes before any pixel is written, so the caller can draw the same image
    // through g.
    if (state == nullptr || !image.isValid() || state->clip == nullptr)
        return false;
    // Anything but full opacity scales the blend.
    if (state->fillType.colour.getAlpha() != 255)
        return false;
    // Only a clip made of rectangles can be walked row by row here; other regions go back to the
    // renderer.
    const auto* rectangles = dynamic_cast<const RectangleListRegion*>(state->clip.get());
    if (rectangles == nullptr || image.getFormat() != juce::Image::ARGB ||
        state->image.getFormat() != juce::Image::ARGB)
        return false;

    // The renderer's own test and rounding for an image it copies without resampling.
    const auto t = state->transform.getTransformWith(transform);
    if (!SavedState::isOnlyTranslationAllowingError(t, 0.002f))
        return false;
    // Offsets in 1/256 pixel: 10.6 gives 2713, and (2713 + 128) >> 8 = 11. 10.3 gives 2636, whose
    // fractional byte 76 has a bit of 224 set, so it is declined unless resampling is low, where
    // it rounds to 10.
    auto tx = (int)(t.getTranslationX() * 256.0f);
    auto ty = (int)(t.getTranslationY() * 256.0f);
    if (state->interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    // Only the part of the image that lies on the target is touched.
    const auto area = juce::Rectangle<int>(tx, ty, image.getWidth(), image.getHeight())
                          .getIntersection(state->image.getBounds());
    if (area.isEmpty())
        return true;

    juce::Image::BitmapData destination(state->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData source(image, juce::Image::BitmapData::readOnly);
    // Both images must be four bytes per pixel for the uint32 rows below.
    if (destination.pixelStride != (int)sizeof(juce::PixelARGB) ||
        source.pixelStride != (int)sizeof(juce::PixelARGB))
        return false;

    for (const auto& clipRectangle : rectangles->clip)
    {
        // Each clip rectangle is intersected with the image's area; empty parts skip the row loop.
        const auto part = clipRectangle.getIntersection(area);
        for (int y = part.getY(); y < part.getBottom(); ++y)
        {
            auto* to = reinterpret_cast<juce::uint32*>(destination.getPixelPointer(part.getX(), y));
            // The source pixel is the destination position less the whole-pixel offset.
            const auto* from =
                reinterpret_cast<const juce::uint32*>(source.getPixelPointer(part.getX() - tx, y - ty));
            // Over an opaque pixel the blend leaves exactly the source.
            if (imageIsOpaque)
                std::memcpy(to, from, (size_t)part.getWidth() * sizeof(juce::uint32));
            else
                blendRow(to, from, part.getWidth());
        }
    }
    return true;
}
