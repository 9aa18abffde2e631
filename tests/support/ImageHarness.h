#pragma once

// Offscreen drawing for tests: paint components or drawing code into images without a display,
// compare them with reference PNGs, and probe pixels where a rule is exact.
//
// Typical use:
//
//   juce::ComboBox box;
//   box.setBounds (0, 0, 120, 24);
//   auto image = ImageHarness::paintComponent (box);
//   EXPECT_TRUE (ImageHarness::matchesReference (image, "combo-box-enabled"));
//   EXPECT_EQ (ImageHarness::pixelAt (image, 1, 1), juce::Colour (0xff202020));
//
// Reference images live in tests/data/reference-images/<name>.png. They are made by our own build:
// run tools/update-reference-images.sh (which runs the test binaries with
// QUENDEL_UPDATE_REFERENCE_IMAGES=1, so matchesReference writes instead of comparing), look at the
// new images, and commit them. When a comparison fails, the actual image and a difference image are
// written to <build>/test-output/reference-images/ for inspection, and the failure names them.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ImageHarness
{
// Paints the component (and its children) into an ARGB image of its size, cleared to transparent
// first. `scale` renders at that many image pixels per component pixel. The component needs no
// parent and no window.
juce::Image paintComponent(juce::Component& component, float scale = 1.0f);

// Runs `draw` on a graphics context of a fresh ARGB image of the given size, cleared to `background`.
juce::Image paintWith(int width, int height, const std::function<void(juce::Graphics&)>& draw,
                      juce::Colour background = juce::Colours::transparentBlack);

// The pixel at (x, y), unpremultiplied; single-channel images give white with the stored value as
// alpha. Outside the image: transparent black.
juce::Colour pixelAt(const juce::Image& image, int x, int y);

// Number of pixels inside `area` (the whole image when empty) for which `predicate` holds.
int countPixels(const juce::Image& image, const std::function<bool(juce::Colour)>& predicate,
                juce::Rectangle<int> area = {});

// Smallest rectangle holding every pixel whose alpha is above `alphaThreshold`; empty if none.
juce::Rectangle<int> alphaBounds(const juce::Image& image, juce::uint8 alphaThreshold = 0);

struct Difference
{
    bool sameSize = false;
    int maxChannelDifference = 0; // largest difference of any channel of any pixel, 0..255
    int pixelsOverTolerance = 0;  // pixels with a channel differing by more than the tolerance
    juce::Point<int> worstPixel;
};

// Whether two images of one size and format hold the same bytes in every pixel.
bool samePixels(const juce::Image& a, const juce::Image& b);

// Channel-by-channel comparison of two images (premultiplied ARGB values).
Difference compare(const juce::Image& actual, const juce::Image& expected, int tolerance);

// Compares `image` with tests/data/reference-images/<name>.png: passes when both have the same size
// and at most `allowedPixels` pixels differ by more than `tolerance` in any channel. In update mode
// (QUENDEL_UPDATE_REFERENCE_IMAGES=1) it writes the reference instead and passes.
::testing::AssertionResult matchesReference(const juce::Image& image, const juce::String& name,
                                            int tolerance = 8, int allowedPixels = 0);

bool isUpdatingReferences();
juce::File referenceImageFolder();
} // namespace ImageHarness
