// An image copied row by row into the target's pixels must give exactly what the framework's own
// drawing of it gives, over any content, under any clip of rectangles; where the drawing is not a
// whole-pixel copy, the rows are left to the framework.

#include "look/WholePixelImageCopy.h"

#include "support/ImageHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Premultiplied pixels of every kind: transparent, opaque and in between.
juce::Image randomImage(int width, int height, juce::int64 seed, bool opaque)
{
    juce::Random random(seed);
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Kind 0 gives a transparent pixel, kind 1 an opaque one, and kinds 2 and 3 any alpha;
            // with opaque set, every pixel gets 255.
            const int kind = random.nextInt(4);
            const auto alpha = opaque ? 255 : kind == 0 ? 0 : kind == 1 ? 255 : random.nextInt(256);
            juce::PixelARGB pixel((juce::uint8)alpha, (juce::uint8)random.nextInt(256),
                                  (juce::uint8)random.nextInt(256), (juce::uint8)random.nextInt(256));
            // Premultiplying scales the colour channels by alpha, so no channel exceeds alpha.
            pixel.premultiply();
            *reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y)) = pixel;
        }
    return image;
}

// Splits a word from the top byte down into alpha, red, green and blue, the order PixelARGB's
// constructor takes.
juce::PixelARGB pixelOf(juce::uint32 argb)
{
    return {(juce::uint8)(argb >> 24), (juce::uint8)(argb >> 16), (juce::uint8)(argb >> 8),
            (juce::uint8)argb};
}

// One drawing situation, and whether WholePixelImageCopy::draw is expected to copy it itself.
struct Case
{
    const char* what;
    std::function<void(juce::Graphics&)> setUp; // origin, transform, clip, opacity, quality
    juce::AffineTransform transform;            // the image's own
    bool copiedByRows;
};
} // namespace

TEST(WholePixelImageCopy, GivesTheFrameworksPixelsOrLeavesTheDrawingToIt)
{
    using T = juce::AffineTransform;
    const auto none = [](juce::Graphics&) {};
    // Expected to be copied: whole-pixel moves, sub-pixel moves the renderer rounds or samples at
    // low quality, and rectangle clips; left to the framework: a 2.5 move, any scale, an ellipse
    // clip and partial opacity.
    const Case cases[] = {
        {"a whole-pixel move", none, T::translation(9.0f, 5.0f), true},
        {"partly outside the target", none, T::translation(-7.0f, 30.0f), true},
        {"an origin and a scale of 1 in the context",
         [](juce::Graphics& g)
         {
             g.setOrigin({4, -3});
             g.addTransform(T::scale(1.0f));
         },
         T::translation(5.0f, 6.0f), true},
        {"a clip with a hole and a second rectangle",
         [](juce::Graphics& g)
         {
             g.reduceClipRegion(3, 2, 30, 25);
             g.excludeClipRegion({10, 8, 7, 9});
         },
         T::translation(4.0f, 1.0f), true},
        {"a sub-pixel move the renderer rounds away", none, T::translation(2.1f, 3.05f), true},
        {"a sub-pixel move at low quality",
         [](juce::Graphics& g) { g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality); },
         T::translation(2.6f, 3.4f), true},
        {"a sub-pixel move the renderer resamples", none, T::translation(2.5f, 3.0f), false},
        {"a scaled image", none, T::scale(2.0f).translated(3.0f, 3.0f), false},
        {"a context scaled by 1.5", [](juce::Graphics& g) { g.addTransform(T::scale(1.5f)); },
         T::translation(2.0f, 2.0f), false},
        {"a clip that is not rectangles",
         [](juce::Graphics& g)
         {
             juce::Path ellipse;
             ellipse.addEllipse(2.0f, 2.0f, 30.0f, 20.0f);
             g.reduceClipRegion(ellipse);
         },
         T::translation(3.0f, 3.0f), false},
        {"half opacity", [](juce::Graphics& g) { g.setOpacity(0.5f); }, T::translation(3.0f, 3.0f), false},
    };

    juce::int64 seed = 1;
    for (const bool opaque : {false, true})
        for (const auto& c : cases)
        {
            const auto what = std::string(c.what) + (opaque ? ", opaque image" : ", image with alpha");
            // The seed advances for every image, so each case in both modes draws fresh content.
            const auto image = randomImage(23, 17, seed++, opaque);
            // The opaque flag passed to draw must match what isOpaque reports for the image.
            ASSERT_EQ(WholePixelImageCopy::isOpaque(image), opaque);
            const auto target = randomImage(40, 36, seed++, false);
            // Both targets start from the same random content with alpha, so blending over
            // existing pixels is checked, not just copying onto clear ones.
            auto byFramework = target.createCopy();
            auto byRows = target.createCopy();
            {
                juce::Graphics g(byFramework);
                c.setUp(g);
                g.drawImageTransformed(image, c.transform);
            }
            bool copied = false;
            {
                juce::Graphics g(byRows);
                c.setUp(g);
                copied = WholePixelImageCopy::draw(g, image, c.transform, opaque);
                // When draw declines, the target must be untouched; the framework then draws, so
                // the final comparison holds either way.
                if (!copied)
                {
                    EXPECT_TRUE(ImageHarness::samePixels(byRows, target))
                        << what << ": drew although it declined";
                    g.drawImageTransformed(image, c.transform);
                }
            }
            EXPECT_EQ(copied, c.copiedByRows) << what;
            // The result must match the framework's drawing pixel for pixel.
            EXPECT_TRUE(ImageHarness::samePixels(byRows, byFramework)) << what;
        }
}

TEST(WholePixelImageCopy, LeavesAContextThatIsNotTheSoftwareRendererToTheFramework)
{
    juce::MemoryOutputStream out;
    // A PostScript renderer writing to memory gives a context of another kind; draw must return
    // false and pixelTransformOf must give no transform.
    juce::LowLevelGraphicsPostScriptRenderer postScript(out, "test", 40, 40);
    juce::Graphics g(postScript);
    EXPECT_FALSE(WholePixelImageCopy::draw(g, randomImage(4, 4, 7, true), {}, true));
    EXPECT_FALSE(WholePixelImageCopy::pixelTransformOf(g).has_value());
}

TEST(WholePixelImageCopy, RowBlendIsTheFrameworksPixelBlendForEveryAlpha)
{
    juce::Random random(42);
    // 256 alphas times 64 gives 16384 pixels; even-indexed ones are premultiplied, odd ones keep
    // colour channels that may exceed alpha.
    std::vector<juce::uint32> source, destination;
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int i = 0; i < 64; ++i)
        {
            // Premultiplied pixels, and words of any bits: the two blends must agree on both.
            juce::PixelARGB pixel((juce::uint8)alpha, (juce::uint8)random.nextInt(256),
                                  (juce::uint8)random.nextInt(256), (juce::uint8)random.nextInt(256));
            if (i % 2 == 0)
                pixel.premultiply();
            source.push_back(pixel.getNativeARGB());
            // Destination words are random 32-bit values, any bits.
            destination.push_back((juce::uint32)random.nextInt());
        }
    // Blends into a copy so destination keeps the originals for the expected values; the rows
    // below grow from 1 to 13 pixels, then start again at 1, and the last row is cut to what
    // remains.
    auto blended = destination;
    // Rows of every length up to a few steps of several pixels, and their remainders.
    for (size_t start = 0, length = 1; start < source.size(); start += length, length = length % 13 + 1)
        WholePixelImageCopy::blendRow(blended.data() + start, source.data() + start,
                                      (int)std::min(length, source.size() - start));
    for (size_t i = 0; i < source.size(); ++i)
    {
        auto expected = pixelOf(destination[i]);
        // The expected pixel is the framework's own PixelARGB::blend of the source over the
        // destination.
        expected.blend(pixelOf(source[i]));
        ASSERT_EQ(blended[i], expected.getNativeARGB())
            << "source " << std::hex << source[i] << " over " << destination[i];
    }
}
