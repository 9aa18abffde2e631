/*
 * Builds the MPE settings panel and keeps it in step with the processor in both directions. Every
 * knob writes its value straight into one of the processor's atomic settings as it changes, and
 * the buttons set the bipolar flag, the lock, or request the MPE mode. Any action message from the
 * processor makes `updateSettings` reread every setting without notifications. The panel centres
 * itself on its parent at each resize. It registers as a listener at construction and unregisters
 * first in the destructor.
 */
#include "editor/ZarnMpeSettingsComponent.h"

#include "editor/MpeColors.h"
#include "look/ZarnLookAndFeelBase.h"
#include "processor/ZarnMpeProcessor.h"
#include "processor/ZarnPropertiesBase.h"

#include <cmath>

namespace
{
// Adds the control to the panel and returns it, so a handler can be attached in the same
// statement; the control must already exist.
template <typename Control> Control& addControl(juce::Component& owner, std::unique_ptr<Control>& control)
{
    owner.addAndMakeVisible(*control);
    return *control;
}

void storeOnChange(ZarnMpeSliderComponent& knob, std::atomic<float>& setting)
{
    // The lambda holds references: the knob owns the lambda, and the setting belongs to the
    // processor, so the panel keeps no copy of its own.
    knob.onValueChange = [&knob, &setting] { setting = (float)knob.getValue(); };
}
} // namespace

ZarnMpeSettingsComponent::ZarnMpeSettingsComponent(ZarnPropertiesBase& settings,
                                                   ZarnMpeProcessor& mpeProcessor, juce::Component& parent,
                                                   int designWidth, int designHeight)
    : properties(settings), processor(mpeProcessor), parentPanel(parent),
      designParentSize((int)((float)designWidth * settings.defaultScale),
                       (int)((float)designHeight * settings.defaultScale))
{
    auto& block = processor.mpeSettings;

    mpe1Knob = std::make_unique<ZarnMpeSliderComponent>("MPE 1\nPRESSURE\nTIMBRE MIX");
    storeOnChange(addControl(*this, mpe1Knob), block.crossfade1);
    mpe2Knob = std::make_unique<ZarnMpeSliderComponent>("MPE 2\nPRESSURE\nTIMBRE MIX");
    storeOnChange(addControl(*this, mpe2Knob), block.crossfade2);
    riseKnob = std::make_unique<ZarnMpeSliderComponent>("RISE\nSPEED");
    storeOnChange(addControl(*this, riseKnob), block.rise);
    fallKnob = std::make_unique<ZarnMpeSliderComponent>("FALL\nSPEED");
    storeOnChange(addControl(*this, fallKnob), block.fall);

    bipolarButton = std::make_unique<ZarnMpeButtonComponent>("BIPOLAR\nTIMBRE", false);
    addControl(*this, bipolarButton).onClick = [this]
    { processor.mpeSettings.bipolarTimbre = bipolarButton->getToggleState(); };

    skewKnob = std::make_unique<ZarnSkewKnobComponent>("PRESSURE\nSKEW");
    storeOnChange(addControl(*this, skewKnob), block.pressureScale);

    onButton = std::make_unique<ZarnMpeButtonComponent>("ON", false);
    // The new toggle state is the requested mode; the panel shows the actual mode only after the
    // next update.
    addControl(*this, onButton).onClick = [this] { switchMpe(onButton->getToggleState()); };

    closeButton = std::make_unique<ZarnMpeButtonComponent>("X", true);
    addControl(*this, closeButton).onClick = [this]
    {
        // The press hides the panel; turning the button off here leaves the release nothing to do.
        closeButton->setToggleState(false, juce::dontSendNotification);
        parentPanel.removeChildComponent(this);
    };

    lockButton = std::make_unique<ZarnMpeButtonComponent>("LOCK", false);
    addControl(*this, lockButton).onClick = [this]
    { processor.settingsLocked = lockButton->getToggleState(); };
    // The lock lives in the processor, so a panel built later (a reopened editor) shows it as it is.
    lockButton->setToggleState(processor.settingsLocked.load(), juce::dontSendNotification);

    setSize(panelWidth, panelHeight);
    // Registered last, once every control exists, so an update never reaches a control that has
    // not been built.
    processor.addActionListener(this);
}

ZarnMpeSettingsComponent::~ZarnMpeSettingsComponent()
{
    // Unregistered before any control is freed, so no update can reach a destroyed control.
    processor.removeActionListener(this);
    // Controls are freed in the reverse of the order the constructor built them.
    lockButton.reset();
    closeButton.reset();
    skewKnob.reset();
    bipolarButton.reset();
    fallKnob.reset();
    riseKnob.reset();
    mpe2Knob.reset();
    mpe1Knob.reset();
    onButton.reset();
}

void ZarnMpeSettingsComponent::switchMpe(bool on)
{
    // Requests only: the audio thread changes the mode at its next sample, releasing every note
    // (the engine's voices are never touched from here).
    if (on)
        processor.setZone(processor.mpeSettings.getMasterPitchbendRange());
    else
        processor.setLegacyMode();

    // The callback is optional and receives the requested state, not the state the audio thread
    // has reached.
    if (processor.mpeEnabledCallback)
        processor.mpeEnabledCallback(on);
}

void ZarnMpeSettingsComponent::updateSettings()
{
    // No notifications: a handler would only store the value it was given, and a deferred one would
    // store it late, over whatever a preset load wrote in between.
    const auto& block = processor.mpeSettings;
    onButton->setToggleState(processor.isMpeEnabled(), juce::dontSendNotification);
    mpe1Knob->setValue(block.crossfade1.load(), juce::dontSendNotification);
    mpe2Knob->setValue(block.crossfade2.load(), juce::dontSendNotification);
    riseKnob->setValue(block.rise.load(), juce::dontSendNotification);
    fallKnob->setValue(block.fall.load(), juce::dontSendNotification);
    bipolarButton->setToggleState(block.bipolarTimbre.load(), juce::dontSendNotification);
    skewKnob->setValue(block.pressureScale.load(), juce::dontSendNotification);
    lockButton->setToggleState(processor.settingsLocked.load(), juce::dontSendNotification);
}

void ZarnMpeSettingsComponent::actionListenerCallback(const juce::String&)
{
    // The message text is ignored; any broadcast refreshes the whole panel.
    updateSettings();
}

void ZarnMpeSettingsComponent::centreOnParent()
{
    const bool parentHasSize = parentPanel.getWidth() > 0 && parentPanel.getHeight() > 0;
    // An unsized parent, as before its first layout, falls back to the scaled design size.
    const int parentWidth = parentHasSize ? parentPanel.getWidth() : designParentSize.x;
    const int parentHeight = parentHasSize ? parentPanel.getHeight() : designParentSize.y;

    // The halves are taken in integers first: a 1001-wide parent centres at 500.
    auto centre = juce::Point<float>((float)(parentWidth / 2), (float)(parentHeight / 2));
    // With a transform, the parent's centre is mapped into the panel's own unscaled coordinates
    // before positioning.
    if (isTransformed())
        centre = centre.transformedBy(getTransform().inverted());

    // The inverse of a scale such as 0.8 lands a hair below whole numbers (745 as 744.9999), which
    // truncation would turn into the pixel before.
    const auto truncate = [](float v) { return (int)std::floor(v + 1.0e-3f); };
    setTopLeftPosition(truncate(centre.x) - getWidth() / 2, truncate(centre.y) - getHeight() / 2);
}

void ZarnMpeSettingsComponent::resized()
{
    // Recentres at each resize, so a size change keeps the panel in the middle of its parent.
    centreOnParent();

    // Fixed design coordinates: ON at (50, 100); knobs start 20 to its right and 30 higher, in
    // 120×160 cells spaced 20 apart; RISE and FALL sit under the MPE knobs.
    onButton->setBounds(50, 100, 100, 80);
    bipolarButton->setBounds(onButton->getBounds().translated(0, 160));
    mpe1Knob->setBounds(onButton->getRight() + 20, onButton->getY() - 30, 120, 160);
    mpe2Knob->setBounds(mpe1Knob->getBounds().translated(mpe1Knob->getWidth() + 20, 0));
    riseKnob->setBounds(mpe1Knob->getBounds().translated(0, mpe1Knob->getHeight()));
    fallKnob->setBounds(mpe2Knob->getBounds().translated(0, mpe2Knob->getHeight()));
    skewKnob->setBounds(mpe2Knob->getBounds().translated(mpe2Knob->getWidth() + 20, 0));
    closeButton->setBounds(getWidth() - 90, 20, 50, 50);
    // The lock sits 4 pixels left of the close button, which is inset 40 from the right edge.
    lockButton->setBounds(closeButton->getX() - 114, 20, 110, 50);

    // A double-click returns the skew knob to 0.5.
    skewKnob->setDoubleClickReturnValue(true, 0.5);
}

void ZarnMpeSettingsComponent::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour(juce::Colour(0xff232323));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 10.0f);
    g.setColour(juce::Colour(0xff666666));
    // The border is inset 1 pixel and clamped so a tiny panel never gets a negative size.
    g.drawRoundedRectangle(1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f), 10.0f, 1.0f);

    g.setColour(MpeColors::Text);
    g.setFont(
        ZarnLookAndFeelBase::getFont(40.0f, juce::Font::plain, ZarnLookAndFeelBase::ZarnDefaultFontName));
    g.drawFittedText("MPE SETTINGS", juce::Rectangle<int>(50, 20, getWidth(), 60),
                     juce::Justification::topLeft, 2);
}
