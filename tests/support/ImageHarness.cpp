/*
 * Paints components or drawing functions into software ARGB images, measures them pixel by pixel,
 * and compares them with PNG references kept in the test data folder. In matchesReference, a
 * nonzero integer in QUENDEL_UPDATE_REFERENCE_IMAGES makes the image the new reference. Otherwise
 * the image is round-tripped through PNG and compared channel by channel with the reference. On a
 * mismatch, the actual image and a difference picture are written under the build folder's
 * test-output/reference-images.
 */
#include "support/ImageHarness.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <cstring>

namespace ImageHarness
{
namespace
{
juce::File failureOutputFolder()
{
    return testpaths::buildFolder().getChildFile("test-output").getChildFile("reference-images");
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first to
    // replace it whole.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, out);
}

juce::Image asArgb(const juce::Image& image)
{
    // compare reads four bytes per pixel, so images in other formats are converted first.
    return image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat(juce::Image::ARGB);
}

// A picture of where two images differ: red where a channel differs by more than the tolerance,
// faint grey where they agree.
juce::Image differenceImage(const juce::Image& actual, const juce::Image& expected, int tolerance)
{
    const int w = juce::jmax(actual.getWidth(), expected.getWidth());
    const int h = juce::jmax(actual.getHeight(), expected.getHeight());
    juce::Image diff(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto a = actual.getPixelAt(x, y).getPixelARGB();
            const auto e = expected.getPixelAt(x, y).getPixelARGB();
            // A pixel's difference is its largest single-channel difference: one channel off by 10
            // with the rest equal gives 10.
            const int d =
                juce::jmax(std::abs(a.getAlpha() - e.getAlpha()), std::abs(a.getRed() - e.getRed()),
                           std::abs(a.getGreen() - e.getGreen()), std::abs(a.getBlue() - e.getBlue()));
            diff.setPixelAt(x, y, d > tolerance ? juce::Colours::red : juce::Colour(0x40808080));
        }
    return diff;
}
} // namespace

juce::Image paintComponent(juce::Component& component, float scale)
{
    const auto bounds = component.getLocalBounds();
    const int w = juce::roundToInt((float)bounds.getWidth() * scale);
    const int h = juce::roundToInt((float)bounds.getHeight() * scale);
    // The scaled size is rounded and kept at least 1 by 1. A 200 by 100 component at scale 1.5
    // gives a 300 by 150 image, and the transform draws at that scale.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, w), juce::jmax(1, h), true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        component.paintEntireComponent(g, true);
    }
    return image;
}

juce::Image paintWith(int width, int height, const std::function<void(juce::Graphics&)>& draw,
                      juce::Colour background)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, width), juce::jmax(1, height), true,
                      juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        // The image starts cleared to transparent, so a transparent background leaves it that way.
        if (!background.isTransparent())
            g.fillAll(background);
        draw(g);
    }
    return image;
}

juce::Colour pixelAt(const juce::Image& image, int x, int y)
{
    // Outside the bounds, or for an invalid image, transparent black is returned instead of a
    // read.
    if (!image.isValid() || !image.getBounds().contains(x, y))
        return juce::Colours::transparentBlack;
    return image.getPixelAt(x, y);
}

int countPixels(const juce::Image& image, const std::function<bool(juce::Colour)>& predicate,
                juce::Rectangle<int> area)
{
    // An empty area means the whole image. Any other area is clipped to the image, so its parts
    // outside count nothing.
    const auto region = area.isEmpty() ? image.getBounds() : area.getIntersection(image.getBounds());
    int count = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (predicate(image.getPixelAt(x, y)))
                ++count;
    return count;
}

juce::Rectangle<int> alphaBounds(const juce::Image& image, juce::uint8 alphaThreshold)
{
    // The start values lie outside the image, so the first pixel found sets all four edges. right
    // stays -1 when no pixel passes.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > alphaThreshold)
            {
                left = juce::jmin(left, x);
                right = juce::jmax(right, x);
                top = juce::jmin(top, y);
                bottom = juce::jmax(bottom, y);
            }
    if (right < 0)
        return {};
    // The edges are inclusive: pixels at (2, 3) and (5, 4) give x 2, y 3, width 4, height 2.
    return {left, top, right - left + 1, bottom - top + 1};
}

// Both images must have the same size and pixel format. Only width times pixel stride bytes are
// compared per row, so any padding at a row's end never matters.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y), (size_t)(da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

Difference compare(const juce::Image& actual, const juce::Image& expected, int tolerance)
{
    Difference result;
    // Invalid or differently sized images stop here, with the other fields at their defaults.
    result.sameSize = actual.isValid() && expected.isValid() && actual.getBounds() == expected.getBounds();
    if (!result.sameSize)
        return result;

    const auto a = asArgb(actual), e = asArgb(expected);
    const juce::Image::BitmapData ad(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData ed(e, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < ad.height; ++y)
        for (int x = 0; x < ad.width; ++x)
        {
            const auto* ap = ad.getPixelPointer(x, y);
            const auto* ep = ed.getPixelPointer(x, y);
            int worst = 0;
            // Channel order does not matter, because all four bytes are compared and only the
            // largest difference is kept.
            for (int c = 0; c < 4; ++c)
                worst = juce::jmax(worst, std::abs((int)ap[c] - (int)ep[c]));
            if (worst > tolerance)
                ++result.pixelsOverTolerance;
            // The strict comparison keeps the first pixel, in row order, that reaches the largest
            // difference.
            if (worst > result.maxChannelDifference)
            {
                result.maxChannelDifference = worst;
                result.worstPixel = {x, y};
            }
        }
    return result;
}

bool isUpdatingReferences()
{
    const char* value = std::getenv("QUENDEL_UPDATE_REFERENCE_IMAGES");
    // Only a value that parses as a nonzero integer turns updating on; a word such as "yes" parses
    // as 0.
    return value != nullptr && juce::String(value).getIntValue() != 0;
}

juce::File referenceImageFolder()
{
    return testpaths::dataFolder().getChildFile("reference-images");
}

::testing::AssertionResult matchesReference(const juce::Image& image, const juce::String& name, int tolerance,
                                            int allowedPixels)
{
    const auto referenceFile = referenceImageFolder().getChildFile(name + ".png");

    // In update mode no comparison is made, and success means only that the file was written.
    if (isUpdatingReferences())
    {
        if (!writePng(asArgb(image), referenceFile))
            return ::testing::AssertionFailure() << "could not write " << referenceFile.getFullPathName();
        return ::testing::AssertionSuccess() << "wrote " << referenceFile.getFullPathName();
    }

    if (!referenceFile.existsAsFile())
        return ::testing::AssertionFailure() << "no reference image " << referenceFile.getFullPathName()
                                             << " (make it with tools/update-reference-images.sh)";

    const auto expected = juce::ImageFileFormat::loadFrom(referenceFile);
    if (!expected.isValid())
        return ::testing::AssertionFailure()
               << "unreadable reference image " << referenceFile.getFullPathName();

    // Compare what the PNG round trip would give, so that premultiplication rounding never counts.
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat().writeImageToStream(asArgb(image), encoded);
    const auto actual = juce::ImageFileFormat::loadFrom(encoded.getData(), encoded.getDataSize());

    // The reloaded copy, not the image passed in, is what gets compared and what the difference
    // picture shows.
    const auto difference = compare(actual, expected, tolerance);
    // Up to allowedPixels pixels may exceed the tolerance; a size mismatch always fails.
    if (difference.sameSize && difference.pixelsOverTolerance <= allowedPixels)
        return ::testing::AssertionSuccess();

    const auto out = failureOutputFolder();
    // The image passed in is saved here, not the round-tripped copy used in the comparison.
    writePng(asArgb(image), out.getChildFile(name + ".actual.png"));
    writePng(differenceImage(actual, expected, tolerance), out.getChildFile(name + ".diff.png"));

    auto failure = ::testing::AssertionFailure();
    failure << "image \"" << name << "\" differs from its reference: ";
    if (!difference.sameSize)
        failure << "size " << actual.getWidth() << "x" << actual.getHeight() << ", reference "
                << expected.getWidth() << "x" << expected.getHeight();
    else
        failure << difference.pixelsOverTolerance << " pixels over tolerance " << tolerance << " (allowed "
                << allowedPixels << "), largest channel difference " << difference.maxChannelDifference
                << " at (" << difference.worstPixel.x << ", " << difference.worstPixel.y << ")";
    failure << "; actual and difference images in " << out.getFullPathName();
    return failure;
}
} // namespace ImageHarness
