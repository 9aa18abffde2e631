#include "editor/ZarnKeyboardComponent.h"

#include "editor/ZarnSliderAttachment.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnMpeProcessor.h"

#include <cmath>

namespace
{
// Each of red, green and blue moved by `amount` (0.1 = a tenth) towards white or black, truncated.
juce::Colour lightened(juce::Colour c, float amount)
{
    const auto up = [amount](juce::uint8 v)
    { return (juce::uint8)(255.0f - (255.0f - (float)v) / (1.0f + amount)); };
    return juce::Colour(up(c.getRed()), up(c.getGreen()), up(c.getBlue()), c.getAlpha());
}

juce::Colour darkened(juce::Colour c, float amount)
{
    const auto down = [amount](juce::uint8 v) { return (juce::uint8)((float)v / (1.0f + amount)); };
    return juce::Colour(down(c.getRed()), down(c.getGreen()), down(c.getBlue()), c.getAlpha());
}

// No part of the strip takes the keyboard focus, the framework keyboards' scroll buttons included:
// a focused part would receive the computer keys typed after a click.
void neverTakeKeyboardFocus(juce::Component& component)
{
    component.setWantsKeyboardFocus(false);
    component.setMouseClickGrabsKeyboardFocus(false);
    for (auto* child : component.getChildren())
        neverTakeKeyboardFocus(*child);
}

constexpr int legacyLayout = -1;
// The processor's own settings for legacy mode (MPE off).
constexpr int legacyPitchbendRange = 1;
} // namespace

ZarnKeyboardComponent::ZarnKeyboardComponent(juce::MidiKeyboardState& keyboardState,
                                             ZarnMpeProcessor& processor, KeyboardBridge& keyboardBridge,
                                             juce::AudioProcessorValueTreeState& noHostTree,
                                             ZarnDisplayParemterChangedCallback* display)
    : mpeProcessor(processor), mpeMidiSender(keyboardInstrument, keyboardBridge), midiKeyboard(keyboardState)
{
    midiKeyboard.setOpaque(true);
    midiKeyboard.setBlackNoteLengthProportion(0.6f);
    midiKeyboard.setBlackNoteWidthProportion(0.75f);
    midiKeyboard.setWantsKeyboardFocus(false);

    // The editor's instrument takes the processor's layout before the MPE keyboard is built on it.
    mirroredLayout = wantedLayout();
    mirrorLayout(mirroredLayout);
    mpeKeyboard = std::make_unique<ZarnMpeKeyboardComponent>(keyboardInstrument);

    setOpaque(true);
    midiKeyboard.setOctaveForMiddleC(4);
    midiKeyboard.setLowestVisibleKey(lowestVisibleKey);
    setUpMpeKeyboard();
    refreshColours();
    midiKeyboard.setWantsKeyboardFocus(false);
    midiKeyboard.setMouseClickGrabsKeyboardFocus(false);

    addAndMakeVisible(midiKeyboard);
    addAndMakeVisible(*mpeKeyboard);
    addAndMakeVisible(pitchWheel);
    addAndMakeVisible(modulationWheel);
    // The panel shows it at the end of its set-up.
    modulationWheel.setVisible(false);

    modulationWheelAttachment =
        std::make_unique<ZarnSliderAttachment>(noHostTree, paramModulationWheel, modulationWheel, display);
    pitchWheelAttachment =
        std::make_unique<ZarnSliderAttachment>(noHostTree, paramPitchWheel, pitchWheel, display);
    pitchWheel.springBack = true;

    // Dragging on keys or wheels never scrolls an enclosing viewport.
    setViewportIgnoreDragFlag(true);
    neverTakeKeyboardFocus(*this);

    // Until the first tick only the keyboard of the current mode may show.
    timerCallback();
    startTimer(timerPeriodMs);
}

ZarnKeyboardComponent::~ZarnKeyboardComponent()
{
    stopTimer();
    modulationWheelAttachment.reset();
    pitchWheelAttachment.reset();
    // The keyboard goes before the instrument it listens to.
    mpeKeyboard.reset();
}

int ZarnKeyboardComponent::wantedLayout() const
{
    return mpeProcessor.isMpeEnabled() ? mpeProcessor.mpeSettings.getMasterPitchbendRange() : legacyLayout;
}

void ZarnKeyboardComponent::mirrorLayout(int layout)
{
    if (layout == legacyLayout)
    {
        keyboardInstrument.enableLegacyMode(legacyPitchbendRange, juce::Range<int>(1, 17));
        return;
    }
    juce::MPEZoneLayout zones;
    zones.setLowerZone(ZarnMpeProcessor::numMemberChannels, ZarnMpeProcessor::perNotePitchbendRange, layout);
    keyboardInstrument.setZoneLayout(zones);
}

void ZarnKeyboardComponent::setUpMpeKeyboard()
{
    auto& keyboard = *mpeKeyboard;
    keyboard.setOpaque(true);
    keyboard.setBlackNoteLengthProportion(0.6f);
    keyboard.setBlackNoteWidthProportion(1.0f);
    neverTakeKeyboardFocus(keyboard);
    keyboard.setOctaveForMiddleC(4);
    keyboard.setKeyWidth(keyWidth);
    keyboard.setScrollButtonWidth(getScrollButtonWidth());
    keyboard.setLowestVisibleKey(lowestVisibleKey);
    keyboard.setBounds(midiKeyboard.getBounds());
}

void ZarnKeyboardComponent::timerCallback()
{
    const int layout = wantedLayout();
    const bool mpeOn = layout != legacyLayout;

    for (auto* wheel : {&modulationWheel, &pitchWheel})
        if (wheel->mpeMode != mpeOn)
        {
            wheel->mpeMode = mpeOn;
            wheel->repaint();
        }

    if (layout != mirroredLayout)
    {
        // The keyboard goes first: the layout change then releases the editor's notes (their
        // note-offs reach the processor) with no keyboard left to hear of it, and the new keyboard
        // reads the new layout when it is built.
        mpeKeyboard.reset();
        mirroredLayout = layout;
        mirrorLayout(layout);
        mpeKeyboard = std::make_unique<ZarnMpeKeyboardComponent>(keyboardInstrument);
        setUpMpeKeyboard();
        applyMpeKeyboardColours();
        addChildComponent(*mpeKeyboard, getIndexOfChildComponent(&midiKeyboard) + 1);
    }

    mpeKeyboard->setVisible(mpeOn);
    midiKeyboard.setVisible(!mpeOn);
}

juce::KeyboardComponentBase& ZarnKeyboardComponent::visibleKeyboard()
{
    if (mpeKeyboard->isVisible())
        return *mpeKeyboard;
    return midiKeyboard;
}

void ZarnKeyboardComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Whole keys of about 36 pixels fill the width; a strip narrower than one key still gets one.
    const int keys = std::max(1, (int)std::floor((float)w / designKeyWidth));
    keyWidth = std::max(1.0f, (float)w / (float)keys);

    const int left = modulationWheel.isVisible() ? (int)(2.0f * keyWidth + 30.0f) : (int)(keyWidth + 20.0f);
    midiKeyboard.setBounds(left, 2, std::max(0, w - left - 8), std::max(0, h - 2));
    mpeKeyboard->setBounds(midiKeyboard.getBounds());

    for (juce::KeyboardComponentBase* keyboard :
         {(juce::KeyboardComponentBase*)&midiKeyboard, (juce::KeyboardComponentBase*)mpeKeyboard.get()})
    {
        keyboard->setKeyWidth(keyWidth);
        keyboard->setScrollButtonWidth(getScrollButtonWidth());
    }

    pitchWheel.setBounds(10, midiKeyboard.getY(), (int)keyWidth, midiKeyboard.getHeight());
    modulationWheel.setBounds(pitchWheel.getX() + (int)keyWidth + 10, pitchWheel.getY(), (int)keyWidth,
                              midiKeyboard.getHeight());

    midiKeyboard.setLowestVisibleKey(lowestVisibleKey);
    mpeKeyboard->setLowestVisibleKey(lowestVisibleKey);
}

void ZarnKeyboardComponent::paint(juce::Graphics& g)
{
    g.setColour(backgroundColour);
    g.fillRect(-1, -1, getWidth() + 2, getHeight() + 2);

    const auto keys = midiKeyboard.getBounds().toFloat();
    g.setColour(accentColour.withAlpha((juce::uint8)0x99));
    g.fillRoundedRectangle(keys.getX() - 2.0f, keys.getY() - 2.0f, keys.getWidth() + 5.0f, keys.getHeight(),
                           4.0f);
}

void ZarnKeyboardComponent::refreshColours()
{
    using Midi = juce::MidiKeyboardComponent;
    midiKeyboard.setColour(Midi::whiteNoteColourId, juce::Colour(0xffb1b1b1));
    midiKeyboard.setColour(Midi::blackNoteColourId, juce::Colour(0xff080808));
    midiKeyboard.setColour(Midi::mouseOverKeyOverlayColourId, juce::Colour(0x10989898));
    midiKeyboard.setColour(Midi::keyDownOverlayColourId, juce::Colour(0x40ffff98));
    // The scroll buttons lie over the first and last key: the strip's own colours, so they read as
    // part of its frame.
    midiKeyboard.setColour(juce::KeyboardComponentBase::upDownButtonBackgroundColourId,
                           lightened(backgroundColour, 0.1f).withAlpha((juce::uint8)0xe0));
    midiKeyboard.setColour(juce::KeyboardComponentBase::upDownButtonArrowColourId, scrollArrowColour());
    midiKeyboard.setColour(Midi::textLabelColourId, juce::Colour(0xff454545));
    midiKeyboard.setColour(Midi::shadowColourId, juce::Colour(0x88000000));

    applyMpeKeyboardColours();
}

// The framework draws the arrow at 40 % of this colour until the mouse is over it: white or black,
// whichever stands out from the strip's background.
juce::Colour ZarnKeyboardComponent::scrollArrowColour() const
{
    return backgroundColour.getPerceivedBrightness() < 0.5f ? juce::Colours::white : juce::Colours::black;
}

void ZarnKeyboardComponent::applyMpeKeyboardColours()
{
    using Mpe = juce::MPEKeyboardComponent;
    auto& keyboard = *mpeKeyboard;
    const auto keyColour = darkened(backgroundColour, 0.1f);
    keyboard.setColour(Mpe::whiteNoteColourId, keyColour);
    keyboard.setColour(Mpe::blackNoteColourId, keyColour);
    keyboard.setColour(juce::KeyboardComponentBase::upDownButtonBackgroundColourId,
                       backgroundColour.withAlpha((juce::uint8)0xe0));
    keyboard.setColour(juce::KeyboardComponentBase::upDownButtonArrowColourId, scrollArrowColour());
    keyboard.setColour(Mpe::textLabelColourId, accentColour);
    keyboard.setColour(Mpe::noteCircleFillColourId, accentColour.withAlpha((juce::uint8)0x99));
    keyboard.setColour(Mpe::noteCircleOutlineColourId, accentColour);
}
