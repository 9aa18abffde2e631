/*
 * Paints blurred shadows through single-channel masks. shadowAreaFor finds the part of the moved,
 * blurred shape that lies inside the clip. The path is filled or stroked in white into a mask of
 * that size, moved by the offset and scaled by spreadFactor. applyStackBlur then runs the Stack
 * Blur recurrence over each row and then each column of every channel, and tint turns the mask
 * into an image of the colour for a plain blit. The blur's multiplier and shift tables are
 * computed at compile time and pinned by static assertions.
 */
#include "look/StackShadow.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The Stack Blur multiplier and shift tables, indexed by radius: mul / 2^shr approximates
// 1 / (r + 1)^2 with the largest shift that keeps the multiplier within 512, rounded up so that a
// uniform line keeps its value.
struct StackBlurTables
{
    // Entry r serves radius r; callers limit radii to 254 before lookup.
    std::array<std::uint16_t, 255> mul{};
    std::array<std::uint8_t, 255> shr{};

    constexpr StackBlurTables()
    {
        for (std::uint64_t r = 0; r < 255; ++r)
        {
            const std::uint64_t weight = (r + 1) * (r + 1);
            std::uint64_t shift = 0;
            // Finds the largest shift with 2^shift at most 512 * weight. For r = 2 (weight 9),
            // 4096 <= 4608 < 8192 gives shift 12, and mul = ceil(4096 / 9) = 456.
            while ((std::uint64_t{1} << (shift + 1)) <= 512 * weight)
                ++shift;
            const std::uint64_t power = std::uint64_t{1} << shift;
            mul[r] = (std::uint16_t)((power + weight - 1) / weight);
            shr[r] = (std::uint8_t)shift;
        }
    }
};

// constexpr, so the tables are filled at compile time with no start-up work.
constexpr StackBlurTables stackBlurTables;

constexpr auto& stackblur_mul = stackBlurTables.mul;
constexpr auto& stackblur_shr = stackBlurTables.shr;

// Radius 0 has weight 1, and shift 9 with mul 512 gives sum * 512 >> 9 = sum exactly.
static_assert(stackblur_mul[0] == 512 && stackblur_shr[0] == 9);
static_assert(stackblur_mul[2] == 456 && stackblur_shr[2] == 12);
static_assert(stackblur_mul[44] == 259 && stackblur_shr[44] == 19);
static_assert(stackblur_mul[180] == 257 && stackblur_shr[180] == 23);
static_assert(stackblur_mul[254] == 259 && stackblur_shr[254] == 24);

// One line of the Stack Blur recurrence, in place: `count` values `step` bytes apart.
void stackBlurLine(std::uint8_t* line, int count, int step, unsigned r, std::uint8_t* stack)
{
    if (count <= 0)
        return;

    // The stack holds the window of 2r + 1 pixels, so the caller's buffer must have at least that
    // many entries.
    const unsigned div = 2 * r + 1;
    const std::uint64_t mul = stackblur_mul[r];
    const unsigned shr = stackblur_shr[r];
    const int last = count - 1;

    std::uint64_t sum = 0, sumIn = 0, sumOut = 0;

    // The left half of the window is filled with the first pixel, weighted 1 up to r + 1 towards
    // the centre, as if the edge extended outwards.
    const std::uint8_t first = line[0];
    for (unsigned i = 0; i <= r; ++i)
    {
        stack[i] = first;
        sum += (std::uint64_t)first * (i + 1);
        sumOut += first;
    }

    int readIndex = 0;
    std::uint8_t next = first;
    for (unsigned i = 1; i <= r; ++i)
    {
        if (readIndex < last)
            next = line[(size_t)++readIndex * (size_t)step];
        stack[i + r] = next;
        sum += (std::uint64_t)next * (r + 1 - i);
        sumIn += next;
    }

    unsigned stackPointer = r;

    for (int x = 0; x < count; ++x)
    {
        // sum * mul >> shr approximates sum / (r + 1)^2: in the example above, 130 * 456 >> 12 =
        // 14.
        line[(size_t)x * (size_t)step] = (std::uint8_t)((sum * mul) >> shr);

        // Slides the window by one pixel: the outgoing half leaves sum, the oldest slot takes the
        // incoming pixel, and the two half sums trade the pixel that crosses the centre.
        sum -= sumOut;

        // The oldest slot is stackPointer - r modulo div, computed with + div so the unsigned
        // value cannot wrap below zero.
        unsigned stackStart = stackPointer + div - r;
        if (stackStart >= div)
            stackStart -= div;

        sumOut -= stack[stackStart];

        // `next` still holds the original value of the last pixel once the end is reached, even
        // though that pixel has been overwritten by then.
        if (readIndex < last)
            next = line[(size_t)++readIndex * (size_t)step];

        stack[stackStart] = next;
        sumIn += next;
        sum += sumIn;

        if (++stackPointer >= div)
            stackPointer = 0;

        // The slot after the new centre leaves the incoming half and joins the outgoing one.
        sumOut += stack[stackPointer];
        sumIn -= stack[stackPointer];
    }
}

// Stack Blur of every channel of the image, rows first, then columns. Radii 0 and 1 blur like 2,
// radii above 254 like 254.
void applyStackBlur(juce::Image& image, unsigned radius)
{
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);

    const unsigned r = juce::jlimit(2u, 254u, radius);
    // Sized for the largest clamped radius (2 * 254 + 1 entries) and reused by every line.
    std::array<std::uint8_t, 2 * 254 + 1> stack;

    // Each byte of a pixel is blurred as its own channel, so an ARGB image takes four row passes
    // and four column passes.
    for (int channel = 0; channel < data.pixelStride; ++channel)
    {
        // In a row, neighbouring values of a channel are pixelStride bytes apart.
        for (int y = 0; y < data.height; ++y)
            stackBlurLine(data.getLinePointer(y) + channel, data.width, data.pixelStride, r, stack.data());

        // Each column starts at its pixel's channel byte in the first row and steps down by
        // lineStride.
        for (int x = 0; x < data.width; ++x)
            stackBlurLine(data.data + (size_t)x * (size_t)data.pixelStride + (size_t)channel, data.height,
                          data.lineStride, r, stack.data());
    }
}

// NaN gives 0, and values beyond int's range give the nearest int, so huge path bounds cannot
// overflow the conversion.
int saturatingFloor(float v)
{
    if (std::isnan(v))
        return 0;
    const double d = std::floor((double)v);
    return (int)juce::jlimit((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(),
                             d);
}

int saturatingCeil(float v)
{
    if (std::isnan(v))
        return 0;
    const double d = std::ceil((double)v);
    return (int)juce::jlimit((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(),
                             d);
}

// Brings the 64-bit sums back into int range at the end.
int clampToInt(std::int64_t v)
{
    return (int)juce::jlimit<std::int64_t>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                           v);
}

// boundsWidth and boundsHeight are the size of the path's integer bounds, which spreadFactor
// scales against.
struct ShadowArea
{
    juce::Rectangle<int> area; // in g's coordinates
    int boundsWidth = 0, boundsHeight = 0;
};

// The part of the shadow that can show: the path's integer bounds moved by the offset and grown by
// the blur, within the clip region grown by the blur (so that blurring sees what lies just outside).
ShadowArea shadowAreaFor(const juce::Graphics& g, const juce::Path& path, juce::Point<int> offset,
                         unsigned radius)
{
    const auto bounds = path.getBounds();
    const std::int64_t left = saturatingFloor(bounds.getX());
    const std::int64_t top = saturatingFloor(bounds.getY());
    const std::int64_t right = saturatingCeil(bounds.getRight());
    const std::int64_t bottom = saturatingCeil(bounds.getBottom());

    // The sums are 64-bit and the radius is capped at 2^24. Example: bounds x 10 to 50, offset 4,
    // radius 8 give grow 9 and a shadow from 5 to 63. A clip from 0 to 30 grows to -9 to 39, so
    // the area runs from 5 to 39, 34 wide.
    const std::int64_t grow = (std::int64_t)std::min(radius, 1u << 24) + 1;

    const std::int64_t shadowLeft = left + offset.x - grow, shadowTop = top + offset.y - grow;
    const std::int64_t shadowRight = right + offset.x + grow, shadowBottom = bottom + offset.y + grow;

    const auto clip = g.getClipBounds();
    const std::int64_t clipLeft = (std::int64_t)clip.getX() - grow,
                       clipTop = (std::int64_t)clip.getY() - grow;
    const std::int64_t clipRight = (std::int64_t)clip.getRight() + grow;
    const std::int64_t clipBottom = (std::int64_t)clip.getBottom() + grow;

    const auto x0 = std::max(shadowLeft, clipLeft), y0 = std::max(shadowTop, clipTop);
    const auto x1 = std::min(shadowRight, clipRight), y1 = std::min(shadowBottom, clipBottom);

    ShadowArea result;
    result.boundsWidth = clampToInt(right - left);
    result.boundsHeight = clampToInt(bottom - top);

    // Without overlap the area stays empty, and isTooSmall rejects it.
    if (x1 > x0 && y1 > y0)
        result.area = {clampToInt(x0), clampToInt(y0), clampToInt(x1 - x0), clampToInt(y1 - y0)};

    return result;
}

// Scale factor that widens (sign +1) or narrows (sign -1) a shape `size` pixels across by `spread`.
// A shape without extent in that direction has nothing to scale: the factor stays 1.
float spreadFactor(int spread, int size, float sign)
{
    // Example: spread 4 across 40 pixels gives 1.1 when widening and 0.9 when narrowing.
    if (size <= 0)
        return 1.0f;
    return 1.0f + sign * (float)spread / (float)size;
}

juce::AffineTransform shadowTransform(const ShadowArea& a, juce::Point<int> offset, int spread, float sign)
{
    const auto translation = juce::AffineTransform::translation((float)(offset.x - a.area.getX()),
                                                                (float)(offset.y - a.area.getY()));
    // The scale is taken about the mask's centre, with width and height halved in integer
    // arithmetic, after the path has been moved into mask coordinates.
    return translation.scaled(spreadFactor(spread, a.boundsWidth, sign),
                              spreadFactor(spread, a.boundsHeight, sign), (float)(a.area.getWidth() / 2),
                              (float)(a.area.getHeight() / 2));
}

bool isTooSmall(const ShadowArea& a)
{
    // Empty areas fail this test too, so nothing past it sees a zero-sized mask.
    return a.area.getWidth() <= 2 || a.area.getHeight() <= 2;
}

// Paints `colour` through the blurred mask at the area's corner: each pixel gets the colour with its
// alpha scaled by the mask's value.
void paintThroughMask(juce::Graphics& g, const juce::Image& mask, juce::Point<int> at, juce::Colour colour)
{
    g.setColour(colour.withAlpha((juce::uint8)255)); // the image carries the alpha; draw it at full opacity
    // false draws the image's own pixels instead of filling its alpha with the current colour.
    g.drawImageAt(StackShadow::tint(mask, colour), at.x, at.y, false);
    g.setColour(colour);
}

// Cleared, single-channel and in software memory: the form that applyStackBlur and tint read byte
// by byte.
juce::Image makeMask(const ShadowArea& a)
{
    return juce::Image(juce::Image::SingleChannel, a.area.getWidth(), a.area.getHeight(), true,
                       juce::SoftwareImageType());
}
} // namespace

void StackShadow::drawOuterShadowForPath(juce::Graphics& g, const juce::Path& path) const
{
    const auto a = shadowAreaFor(g, path, offset, radius);
    if (isTooSmall(a))
        return;

    auto mask = makeMask(a);
    {
        juce::Graphics mg(mask);
        mg.setColour(juce::Colours::white);
        // The spread widens the shape before blurring.
        mg.fillPath(path, shadowTransform(a, offset, spread, 1.0f));
    }
    applyStackBlur(mask, radius);
    paintThroughMask(g, mask, a.area.getPosition(), colour);
}

void StackShadow::drawInnerShadowForPath(juce::Graphics& g, const juce::Path& path) const
{
    const auto a = shadowAreaFor(g, path, offset, radius);
    if (isTooSmall(a))
        return;

    auto mask = makeMask(a);
    {
        juce::Graphics mg(mask);
        mg.setColour(juce::Colours::white);
        // The stroke is centred on the narrowed outline; its width 2 * spread + 1 is one pixel for
        // spread 0 and seven for spread 3.
        const juce::PathStrokeType stroke((float)(2 * spread + 1), juce::PathStrokeType::mitered,
                                          juce::PathStrokeType::butt);
        mg.strokePath(path, stroke, shadowTransform(a, offset, spread, -1.0f));
    }
    applyStackBlur(mask, radius);

    // Restores the clip after painting only inside the path.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(path);
    paintThroughMask(g, mask, a.area.getPosition(), colour);
}

void StackShadow::drawForPath(juce::Graphics& g, const juce::Path& path, float thickness) const
{
    const auto a = shadowAreaFor(g, path, offset, radius);
    if (isTooSmall(a))
        return;

    auto mask = makeMask(a);
    {
        juce::Graphics mg(mask);
        mg.setColour(juce::Colours::white);
        const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded);
        // No spread here: the stroke is only moved by the offset into mask coordinates.
        mg.strokePath(path, stroke,
                      juce::AffineTransform::translation((float)(offset.x - a.area.getX()),
                                                         (float)(offset.y - a.area.getY())));
    }
    applyStackBlur(mask, radius);
    paintThroughMask(g, mask, a.area.getPosition(), colour);
}

void StackShadow::drawForImage(juce::Image& image) const
{
    if (image.isValid())
        applyStackBlur(image, radius);
}

juce::Image StackShadow::tint(const juce::Image& mask, juce::Colour colour)
{
    // Left uninitialised, since every pixel is written below.
    juce::Image shadow(juce::Image::ARGB, mask.getWidth(), mask.getHeight(), false,
                       juce::SoftwareImageType());
    const juce::Image::BitmapData source(mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(shadow, juce::Image::BitmapData::writeOnly);
    // The premultiplied colour scaled by the mask value is the finished ARGB pixel, so the blit
    // needs no colour fill.
    const auto premultiplied = colour.getPixelARGB();

    for (int y = 0; y < source.height; ++y)
    {
        const auto* in = source.getLinePointer(y);
        // The ARGB target holds one PixelARGB per pixel, so it is indexed by x.
        auto* out = reinterpret_cast<juce::PixelARGB*>(target.getLinePointer(y));
        for (int x = 0; x < source.width; ++x)
        {
            auto pixel = premultiplied;
            pixel.multiplyAlpha(in[x * source.pixelStride]);
            out[x] = pixel;
        }
    }
    return shadow;
}
