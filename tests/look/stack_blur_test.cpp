/*
 * Checks the Stack Blur that StackShadow applies to an image against a slow exact reference. It
 * also tests radius clamping, uniform images staying unchanged, a single point keeping its ink,
 * colour images and invalid images. Random single-channel masks come from randomMask and are read
 * back flat by valuesOf, and referenceBlur computes the expected values from that same flat
 * row-major vector. Every blur goes through the blur helper, so each test exercises drawForImage
 * with black, no offset and no spread, varying only the radius.
 */
#include "look/StackShadow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Fills a cleared single-channel software image with uniform random bytes; the same seed always
// gives the same image, so each case is repeatable.
juce::Image randomMask(int width, int height, juce::int64 seed)
{
    juce::Random random(seed);
    juce::Image image(juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *data.getPixelPointer(x, y) = (juce::uint8)random.nextInt(256);
    return image;
}

// Flattens the image row by row into width * height ints at index y * width + x, the layout
// referenceBlur indexes.
std::vector<int> valuesOf(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    std::vector<int> values;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            values.push_back(*data.getPixelPointer(x, y));
    return values;
}

// The blur written the slow, obvious way: each pass convolves with the triangular kernel
// (r + 1 - |i|) / (r + 1)^2, edge pixels repeated, in exact arithmetic; the result is truncated once
// at the end. Stack Blur truncates after each pass and divides by multiply-and-shift, which keeps it
// within one step of this.
std::vector<int> referenceBlur(const std::vector<int>& values, int width, int height, int r)
{
    // The triangle's weights sum to (r + 1) + 2 * (1 + ... + r) = (r + 1)^2; for r = 2 that is 1 +
    // 2 + 3 + 2 + 1 = 9, so dividing by norm keeps a uniform image unchanged.
    const double norm = (double)(r + 1) * (r + 1);
    std::vector<double> v(values.begin(), values.end());
    // One separable pass: index maps (line, position) to the flat offset, so the same loop runs
    // along rows or along columns; writing into a fresh buffer means every sample reads the
    // previous pass's values, not ones already changed.
    auto pass = [&](int lines, int length, auto index)
    {
        std::vector<double> out(v.size());
        for (int line = 0; line < lines; ++line)
            for (int p = 0; p < length; ++p)
            {
                double sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += (r + 1 - std::abs(i)) * v[(size_t)index(line, juce::jlimit(0, length - 1, p + i))];
                out[(size_t)index(line, p)] = sum / norm;
            }
        v = out;
    };
    // Rows first, then columns; the two clamped passes act on different axes, so in exact
    // arithmetic their order does not matter.
    pass(height, width, [&](int y, int x) { return y * width + x; });
    pass(width, height, [&](int x, int y) { return y * width + x; });

    std::vector<int> result;
    for (double d : v)
        result.push_back((int)std::floor(d + 1e-9));
    return result;
}

// Blurs the image in place; colour, offset and spread are fixed so only the radius varies between
// calls.
void blur(juce::Image& image, unsigned radius)
{
    StackShadow(juce::Colours::black, {}, radius, 0).drawForImage(image);
}
} // namespace

TEST(StackBlur, MatchesThePlainTriangularBlurWithinOneOnRandomImages)
{
    struct Case
    {
        int width, height, radius;
    };
    // Odd widths give padded lines; tiny and thin images check the edge replication when the
    // kernel is wider than the image.
    const Case cases[] = {{3, 3, 2},     {17, 5, 3},    {64, 48, 2},   {61, 37, 5},
                          {40, 90, 8},   {23, 31, 17},  {7, 120, 40},  {130, 9, 64},
                          {50, 50, 254}, {90, 70, 180}, {33, 200, 100}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String::formatted("%dx%d radius %d", c.width, c.height, c.radius).toStdString());
        // The seed mixes width and radius so cases get different masks; the expected values are
        // taken before the blur overwrites the image.
        auto image = randomMask(c.width, c.height, 1000 + c.width * 7 + c.radius);
        const auto expected = referenceBlur(valuesOf(image), c.width, c.height, c.radius);

        blur(image, (unsigned)c.radius);
        const auto actual = valuesOf(image);

        // Only the worst pixel is checked, so a single value two steps off fails its case.
        int worst = 0;
        for (size_t i = 0; i < actual.size(); ++i)
            worst = juce::jmax(worst, std::abs(actual[i] - expected[i]));
        EXPECT_LE(worst, 1);
    }
}

TEST(StackBlur, RadiiOutsideTheTablesAreClamped)
{
    struct Case
    {
        unsigned radius, actsLike;
    };
    // Each radius must give exactly the pixels of the radius it acts like: 0 and 1 behave as 2,
    // and anything from 255 up, even 100000, behaves as 254.
    const Case cases[] = {{0, 2}, {1, 2}, {255, 254}, {300, 254}, {100000, 254}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE("radius " + std::to_string(c.radius));
        auto image = randomMask(80, 70, 7);
        // createCopy gives a separate image, so blurring one leaves the other as it was for the
        // comparison.
        auto reference = image.createCopy();
        blur(image, c.radius);
        blur(reference, c.actsLike);
        EXPECT_EQ(valuesOf(image), valuesOf(reference));
    }
}

TEST(StackBlur, UniformImagesStayUnchangedAtEveryRadius)
{
    // Catches a wrong multiplier or shift for any radius: mul / 2^shr must be 1 / (r + 1)^2
    // closely enough that no value drifts.
    for (unsigned radius = 2; radius <= 254; ++radius)
        for (int value : {1, 77, 128, 254, 255})
        {
            juce::Image image(juce::Image::SingleChannel, 9, 6, false, juce::SoftwareImageType());
            // Clearing a single-channel image with a colour of alpha value sets every byte to
            // value; 9 x 6 is narrower than most radii, so nearly every sample comes from edge
            // replication.
            image.clear(image.getBounds(), juce::Colour::fromRGBA(255, 255, 255, (juce::uint8)value));
            const auto before = valuesOf(image);
            blur(image, radius);
            // ASSERT stops at the first drift instead of reporting all 253 * 5 = 1265
            // combinations.
            ASSERT_EQ(valuesOf(image), before) << "radius " << radius << ", value " << value;
        }
}

TEST(StackBlur, KeepsTheAmountOfInkOfASinglePoint)
{
    // A point away from the edges spreads into the kernel's footprint and keeps (within rounding)
    // its total; it does not move.
    juce::Image image(juce::Image::SingleChannel, 61, 61, true, juce::SoftwareImageType());
    // The point sits 30 pixels from every edge, well beyond radius 6, so no ink reaches an edge to
    // be replicated.
    image.setPixelAt(30, 30, juce::Colour::fromRGBA(255, 255, 255, 255));
    blur(image, 6);

    const auto values = valuesOf(image);
    long total = 0, momentX = 0, momentY = 0;
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 61; ++x)
        {
            const int v = values[(size_t)(y * 61 + x)];
            total += v;
            momentX += v * x;
            momentY += v * y;
            // The footprint is the (2r + 1) square, 13 x 13 here; anything outside it must be
            // exactly zero.
            if (std::abs(x - 30) > 6 || std::abs(y - 30) > 6)
            {
                EXPECT_EQ(v, 0) << "at " << x << "," << y;
            }
        }
    ASSERT_GT(total, 0);
    // The centroid momentX / total must stay at 30 to within 1e-9; the symmetric kernel puts equal
    // ink on each side.
    EXPECT_NEAR((double)momentX / (double)total, 30.0, 1e-9);
    EXPECT_NEAR((double)momentY / (double)total, 30.0, 1e-9);
}

TEST(StackBlur, BlursEveryChannelOfAColourImageAndIgnoresInvalidImages)
{
    // Both images get the same white rectangle, so after the same blur the colour image's alpha
    // must equal the mask at every pixel.
    auto colourImage = juce::Image(juce::Image::ARGB, 30, 20, true, juce::SoftwareImageType());
    auto alphaOnly = juce::Image(juce::Image::SingleChannel, 30, 20, true, juce::SoftwareImageType());
    for (auto* image : {&colourImage, &alphaOnly})
    {
        juce::Graphics g(*image);
        g.setColour(juce::Colours::white);
        g.fillRect(10, 5, 6, 9);
    }

    blur(colourImage, 4);
    blur(alphaOnly, 4);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
        {
            const auto argb = colourImage.getPixelAt(x, y);
            EXPECT_EQ(argb.getAlpha(), alphaOnly.getPixelAt(x, y).getAlpha()) << x << "," << y;
            // With red blurred exactly as alpha, the unpremultiplied red stays 255 wherever any
            // alpha is left.
            if (argb.getAlpha() > 0)
            {
                EXPECT_EQ(argb.getRed(), 255) << x << "," << y; // premultiplied channels blurred alike
            }
        }

    // A default-constructed Image is invalid; the blur must return without making it valid.
    juce::Image invalid;
    blur(invalid, 4);
    EXPECT_FALSE(invalid.isValid());
}
