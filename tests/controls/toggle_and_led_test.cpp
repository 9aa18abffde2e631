/*
 * Tests the four looks of ImageToggleButton, which live in the process-wide juce::ImageCache under
 * fixed hash keys. The first paint draws all four, the painting button keeps them alive through
 * its members, and other buttons reuse them. If any one look has been dropped, the next paint
 * redraws all four. The file also checks the LED looks' pixels and ZarnTempoLed: the static
 * wantsLight decision from triangle and rate, the timerCallback poll that sets the lamp without
 * notifying listeners, and the darkened panel background. Because the cache is shared, the cache
 * tests use a fixture that empties it before and after each test.
 */
#include "ControlsTestSupport.h"
#include "look/ImageToggleButton.h"
#include "look/ZarnTempoLed.h"

#include <atomic>

using ImageHarness::paintComponent;
using ImageHarness::pixelAt;

namespace
{
// The keys of all four looks, used to check the state of the cache.
const juce::int64 allKeys[] = {ImageToggleButton::largeOnKey, ImageToggleButton::largeOffKey,
                               ImageToggleButton::smallOnKey, ImageToggleButton::smallOffKey};

// True while the cache still holds a valid image under the key.
bool cached(juce::int64 key)
{
    return juce::ImageCache::getFromHashCode(key).isValid();
}

// Every test starts with the four looks out of the process-wide cache: buttons of earlier tests are
// gone, so nothing but the cache holds the images and releasing unused images drops them.
struct ToggleCacheFixture : ::testing::Test
{
    void SetUp() override
    {
        // releaseUnusedImages drops only images that nothing else references, which is why no
        // button may survive from earlier tests.
        juce::ImageCache::releaseUnusedImages();
        for (auto key : allKeys)
            ASSERT_FALSE(cached(key)) << key;
    }
    // Releasing again so that a later test in the process does not inherit this test's looks.
    void TearDown() override { juce::ImageCache::releaseUnusedImages(); }

    static void setUpButton(ImageToggleButton& b, bool ledOnly, bool on)
    {
        // ledOnly selects the small 30 x 26 look, otherwise the large 50 x 45 one; the sizes match
        // the cached images' bounds checked below.
        b.ledOnly = ledOnly;
        b.setClickingTogglesState(true);
        b.setSize(ledOnly ? 30 : 50, ledOnly ? 26 : 45);
        b.setToggleState(on, juce::dontSendNotification);
    }
};
} // namespace

TEST_F(ToggleCacheFixture, FirstPaintCreatesTheFourLooksOnceAndOthersShareThem)
{
    ImageToggleButton first, second;
    setUpButton(first, false, true);
    setUpButton(second, true, false);

    // No button owns the looks before the first paint; painting creates them and makes the painter
    // the owner.
    EXPECT_FALSE(first.ownsSharedImages());
    paintComponent(first);
    EXPECT_TRUE(first.ownsSharedImages());

    struct Expected
    {
        juce::int64 key;
        juce::Image* member;
        int w, h;
    };
    const Expected expected[] = {{ImageToggleButton::largeOnKey, first.largeOnImage.get(), 50, 45},
                                 {ImageToggleButton::largeOffKey, first.largeOffImage.get(), 50, 45},
                                 {ImageToggleButton::smallOnKey, first.smallOnImage.get(), 30, 26},
                                 {ImageToggleButton::smallOffKey, first.smallOffImage.get(), 30, 26}};
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.key);
        const auto image = juce::ImageCache::getFromHashCode(e.key);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, e.w, e.h));
        // juce::Image equality compares the shared pixel data, so this checks identity, not merely
        // equal pixels.
        EXPECT_TRUE(image == *e.member); // the cache holds the very image the member keeps alive
    }

    paintComponent(second);
    paintComponent(first);
    // The second button's paint finds all four cached and neither redraws nor takes ownership.
    EXPECT_FALSE(second.ownsSharedImages());
    for (const auto& e : expected)
        EXPECT_TRUE(juce::ImageCache::getFromHashCode(e.key) == *e.member);
}

TEST_F(ToggleCacheFixture, OneDroppedLookMakesTheNextPaintDrawAllFourAgain)
{
    auto creator = std::make_unique<ImageToggleButton>();
    setUpButton(*creator, false, false);
    paintComponent(*creator);

    // Keep three looks alive elsewhere; when the creator goes, only the fourth can be dropped.
    juce::Array<juce::Image> kept;
    // These copies hold references to three looks, so after the creator is destroyed only smallOff
    // is unreferenced.
    for (auto key :
         {ImageToggleButton::largeOnKey, ImageToggleButton::largeOffKey, ImageToggleButton::smallOnKey})
        kept.add(juce::ImageCache::getFromHashCode(key));
    creator.reset();
    juce::ImageCache::releaseUnusedImages();
    ASSERT_FALSE(cached(ImageToggleButton::smallOffKey));
    ASSERT_TRUE(cached(ImageToggleButton::largeOnKey));

    ImageToggleButton next;
    setUpButton(next, false, true);
    // Because one look is missing, this paint draws all four again, and the button becomes the
    // owner of the new set.
    paintComponent(next);
    EXPECT_TRUE(next.ownsSharedImages());
    for (auto key : allKeys)
        EXPECT_TRUE(cached(key)) << key;
    EXPECT_TRUE(juce::ImageCache::getFromHashCode(ImageToggleButton::smallOffKey) == *next.smallOffImage);
}

TEST_F(ToggleCacheFixture, EachStateShowsItsCachedLookAndHoverOrPressChangeNothing)
{
    struct Case
    {
        bool ledOnly, on;
        juce::int64 key;
    };
    const Case cases[] = {{true, true, ImageToggleButton::smallOnKey},
                          {true, false, ImageToggleButton::smallOffKey},
                          {false, true, ImageToggleButton::largeOnKey},
                          {false, false, ImageToggleButton::largeOffKey}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        ImageToggleButton b;
        setUpButton(b, c.ledOnly, c.on);
        // The key depends only on ledOnly and the toggle state.
        EXPECT_EQ(b.currentImageKey(), c.key);
        const auto painted = paintComponent(b);
        const auto look = juce::ImageCache::getFromHashCode(c.key);
        // With a tolerance of 0, the painted button must match its cached look pixel for pixel.
        EXPECT_EQ(ImageHarness::compare(painted, look, 0).pixelsOverTolerance, 0);

        for (const bool over : {false, true})
            for (const bool down : {false, true})
            {
                // Painting with every combination of hover and press flags must give the same
                // pixels as the plain paint.
                const auto flagged = ImageHarness::paintWith(
                    b.getWidth(), b.getHeight(), [&](juce::Graphics& g) { b.paintButton(g, over, down); });
                EXPECT_EQ(ImageHarness::compare(flagged, painted, 0).pixelsOverTolerance, 0);
            }
    }
}

TEST_F(ToggleCacheFixture, LedLooksAndTheSmallLampInsideTheTempoLed)
{
    ImageToggleButton on, off;
    setUpButton(on, true, true);
    setUpButton(off, true, false);
    const auto onImage = paintComponent(on);
    const auto offImage = paintComponent(off);

    // LED body at (4, 4, 14, 7): lit 0xffaa0000 inside a black frame, dark 0xff450000 when off.
    EXPECT_EQ(pixelAt(onImage, 10, 7), juce::Colour(0xffaa0000));
    EXPECT_EQ(pixelAt(offImage, 10, 7), juce::Colour(0xff450000));
    // The frame corner at (4, 4) is black in the off look.
    EXPECT_EQ(pixelAt(offImage, 4, 4), juce::Colour(0xff000000));
    // Only the lit LED glows around its frame.
    EXPECT_GT(pixelAt(onImage, 10, 14).getAlpha(), 20);
    // Below the frame, the off look is fully transparent.
    EXPECT_EQ(pixelAt(offImage, 10, 14).getAlpha(), 0);

    // The 18 x 11 lamp of the tempo LED shows the top-left part of the 30 x 26 look.
    ImageToggleButton lamp;
    setUpButton(lamp, true, true);
    // Resizing after setUpButton keeps the small lit look but shows only its top-left 18 x 11
    // part.
    lamp.setSize(18, 11);
    const auto lampImage = paintComponent(lamp);
    EXPECT_EQ(
        ImageHarness::compare(lampImage, onImage.getClippedImage({0, 0, 18, 11}), 0).pixelsOverTolerance, 0);
}

namespace
{
// An LFO whose readings the test sets, published through atomics like the engine's.
struct FakeLfo : ZarnTempoLedSource
{
    std::atomic<double> triangle{0.0}, rate{1.0};
    double getTriangleValue() const noexcept override { return triangle.load(); }
    double getRateHz() const noexcept override { return rate.load(); }
};
} // namespace

TEST(TempoLed, LampStateForTriangleAndRate)
{
    struct Case
    {
        double triangle, rate;
        bool on;
    };
    // At 2 Hz the lamp follows the sign of the triangle, and only strictly positive values light
    // it (0.0 is off, 1e-9 is on). At 8 Hz it still follows the triangle. Above 8 Hz (8.01 and 30)
    // it is lit even for a negative or zero triangle.
    const Case cases[] = {{0.5, 2.0, true},   {-0.5, 2.0, false}, {0.0, 2.0, false},  {1e-9, 2.0, true},
                          {-0.9, 8.0, false}, {0.3, 8.0, true},   {-0.9, 8.01, true}, {0.0, 30.0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(ZarnTempoLed::wantsLight(c.triangle, c.rate), c.on)
            << c.triangle << " at " << c.rate << " Hz";
}

TEST(TempoLed, PollSwitchesTheLampSilentlyOnlyWhenTheWantedStateChanges)
{
    ZarnTempoLed led;
    auto source = std::make_unique<FakeLfo>();
    auto* lfo = source.get();
    // The LED takes ownership of the source; the raw pointer stays valid for as long as led lives.
    led.setSource(std::move(source));
    ControlsTest::ClickRecorder recorder;
    // The recorder catches any state-change notification from the lamp button.
    led.ledButton.addListener(&recorder);

    lfo->rate = 2.0;
    struct Step
    {
        double triangle;
        bool lit;
    };
    const Step steps[] = {{-0.4, false}, {0.2, true}, {0.9, true}, {0.0, false}, {-1.0, false}, {0.1, true}};
    for (const auto& s : steps)
    {
        lfo->triangle = s.triangle;
        led.timerCallback();
        EXPECT_EQ(led.ledOn, s.lit) << s.triangle;
        EXPECT_EQ(led.ledButton.getToggleState(), s.lit) << s.triangle;
    }

    // A click on the lamp toggles it; the next change of the wanted state sets it again.
    led.ledButton.setToggleState(false, juce::dontSendNotification);
    // The wanted state is still on and equals ledOn, so the poll leaves the button as the click
    // set it.
    led.timerCallback();
    EXPECT_FALSE(led.ledButton.getToggleState()); // wanted state unchanged: left alone
    lfo->triangle = -0.5;
    // The triangle dropping to -0.5 changes the wanted state to off; the rise to 0.5 then turns
    // the lamp back on.
    led.timerCallback();
    lfo->triangle = 0.5;
    led.timerCallback();
    EXPECT_TRUE(led.ledButton.getToggleState());

    // Every switch made by the poll was silent, so no listener saw a change.
    EXPECT_TRUE(recorder.states.empty());
    led.ledButton.removeListener(&recorder);
}

TEST(TempoLed, WithoutASourceThePollDoesNothing)
{
    ZarnTempoLed led;
    // Without a source the poll leaves ledOn false, and the component still paints opaque.
    led.timerCallback();
    EXPECT_FALSE(led.ledOn);
    EXPECT_TRUE(led.isOpaque());
}

TEST(TempoLed, BackgroundIsThePanelColourDarkened)
{
    // The panel colour installed here is the base that the background darkens.
    ControlsTest::installTheme(juce::Colour(0xff919090));
    ZarnTempoLed led;
    led.setSize(22, 20);
    const auto image = paintComponent(led);
    // 0x91 / 1.1 = 131.8 -> 131, 0x90 / 1.1 = 130.9 -> 130
    EXPECT_EQ(pixelAt(image, 0, 0), juce::Colour(131, 130, 130));
    // The bottom-right pixel matches as well, so the whole 22 x 20 area is filled with the
    // darkened colour.
    EXPECT_EQ(pixelAt(image, 21, 19), juce::Colour(131, 130, 130));
}
