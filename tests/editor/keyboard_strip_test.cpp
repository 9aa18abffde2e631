/*
 * Checks the keyboard strip as the fixture builds it on the processor: its layout at the design
 * size and at narrow widths, which of the MIDI and MPE keyboards shows in each mode, its colours
 * and painted pixels, black-key shadows, computer keys and the octave scroll buttons. Each test
 * makes a strip with makeStrip and switches MPE through the processor. It then calls
 * timerCallback, because the strip picks up a mode change only on its tick. Pixels are read from
 * images painted by ImageHarness, and key points assume a key width of 37.28 from C2.
 */
#include "keyboard_test_support.h"

#include "editor/ZarnKeyboardComponent.h"
#include "processor/ZarnMpeProcessor.h"
#include "support/ImageHarness.h"

using KeyboardTest::describe;
using KeyboardTest::near;

using KeyboardStripTest = KeyboardTest::StripFixture;

TEST_F(KeyboardStripTest, DesignSizeGivesTwentyTwoWhiteKeysFromC2ToC5BesideTwoWheels)
{
    auto strip = makeStrip();
    putOnDesktop(*strip);
    // The design width 932 divided by 25 gives 37.28. Twenty-two white keys of 37.28 make 820.16,
    // so the keyboard is 820 wide. Each wheel is one key width rounded down to 37, with 10 pixels
    // before each part, so the keyboard starts at 10 + 37 + 10 + 37 + 10 = 104.
    EXPECT_FLOAT_EQ(strip->getKeyWidth(), 932.0f / 25.0f);
    EXPECT_EQ(strip->pitchWheel.getBounds(), juce::Rectangle<int>(10, 2, 37, 156));
    EXPECT_EQ(strip->modulationWheel.getBounds(), juce::Rectangle<int>(57, 2, 37, 156));
    EXPECT_EQ(strip->midiKeyboard.getBounds(), juce::Rectangle<int>(104, 2, 820, 156));
    // The MPE keyboard lies exactly over the MIDI keyboard, so whichever keyboard the mode shows
    // takes the same place.
    EXPECT_EQ(strip->mpeKeyboard->getBounds(), strip->midiKeyboard.getBounds());

    // Both keyboards are checked through their common base: the same key width, C2 (note 36) as
    // the lowest key, middle C in octave 4, no focus taken on a click, and opaque.
    for (juce::KeyboardComponentBase* keyboard : {(juce::KeyboardComponentBase*)&strip->midiKeyboard,
                                                  (juce::KeyboardComponentBase*)strip->mpeKeyboard.get()})
    {
        EXPECT_FLOAT_EQ(keyboard->getKeyWidth(), 37.28f);
        EXPECT_EQ(keyboard->getLowestVisibleKey(), 36);
        EXPECT_EQ(keyboard->getOctaveForMiddleC(), 4);
        EXPECT_FALSE(keyboard->getWantsKeyboardFocus());
        EXPECT_FALSE(keyboard->getMouseClickGrabsKeyboardFocus());
        EXPECT_TRUE(keyboard->isOpaque());
    }
    // With middle C in octave 4, note 36 is named C2, so 60 is C4 and the last white key, 72, is
    // C5.
    EXPECT_EQ(juce::MidiMessage::getMidiNoteName(36, true, true, strip->midiKeyboard.getOctaveForMiddleC()),
              "C2");

    // Which key lies under a point of the keyboard (white keys low down, black keys high up).
    struct Case
    {
        const char* name;
        juce::Point<float> point;
        int note;
    };
    // Points at y 130 lie below the black keys, so only white keys are hit there, while y 40 lies
    // in the black keys' band. For example, middle C is 14 white keys right of C2: x = 14 × 37.28
    // + 18 = 539.92, which is note 36 + 24 = 60. The C#2 point sits on the border of C2 and D2,
    // and 6 pixels left of it at the bottom still falls on C2.
    const Case cases[] = {
        {"first white key", {18.0f, 130.0f}, 36},
        {"middle C", {14.0f * 37.28f + 18.0f, 130.0f}, 60},
        {"last white key", {21.0f * 37.28f + 18.0f, 130.0f}, 72},
        {"C#2 on the black key", {37.28f, 40.0f}, 37},
        {"under C#2, on the white key", {37.28f - 6.0f, 130.0f}, 36},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip->midiKeyboard.getNoteAndVelocityAtPosition(c.point).note, c.note) << c.name;
    // x 800 is still inside the 22nd white key (782.88 to 820.16), so no key past C5 is reached
    // even at the edge.
    EXPECT_EQ(strip->midiKeyboard.getNoteAndVelocityAtPosition({800.0f, 130.0f}).note, 72)
        << "the keyboard ends with C5 (its right edge lies under the scroll button)";
}

TEST_F(KeyboardStripTest, LayoutWithTheModulationWheelHidden)
{
    auto strip = makeStrip(false);
    EXPECT_EQ(strip->pitchWheel.getBounds(), juce::Rectangle<int>(10, 2, 37, 156));
    // Without the modulation wheel the keyboard moves into the wheel's place at x 57 and widens to
    // 867, so its right edge stays at 924.
    EXPECT_EQ(strip->midiKeyboard.getBounds(), juce::Rectangle<int>(57, 2, 867, 156));
    EXPECT_FALSE(strip->modulationWheel.isVisible());
}

TEST_F(KeyboardStripTest, NarrowStripsKeepAUsableLayout)
{
    auto strip = makeStrip();
    // These widths run from nothing up to about two key widths. The key width must stay finite and
    // at least 1, the keyboard width must not be negative, and the lowest key must still be C2.
    for (const int width : {0, 1, 20, 35, 36, 71, 72})
    {
        strip->setSize(width, 158);
        const float keyWidth = strip->getKeyWidth();
        EXPECT_TRUE(std::isfinite(keyWidth)) << "width " << width;
        EXPECT_GE(keyWidth, 1.0f) << "width " << width;
        EXPECT_GE(strip->midiKeyboard.getWidth(), 0) << "width " << width;
        EXPECT_EQ(strip->midiKeyboard.getLowestVisibleKey(), 36) << "width " << width;
        // Painting such a strip must not fail either.
        ImageHarness::paintComponent(*strip);
    }
    strip->setSize(36, 158);
    // At width 36 the expected key width is the whole width, not 36 / 25 = 1.44.
    EXPECT_FLOAT_EQ(strip->getKeyWidth(), 36.0f);
}

// The inner block's strip is destroyed before a second strip is made with MPE already on, so the
// last checks see the state a new strip starts in, before any tick.
TEST_F(KeyboardStripTest, OnlyTheKeyboardOfTheModeShowsFromTheStartAndSwapsAfterATick)
{
    {
        auto strip = makeStrip();
        EXPECT_TRUE(strip->midiKeyboard.isVisible()) << "MPE is off: before any tick";
        EXPECT_FALSE(strip->mpeKeyboard->isVisible());
        EXPECT_FALSE(strip->pitchWheel.mpeMode);

        switchMpe(true);
        EXPECT_TRUE(strip->midiKeyboard.isVisible()) << "nothing changes before the tick";
        // Only here does the strip apply the mode: the tick hides the MIDI keyboard, shows the MPE
        // one and puts both wheels into MPE mode.
        strip->timerCallback();
        EXPECT_FALSE(strip->midiKeyboard.isVisible());
        EXPECT_TRUE(strip->mpeKeyboard->isVisible());
        EXPECT_TRUE(strip->pitchWheel.mpeMode);
        EXPECT_TRUE(strip->modulationWheel.mpeMode);
        EXPECT_EQ(strip->mpeKeyboard->getBounds(), strip->midiKeyboard.getBounds());
        EXPECT_FLOAT_EQ(strip->mpeKeyboard->getKeyWidth(), 37.28f);
        // Child index 1 is expected, so a rebuilt MPE keyboard must be inserted where the old one
        // was.
        EXPECT_EQ(strip->getIndexOfChildComponent(strip->mpeKeyboard.get()), 1)
            << "the rebuilt keyboard keeps its place among the children";

        switchMpe(false);
        strip->timerCallback();
        EXPECT_TRUE(strip->midiKeyboard.isVisible());
        EXPECT_FALSE(strip->mpeKeyboard->isVisible());
        EXPECT_FALSE(strip->pitchWheel.mpeMode);
    }

    // An editor opened while MPE is on shows the MPE keyboard at once.
    switchMpe(true);
    auto strip = makeStrip();
    EXPECT_FALSE(strip->midiKeyboard.isVisible());
    EXPECT_TRUE(strip->mpeKeyboard->isVisible());
    EXPECT_TRUE(strip->pitchWheel.mpeMode);
}

TEST_F(KeyboardStripTest, KeyboardColoursFollowTheStripColours)
{
    auto strip = makeStrip();
    strip->accentColour = juce::Colour(0xff20a0e0);
    strip->backgroundColour = juce::Colour(0xff405060);
    // refreshColours passes the new accent and background colours to both keyboards; without the
    // call the cases would read the previous colours.
    strip->refreshColours();

    using Midi = juce::MidiKeyboardComponent;
    using Mpe = juce::MPEKeyboardComponent;
    using Base = juce::KeyboardComponentBase;
    // Each case names a keyboard, one of its colour IDs and the ARGB value expected. The MIDI
    // button is the lightened background at alpha 0xe0, the MPE button is the background itself at
    // alpha 0xe0, and the MPE note circle is the accent at alpha 0x99.
    struct Case
    {
        const char* name;
        juce::Component* keyboard;
        int id;
        juce::uint32 argb;
    };
    // Background 0x405060 lightened by 0.1 is 0x515f6e, darkened by 0.1 is 0x3a4857.
    const Case cases[] = {
        {"MIDI white", &strip->midiKeyboard, Midi::whiteNoteColourId, 0xffb1b1b1},
        {"MIDI black", &strip->midiKeyboard, Midi::blackNoteColourId, 0xff080808},
        {"MIDI hover", &strip->midiKeyboard, Midi::mouseOverKeyOverlayColourId, 0x10989898},
        {"MIDI key down", &strip->midiKeyboard, Midi::keyDownOverlayColourId, 0x40ffff98},
        {"MIDI button", &strip->midiKeyboard, Base::upDownButtonBackgroundColourId, 0xe0515f6e},
        {"MIDI arrow", &strip->midiKeyboard, Base::upDownButtonArrowColourId, 0xffffffff},
        {"MIDI label", &strip->midiKeyboard, Midi::textLabelColourId, 0xff454545},
        {"MIDI shadow", &strip->midiKeyboard, Midi::shadowColourId, 0x88000000},
        {"MPE white", strip->mpeKeyboard.get(), Mpe::whiteNoteColourId, 0xff3a4857},
        {"MPE black", strip->mpeKeyboard.get(), Mpe::blackNoteColourId, 0xff3a4857},
        {"MPE button", strip->mpeKeyboard.get(), Base::upDownButtonBackgroundColourId, 0xe0405060},
        {"MPE arrow", strip->mpeKeyboard.get(), Base::upDownButtonArrowColourId, 0xffffffff},
        {"MPE label", strip->mpeKeyboard.get(), Mpe::textLabelColourId, 0xff20a0e0},
        {"MPE circle", strip->mpeKeyboard.get(), Mpe::noteCircleFillColourId, 0x9920a0e0},
        {"MPE circle outline", strip->mpeKeyboard.get(), Mpe::noteCircleOutlineColourId, 0xff20a0e0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.keyboard->findColour(c.id).getARGB(), c.argb)
            << c.name << ": " << describe(c.keyboard->findColour(c.id));

    // A keyboard rebuilt for another MPE layout keeps the theme's colours.
    switchMpe(true);
    // The tick rebuilds the MPE keyboard for the new layout, and these checks show that the
    // rebuilt keyboard still takes the accent for its label and the darkened background for its
    // keys.
    strip->timerCallback();
    EXPECT_EQ(strip->mpeKeyboard->findColour(Mpe::textLabelColourId).getARGB(), 0xff20a0e0u);
    EXPECT_EQ(strip->mpeKeyboard->findColour(Mpe::blackNoteColourId).getARGB(), 0xff3a4857u);
}

TEST_F(KeyboardStripTest, PaintedStripShowsTheFrameAndTheKeys)
{
    auto strip = makeStrip();
    const auto image = ImageHarness::paintComponent(*strip);
    // Background left of the wheels, the accent frame just outside the keyboard's left edge, and a
    // white key of the MIDI keyboard.
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, 3, 80), juce::Colour(0xff1c1c1e)))
        << describe(ImageHarness::pixelAt(image, 3, 80));
    // x 103 is one pixel left of the keyboard at 104, where the frame colour 0x99777777 lies over
    // the background. Each channel may differ by 3 here, not the default 2.
    EXPECT_TRUE(near(ImageHarness::pixelAt(image, 103, 80),
                     juce::Colour(0xff1c1c1e).overlaidWith(juce::Colour(0x99777777)), 3))
        << describe(ImageHarness::pixelAt(image, 103, 80));
    // x 104 + 18 is the middle of C2 in the strip's image, and y 140 is low enough to miss the
    // black keys.
    const auto whiteKey = ImageHarness::pixelAt(image, 104 + 18, 140);
    EXPECT_GT(whiteKey.getBrightness(), 0.5f) << describe(whiteKey);

    // The MPE keyboard draws its keys in the darkened background, outlined in the accent colour.
    switchMpe(true);
    strip->timerCallback();
    const auto mpeImage = ImageHarness::paintComponent(*strip);
    const auto mpeKey = ImageHarness::pixelAt(mpeImage, 104 + 18, 100);
    EXPECT_LT(mpeKey.getBrightness(), 0.2f) << describe(mpeKey);
}

TEST_F(KeyboardStripTest, APressedBlackKeyCastsNoShadow)
{
    auto strip = makeStrip();
    auto& keys = strip->midiKeyboard;
    // C#2 spans about x 20.5..48.5 over the upper 60 % of the keys; its shadow falls 4 pixels right
    // and down, onto D2 beside it.
    const juce::Point<int> besideTheBlackKey{51, 60};

    // Only the keyboard is painted, so the pixels are in its own coordinates. C#2 is pressed
    // through the processor's keyboard state, which the strip was built on, and released after the
    // second paint.
    const auto released = ImageHarness::paintComponent(keys);
    core->getKeyboardState().noteOn(1, 37, 1.0f);
    const auto pressed = ImageHarness::paintComponent(keys);
    core->getKeyboardState().noteOff(1, 37, 0.0f);

    const auto withShadow = ImageHarness::pixelAt(released, besideTheBlackKey.x, besideTheBlackKey.y);
    const auto withoutShadow = ImageHarness::pixelAt(pressed, besideTheBlackKey.x, besideTheBlackKey.y);
    // The shadowed pixel must be darker by more than 0.02 in brightness, so a rounding difference
    // cannot pass.
    EXPECT_LT(withShadow.getBrightness() + 0.02f, withoutShadow.getBrightness())
        << describe(withShadow) << " should be darker than " << describe(withoutShadow);
    // Further along D2, out of the shadow's reach, both pictures agree.
    EXPECT_EQ(ImageHarness::pixelAt(released, 66, 140), ImageHarness::pixelAt(pressed, 66, 140));
}

// Computer keys never play notes and always pass on to the host, whichever part of the strip a
// click left with the focus: a key goes to the focused component and then up through its parents,
// as the window delivers it.
TEST_F(KeyboardStripTest, ComputerKeysNeverPlayNotesWhicheverPartHasTheFocus)
{
    // The test runs with MPE off and on. The tick makes the strip show that mode's keyboard before
    // its parts are collected.
    for (const bool mpe : {false, true})
    {
        switchMpe(mpe);
        auto strip = makeStrip();
        strip->timerCallback();
        auto& state = core->getKeyboardState();

        // This collects the strip and each of its descendants, breadth first. The loop indexes the
        // vector instead of iterating it, because push_back inside the loop can reallocate.
        std::vector<juce::Component*> parts{strip.get()};
        for (size_t i = 0; i < parts.size(); ++i)
            for (auto* child : parts[i]->getChildren())
                parts.push_back(child);
        ASSERT_GT(parts.size(), 6u) << "the keyboards' scroll buttons are among the parts";

        for (auto* part : parts)
        {
            const auto name = std::string(typeid(*part).name()) + (mpe ? " (MPE on)" : " (MPE off)");
            EXPECT_FALSE(part->getWantsKeyboardFocus()) << name << " can take the focus";
            EXPECT_FALSE(part->getMouseClickGrabsKeyboardFocus()) << name << " takes the focus on a click";

            for (const auto character : juce::String("awsedftgyhujkolp;zx"))
            {
                const juce::KeyPress key(character);
                // Each key is offered to the part and then to each parent up to the strip, as the
                // window passes on an unused key. Any component returning true would keep the key
                // from the host.
                for (auto* target = part; target != nullptr; target = target->getParentComponent())
                {
                    EXPECT_FALSE(target->keyPressed(key)) << "'" << (char)character << "' taken by "
                                                          << typeid(*target).name() << " from " << name;
                    EXPECT_FALSE(target->keyStateChanged(true)) << typeid(*target).name() << " from " << name;
                }
            }
            // The channel mask 0xffff covers all 16 MIDI channels, so a note turned on by any part
            // on any channel fails here.
            for (int note = 0; note < 128; ++note)
                EXPECT_FALSE(state.isNoteOnForChannels(0xffff, note)) << "note " << note << " from " << name;
        }
    }
}

// The octave scroll buttons at either end of both keyboards: wide enough to hit at the design
// size, visible against the strip, and a click on one moves the keys by an octave.
TEST_F(KeyboardStripTest, ScrollButtonsAreWideEnoughToHitAndScrollByAnOctave)
{
    auto strip = makeStrip();
    putOnDesktop(*strip);
    ASSERT_GE(strip->getScrollButtonWidth(), 12);

    struct Case
    {
        const char* name;
        bool mpe;
        bool rightButton;
        int lowestKeyAfterClick;
    };
    const Case cases[] = {
        {"MIDI keyboard, right", false, true, 48},
        {"MIDI keyboard, left", false, false, 24},
        {"MPE keyboard, right", true, true, 48},
        {"MPE keyboard, left", true, false, 24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        switchMpe(c.mpe);
        strip->timerCallback();
        auto& keyboard = strip->visibleKeyboard();
        // Each case starts from C2, so both scroll buttons show and one click moves the lowest key
        // an octave, to 24 or 48.
        keyboard.setLowestVisibleKey(ZarnKeyboardComponent::lowestVisibleKey);

        std::vector<juce::Button*> buttons;
        for (auto* child : keyboard.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->isVisible())
                buttons.push_back(button);
        ASSERT_EQ(buttons.size(), 2u) << "both ends can scroll from C2";
        // Sorting by x makes index 0 the left button and index 1 the right one.
        std::sort(buttons.begin(), buttons.end(),
                  [](juce::Button* a, juce::Button* b) { return a->getX() < b->getX(); });
        auto& button = *buttons[c.rightButton ? 1 : 0];

        const auto expected =
            c.rightButton ? juce::Rectangle<int>(keyboard.getWidth() - strip->getScrollButtonWidth(), 0,
                                                 strip->getScrollButtonWidth(), keyboard.getHeight())
                          : juce::Rectangle<int>(0, 0, strip->getScrollButtonWidth(), keyboard.getHeight());
        EXPECT_EQ(button.getBounds(), expected);

        // The arrow stands out from the button at rest (the framework draws it at 40 %).
        const auto image = ImageHarness::paintComponent(button);
        // Pixel (1, 2) near the corner stands for the button's background and the centre for its
        // arrow. Their perceived brightness must differ by more than 0.2.
        const auto base = ImageHarness::pixelAt(image, 1, 2);
        const auto centre = ImageHarness::pixelAt(image, button.getWidth() / 2, button.getHeight() / 2);
        EXPECT_GT(std::abs(centre.getPerceivedBrightness() - base.getPerceivedBrightness()), 0.2f)
            << describe(centre) << " on " << describe(base);

        // As the mouse clicks it: pressed and released over the button.
        const juce::Point<float> middle{(float)button.getWidth() / 2.0f, (float)button.getHeight() / 2.0f};
        // The desktop's main mouse is moved to the button's middle, so the press and the release
        // both happen over the button, as in a real click.
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
            button.localPointToGlobal(middle));
        KeyboardTest::click(button, middle);
        EXPECT_EQ(keyboard.getLowestVisibleKey(), c.lowestKeyAfterClick);
    }
}
