/*
 * Renders each control in a set of states and compares the result with a stored reference image
 * through matchesReference. strip paints a list of closures left to right on the panel colour.
 * Each closure from paintAt first sets up its control's state, then paints it at the current x and
 * advances x. The closures run in list order at paint time, so state set by one persists into
 * later closures on the same component. The fixture installs the theme before each test, and the
 * last tests compare whole GraphicHelper panel drawings and the about panel.
 */
#include "ControlsTestSupport.h"
#include "look/FilmStripKnob.h"
#include "look/FilmStripKnobHorizontal.h"
#include "look/GraphicHelper.h"
#include "look/ImageSlider.h"
#include "look/ImageToggleButton.h"
#include "look/LogoPanel.h"
#include "look/ZarnArrowButton.h"
#include "look/ZarnButton.h"
#include "look/ZarnButtonComponent.h"
#include "look/ZarnComboBox.h"
#include "look/ZarnIconButtonComponent.h"
#include "look/ZarnTempoLed.h"

#include "BinaryData.h"

#include <functional>

using ControlsTest::setUpLike;
using ImageHarness::matchesReference;

// Each control in each of its states, side by side on the panel colour, compared with the
// reference pictures in tests/data/reference-images/ (regenerate with
// tools/update-reference-images.sh after a deliberate change, and look at them before committing).
namespace
{
const juce::Colour background(0xff919090);

// Paints each component in turn into one strip, 4 pixels apart, on the panel colour.
juce::Image strip(const std::vector<std::function<void(juce::Graphics&, int& x)>>& states, int width,
                  int height)
{
    // x starts at a 4-pixel margin and is passed by reference, so each closure places its
    // component after the previous one. Callers size the strip as the sum of each width plus 4,
    // plus the leading 4.
    return ImageHarness::paintWith(
        width, height,
        [&](juce::Graphics& g)
        {
            int x = 4;
            for (const auto& paintState : states)
                paintState(g, x);
        },
        background);
}

// The component is captured by reference, so it must outlive the strip call. An empty prepare is
// skipped.
std::function<void(juce::Graphics&, int&)> paintAt(juce::Component& c, std::function<void()> prepare = {})
{
    return [&c, prepare](juce::Graphics& g, int& x)
    {
        if (prepare)
            prepare();
        // Saving state undoes setOrigin after each component, so each origin is measured from the
        // strip's left edge rather than accumulating.
        juce::Graphics::ScopedSaveState save(g);
        g.setOrigin(x, 4);
        // The true argument makes paintEntireComponent ignore the component's alpha level.
        c.paintEntireComponent(g, true);
        x += c.getWidth() + 4;
    };
}

// Returns an empty string for an unknown resource name, and size is filled by getNamedResource.
juce::String embeddedText(const char* name)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(name, size);
    return data != nullptr ? juce::String::fromUTF8(data, size) : juce::String();
}

struct ReferenceImages : ::testing::Test
{
    void SetUp() override { ControlsTest::installTheme(); }
};
} // namespace

TEST_F(ReferenceImages, Knobs)
{
    FilmStripKnob knob;
    std::vector<std::function<void(juce::Graphics&, int&)>> states;
    // Two step counts times four values give eight knobs.
    for (int steps : {1000, 4})
        for (double v : {0.0, 0.33, 0.5, 1.0})
            states.push_back(paintAt(knob,
                                     [&knob, steps, v]
                                     {
                                         knob.stepCount = steps;
                                         setUpLike(knob, v);
                                     }));
    // Eight slots of 48 plus the leading 4 assume each knob is 44 pixels wide after setUpLike.
    EXPECT_TRUE(matchesReference(strip(states, 8 * 48 + 4, 52), "controls-knobs"));
}

TEST_F(ReferenceImages, ThreePositionSwitch)
{
    FilmStripKnobHorizontal selector;
    // The three values 0, 0.5 and 1 land on the three steps.
    selector.stepCount = 3;
    std::vector<std::function<void(juce::Graphics&, int&)>> states;
    for (double v : {0.0, 0.5, 1.0})
        states.push_back(paintAt(selector, [&selector, v] { setUpLike(selector, v); }));
    EXPECT_TRUE(matchesReference(strip(states, 3 * 48 + 4, 22), "controls-switch"));
}

TEST_F(ReferenceImages, Faders)
{
    ImageSlider fader;
    struct State
    {
        int positions, colour;
        double value;
    };
    // Each entry sets position count, indicator colour and value. The strip width 8 * 44 + 4
    // assumes a 40-pixel-wide fader.
    const State faderStates[] = {{0, 0, 0.0}, {0, 0, 0.5}, {0, 1, 1.0}, {3, 2, 0.0},
                                 {3, 2, 0.5}, {3, 0, 1.0}, {2, 1, 0.0}, {2, 1, 1.0}};
    std::vector<std::function<void(juce::Graphics&, int&)>> states;
    for (const auto& s : faderStates)
        states.push_back(paintAt(fader,
                                 [&fader, s]
                                 {
                                     fader.positionCount = s.positions;
                                     fader.indicatorColour = s.colour;
                                     setUpLike(fader, s.value);
                                 }));
    EXPECT_TRUE(matchesReference(strip(states, 8 * 44 + 4, 135), "controls-faders"));
}

TEST_F(ReferenceImages, ToggleButtons)
{
    // Releasing unused cached images before building the button makes its images load afresh
    // rather than reuse ones left by earlier tests.
    juce::ImageCache::releaseUnusedImages();
    ImageToggleButton toggle;
    std::vector<std::function<void(juce::Graphics&, int&)>> states;
    for (bool ledOnly : {false, true})
        for (bool on : {true, false})
            states.push_back(paintAt(toggle,
                                     [&toggle, ledOnly, on]
                                     {
                                         toggle.ledOnly = ledOnly;
                                         // The full button is 50 by 45 and the LED-only one 30 by
                                         // 26, giving the strip width 2 * 54 + 2 * 34 + 4.
                                         toggle.setSize(ledOnly ? 30 : 50, ledOnly ? 26 : 45);
                                         toggle.setToggleState(on, juce::dontSendNotification);
                                     }));
    EXPECT_TRUE(matchesReference(strip(states, 2 * 54 + 2 * 34 + 4, 53), "controls-toggles"));

    // The green glow when off is drawn by a button that creates the looks with that flag set.
    ImageToggleButton green;
    green.greenWhenOff = true;
    green.ledOnly = true;
    juce::Image greenOff(juce::Image::ARGB, 30, 26, true);
    {
        juce::Graphics g(greenOff);
        // makeButtonImage is called straight into a 30 by 26 image instead of through paintAt.
        green.makeButtonImage(g, false, true);
    }
    EXPECT_TRUE(matchesReference(greenOff, "controls-toggle-green-off"));
}

TEST_F(ReferenceImages, ComboBoxAndTempoLed)
{
    ZarnComboBox box;
    box.setSize(80, 24);
    box.setColour(juce::ComboBox::textColourId, juce::Colour(0x00000000));
    box.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
    box.addItem("Up", 1);
    box.addItem("Up and Down", 2);

    juce::ImageCache::releaseUnusedImages();
    ZarnTempoLed led;
    led.setSize(22, 20);
    // The LED-only button sits at 18 by 11 inside the 22 by 20 tempo LED and is painted as its
    // child.
    led.ledButton.ledOnly = true;
    led.ledButton.setBounds(0, 0, 18, 11);
    led.addAndMakeVisible(led.ledButton);

    // The box is shown empty then with item 2, and the LED on then off. The width is 2 * 84 + 2 *
    // 26 + 4.
    const std::vector<std::function<void(juce::Graphics&, int&)>> states{
        paintAt(box, [&box] { box.setSelectedId(0, juce::dontSendNotification); }),
        paintAt(box, [&box] { box.setSelectedId(2, juce::dontSendNotification); }),
        paintAt(led, [&led] { led.ledButton.setToggleState(true, juce::dontSendNotification); }),
        paintAt(led, [&led] { led.ledButton.setToggleState(false, juce::dontSendNotification); }),
    };
    EXPECT_TRUE(matchesReference(strip(states, 2 * 84 + 2 * 26 + 4, 32), "controls-combo-and-tempo-led"));
}

TEST_F(ReferenceImages, TextAndArrowButtons)
{
    ZarnButtonComponent text;
    text.initialize("NOISE FLOOR", 0, false);
    text.setSize(70, 24);
    ZarnButton dialog("Delete this preset?", true);
    dialog.setSize(90, 30);
    ZarnArrowButton right, left;
    // The two arrow buttons differ only in their first initialize argument, 0 versus 1.
    right.initialize(0, true, false);
    left.initialize(1, true, false);
    right.setSize(20, 24);
    left.setSize(20, 24);

    // Widths 70, 90 and 20 give the strip width 2 * 74 + 2 * 94 + 4 * 24 + 4.
    const std::vector<std::function<void(juce::Graphics&, int&)>> states{
        paintAt(text, [&] { text.setToggleState(false, juce::dontSendNotification); }),
        paintAt(text, [&] { text.setToggleState(true, juce::dontSendNotification); }),
        paintAt(dialog, [&] { dialog.setToggleState(false, juce::dontSendNotification); }),
        paintAt(dialog, [&] { dialog.setToggleState(true, juce::dontSendNotification); }),
        paintAt(left, [&] { left.setToggleState(false, juce::dontSendNotification); }),
        paintAt(right, [&] { right.setToggleState(false, juce::dontSendNotification); }),
        paintAt(left, [&] { left.setToggleState(true, juce::dontSendNotification); }),
        paintAt(right, [&] { right.setToggleState(true, juce::dontSendNotification); }),
    };
    EXPECT_TRUE(
        matchesReference(strip(states, 2 * 74 + 2 * 94 + 4 * 24 + 4, 38), "controls-text-and-arrow-buttons"));
}

TEST_F(ReferenceImages, IconButtons)
{
    const char* icons[] = {
        "insert_drive_file24px_svg", "save24px_svg",   "undo24px_svg",        "redo24px_svg",
        "star_filled_24dp_svg",      "search24px_svg", "file_copy_24dp__svg", "delete_24dp__svg"};
    // The buttons are kept in unique_ptrs so they live until strip paints them.
    std::vector<std::unique_ptr<ZarnIconButtonComponent>> buttons;
    std::vector<std::function<void(juce::Graphics&, int&)>> states;
    for (const char* name : icons)
    {
        buttons.push_back(std::make_unique<ZarnIconButtonComponent>(
            embeddedText(name), juce::Colour(0xff797979), juce::Colour(0xffaaaaaa), true));
        buttons.back()->setSize(24, 24);
        states.push_back(paintAt(*buttons.back()));
    }
    // The save icon after a theme recolour, hovered, and on.
    auto& save = *buttons[1];
    // The recolour happens inside this closure and persists, so the hovered and on states that
    // follow also use the theme colour.
    states.push_back(paintAt(save, [&save] { save.replaceColour(juce::Colour(0xff333232)); }));
    states.push_back(paintAt(save,
                             [&save]
                             {
                                 // mouseOver is set directly and updateVisibility called to choose
                                 // the images without sending mouse events.
                                 save.mouseOver = true;
                                 save.updateVisibility();
                             }));
    states.push_back(paintAt(save,
                             [&save]
                             {
                                 // Hover is cleared before toggling on, so the last state shows
                                 // the on image alone.
                                 save.mouseOver = false;
                                 save.setToggleState(true, juce::dontSendNotification);
                             }));
    // Eleven states of 24 plus 4 each, plus the leading 4.
    EXPECT_TRUE(matchesReference(strip(states, 11 * 28 + 4, 32), "controls-icon-buttons"));
}

TEST_F(ReferenceImages, PanelArtwork)
{
    juce::Component parent;
    FilmStripKnob knob12, knob4, knob2;
    ImageSlider fader;
    FilmStripKnobHorizontal selector;
    // The children stay hidden. The routines below read only their bounds.
    for (auto* k : {&knob12, &knob4, &knob2})
        parent.addChildComponent(k);
    parent.addChildComponent(fader);
    parent.addChildComponent(selector);
    knob12.setBounds(30, 50, 44, 44);
    knob4.setBounds(100, 50, 44, 44);
    knob2.setBounds(170, 50, 44, 44);
    fader.setBounds(240, 40, 40, 127);
    selector.setBounds(30, 140, 44, 14);

    auto tick = juce::Colour(0xff333232), label = juce::Colour(0xff111111);
    const auto image = ImageHarness::paintWith(
        320, 200,
        [&](juce::Graphics& g)
        {
            GraphicHelper::drawBorder(g, juce::Colour(0xff555555), juce::Colour(0xffeeeeee),
                                      juce::Colour(0xff555555), "OSCILLATORS", 8.0f, 4.0f, 300.0f, 192.0f,
                                      true, false, false, true, 4.0f);
            // knob2 gets a scale but no shadow.
            GraphicHelper::drawShadow(g, &knob12);
            GraphicHelper::drawShadow(g, &knob4);
            GraphicHelper::drawShadow(g, &fader);
            GraphicHelper::drawShadow(g, &selector);
            GraphicHelper::drawScale(g, &knob12, tick, 12);
            GraphicHelper::drawScale(g, &knob4, tick, 4);
            GraphicHelper::drawScale(g, &knob2, tick, 2);
            // This is the fader scale, with three label strings and separate tick and label
            // colours.
            GraphicHelper::drawScale(g, tick, label, fader, fader, "10", "5", "0");
            g.setColour(tick);
            GraphicHelper::drawTri(g, 100.0f, 120.0f, 6.0f);
            GraphicHelper::drawRect(g, 120.0f, 120.0f, 6.0f);
            GraphicHelper::drawPulse(g, 140.0f, 120.0f, false);
            // Both pulse variants are drawn so the dashed edge is compared too.
            GraphicHelper::drawPulse(g, 160.0f, 120.0f, true);
            GraphicHelper::drawEnv(g, 180.0f, 128.0f);
            GraphicHelper::drawOption3(g, 220.0f, 150.0f, false);
            GraphicHelper::drawOption3(g, 300.0f, 150.0f, true);
        },
        background);
    EXPECT_TRUE(matchesReference(image, "controls-panel-artwork"));
}

TEST_F(ReferenceImages, AboutPanel)
{
    LogoPanel about;
    juce::Component panel;
    // The panel is passed unsized, and the painted result is compared as loaded from the embedded
    // splash.
    about.setUp(LogoPanel::loadSplashImage(), &panel);
    EXPECT_TRUE(matchesReference(ImageHarness::paintComponent(about), "controls-about-panel"));
}
