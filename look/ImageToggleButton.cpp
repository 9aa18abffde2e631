/*
 * Implements a toggle that paints a shared image for its state. The first paint that finds any of
 * the four keys missing from the framework's image cache draws all four looks into this button's
 * members and adds the ones the cache lacks. After that, painting looks up the key for the current
 * state and blits it. clicked and timerCallback implement the momentary reset.
 */
#include "look/ImageToggleButton.h"

#include "look/StackShadow.h"

namespace
{
juce::Path rectanglePath(float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle(x, y, w, h);
    return p;
}

bool isCached(juce::int64 key)
{
    return juce::ImageCache::getFromHashCode(key).isValid();
}
} // namespace

ImageToggleButton::ImageToggleButton() : juce::Button(juce::String()) {}

ImageToggleButton::~ImageToggleButton()
{
    stopTimer();
}

void ImageToggleButton::clicked()
{
    // A click on a momentary button restarts the 200 ms timer, so rapid clicks reset once, 200 ms
    // after the last one.
    if (momentary)
        startTimer(momentaryResetMs);
}

void ImageToggleButton::timerCallback()
{
    // Stopping first makes the timer fire only once per click.
    stopTimer();
    setToggleState(false, juce::dontSendNotification);
}

juce::int64 ImageToggleButton::currentImageKey() const
{
    const bool on = getToggleState();
    if (ledOnly)
        return on ? smallOnKey : smallOffKey;
    return on ? largeOnKey : largeOffKey;
}

void ImageToggleButton::createSharedImages()
{
    struct Look
    {
        juce::int64 key;
        std::unique_ptr<juce::Image>* member;
        int width, height;
        bool on, ledOnlyLook;
    };
    // Each look is drawn with this button's greenWhenOff, so every button shows the off glow of
    // whichever button drew the images.
    const Look looks[] = {{largeOnKey, &largeOnImage, 50, 45, true, false},
                          {largeOffKey, &largeOffImage, 50, 45, false, false},
                          {smallOnKey, &smallOnImage, 30, 26, true, true},
                          {smallOffKey, &smallOffImage, 30, 26, false, true}};

    for (const auto& look : looks)
    {
        *look.member = std::make_unique<juce::Image>(juce::Image::ARGB, look.width, look.height, true);
        juce::Graphics g(**look.member);
        makeButtonImage(g, look.on, look.ledOnlyLook);
    }
    // The framework's cache appends rather than replaces, and finds the oldest entry of a key
    // first: a fresh image is only added under a key that has none, so no unreachable copies pile up.
    for (const auto& look : looks)
        if (!isCached(look.key))
            juce::ImageCache::addImageToCache(**look.member, look.key);
}

void ImageToggleButton::paintButton(juce::Graphics& g, bool, bool)
{
    // Regenerating when any key is gone also covers images the cache has dropped. Looks still
    // cached keep their entry, and only the missing ones are added.
    if (!isCached(smallOnKey) || !isCached(smallOffKey) || !isCached(largeOnKey) || !isCached(largeOffKey))
        createSharedImages();

    const auto image = juce::ImageCache::getFromHashCode(currentImageKey());
    // Nothing is drawn when the cache has no image or the clip is empty; otherwise the image is
    // blitted unscaled at the top left.
    if (!image.isValid() || g.isClipEmpty())
        return;
    g.drawImageAt(image, 0, 0);
}

void ImageToggleButton::makeButtonImage(juce::Graphics& g, bool on, bool ledOnlyLook)
{
    const float lx = ledOnlyLook ? 4.0f : 13.0f;
    const float ly = ledOnlyLook ? 4.0f : 7.0f;
    const auto led = rectanglePath(lx, ly, 14.0f, 7.0f);

    g.setColour(juce::Colour(0xff000000));
    g.fillRect(lx, ly, 14.0f, 7.0f);

    // When on, the LED gets a red glow and a red face. When off, it gets a dark red face, or a
    // translucent green glow and face when greenWhenOff is set.
    if (on)
    {
        StackShadow(juce::Colour(0xffaa0000), {0, 0}, 7, 0).drawOuterShadowForPath(g, led);
        g.setColour(juce::Colour(0xffaa0000));
    }
    else
    {
        g.setColour(juce::Colour(0xff450000));
        if (greenWhenOff)
        {
            StackShadow(juce::Colour(0xaa00aa00), {0, 0}, 7, 0).drawOuterShadowForPath(g, led);
            g.setColour(juce::Colour(0xaa00aa00));
        }
    }
    g.fillRect(lx + 1.0f, ly + 1.0f, 12.0f, 5.0f);

    if (ledOnlyLook)
        return;

    // Pressed (close, soft shadow) when on, raised (offset shadow) when off.
    const auto body = rectanglePath(3.0f, 18.0f, 34.0f, 14.0f);
    if (on)
        StackShadow(juce::Colour(0x66000000), {0, 0}, 10, 0).drawOuterShadowForPath(g, body);
    else
        StackShadow(juce::Colour(0x66000000), {3, 3}, 6, 0).drawOuterShadowForPath(g, body);

    g.setColour(juce::Colour(0xbb000000));
    g.fillRoundedRectangle(3.0f, 18.0f, 34.0f, 14.0f, 2.0f);
    g.setColour(juce::Colour(0xffbbbbbb));
    g.fillRoundedRectangle(4.0f, 19.0f, 32.0f, 12.0f, 2.0f);
    g.setColour(juce::Colour(0xff565656));
    g.fillRoundedRectangle(5.0f, 20.0f, 31.0f, 11.0f, 2.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff97999b), 3.0f, 18.0f, juce::Colour(0xff808283),
                                           37.0f, 32.0f, false));
    g.fillRect(5.0f, 20.0f, 30.0f, 10.0f);
}
