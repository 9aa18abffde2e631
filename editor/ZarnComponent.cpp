/*
 * Hosts the fixed-size panel inside the plug-in editor and shows it under a scale transform.
 * setPluginSize picks the panel layout from the keyboard setting, sizes the window from the stored
 * scale and design height, and fixes the aspect ratio. Any later resize restarts a short timer;
 * when it fires, the scale is recomputed from the width, stored and applied. The strip toggle
 * saves the setting, relays out and starts that timer at 1 ms.
 */
#include "editor/ZarnComponent.h"

#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include <cmath>

namespace
{
constexpr int designWidth = ZarnScalableComponent::designWidth;
} // namespace

ZarnComponent::ZarnComponent(ZarnCore& processor)
    : juce::AudioProcessorEditor(processor), properties(&processor.getProperties())
{
    panel = std::make_unique<ZarnScalableComponent>(&processor, this);
    // Lays the panel out once at the tallest design size before the keyboard setting picks the
    // real height.
    panel->setSize(designWidth, ZarnScalableComponent::designHeightWithKeyboard);
    panel->resized();
    setResizable(true, true);
    addAndMakeVisible(*panel);

    const bool keyboardVisible = properties->getUserSettings()->getBoolValue(keyboardVisibleProperty, false);
    keyboardButton.initialize("HIDE KEYB", 0);
    // The toggle is on while the strip is hidden; setPluginSize sets its caption to match.
    keyboardButton.setToggleState(!keyboardVisible, juce::dontSendNotification);
    keyboardButton.setBounds(panel->getWidth() - 124, 526, 100, 24);
    keyboardButton.addListener(this);
    panel->addAndMakeVisible(keyboardButton);

    setPluginSize(keyboardVisible ? ZarnScalableComponent::designHeightWithKeyboard
                                  : ZarnScalableComponent::designHeightWithoutKeyboard);
    setResizeLimits(minimumSize, minimumSize, maximumSize, maximumSize);
}

// Members go in reverse order: the toggle leaves the panel first, then the panel goes.
ZarnComponent::~ZarnComponent() = default;

void ZarnComponent::paint(juce::Graphics&) {}

float ZarnComponent::storedScale(juce::PropertiesFile& settings, const juce::String& key, float defaultScale)
{
    auto scale = settings.getDoubleValue(key, (double)defaultScale);
    // The framework reads "nan" and "inf" as numbers; such a value must not size the window.
    if (!std::isfinite(scale))
        scale = (double)defaultScale;
    // Example: a stored 8.0 is limited to 6, and 0.05 to 0.1.
    return (float)juce::jmax(minimumScale, juce::jmin(maximumScale, scale));
}

void ZarnComponent::setPluginSize(int designHeight)
{
    auto& p = *panel;
    auto& settings = *properties->getUserSettings();

    keyboardButton.caption = keyboardButton.getToggleState() ? "SHOW KEYB" : "HIDE KEYB";
    keyboardButton.repaint();

    const float scale = storedScale(settings, properties->scaleKey, properties->defaultScale);

    // The layout follows the stored setting, not the designHeight argument.
    p.keyboardVisible = settings.getBoolValue(keyboardVisibleProperty, false);
    p.keyboardStrip.setVisible(p.keyboardVisible);

    // The block under the parameter display: stacked beside the strip's corner, or in one row
    // along the bottom edge when the strip is hidden.
    const auto place =
        [&p](ZarnButtonComponent& button, const char* caption, int momentary, juce::Rectangle<int> bounds)
    {
        button.initialize(caption, momentary);
        button.setBounds(bounds);
        p.addAndMakeVisible(button);
    };
    const auto placeSyncMode = [&p](juce::Rectangle<int> bounds) { p.setUpComboBox(p.mainsyncmode, bounds); };
    auto& display = p.parameterDisplay;
    if (p.keyboardVisible)
    {
        // At 80 pixels tall the display uses its three-line layout; at 46, in the other branch,
        // its one-line layout.
        display.setBounds(33, 324, 192, 80);
        place(p.polymode, "POLY", 0, {display.getX(), display.getBottom() + 14, 80, 24});
        place(p.noisefloor, "NOISE FLOOR", 0, {display.getX(), p.polymode.getBottom() + 2, 80, 24});
        placeSyncMode({display.getX(), p.noisefloor.getBottom() + 12, 80, 24});
        place(p.panic, "PANIC", 1, {display.getRight() - 60, display.getBottom() + 14, 60, 45});
        p.tuningStatusLabel.setBounds(320, 526, 300, 24);
    }
    else
    {
        display.setBounds(33, 324, 192, 46);
        place(p.panic, "PANIC", 1, {display.getRight() + 5, 526, 60, 24});
        place(p.polymode, "POLY", 0, {p.panic.getRight() + 5, p.panic.getY(), 60, 24});
        place(p.noisefloor, "NOISE FLOOR", 0, {p.polymode.getRight() + 5, p.polymode.getY(), 80, 24});
        placeSyncMode({p.noisefloor.getRight() + 5, p.noisefloor.getY(), 80, 24});
        p.tuningStatusLabel.setBounds(p.mainsyncmode.getRight() + 100, p.mainsyncmode.getY(), 170, 24);
    }

    // The global knobs in the bottom-left corner move down by the strip's height.
    const int offset = p.keyboardVisible ? 210 : 50;
    // Example: with the strip, volume sits at y 555 and the small controls at y 636; without it,
    // at 395 and 476.
    p.volume.setBounds(44, 345 + offset, 44, 44);
    p.portamentointensity.setBounds(p.volume.getRight() + 20, p.volume.getY(), 44, 44);
    p.distortionamount.setBounds(p.portamentointensity.getRight() + 20, p.volume.getY(), 44, 44);
    p.octavetranspose.setBounds(p.volume.getX(), 426 + offset, 44, 14);
    p.portamentomode.setBounds(p.portamentointensity.getX(), p.octavetranspose.getY(), 44, 14);
    p.portamentolinear.setBounds(p.portamentomode.getRight() + 14, p.portamentomode.getY() - 4, 54, 24);

    if (p.presetBrowser != nullptr)
        p.presetBrowser->resized();
    p.resized();
    p.repaint();

    const double limitedScale = (double)scale;
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio(juce::jmax(0.0, (double)designWidth / (double)designHeight));
    // Example: scale 0.5 with the strip gives a 596 by 361 window.
    setSize((int)((double)designWidth * limitedScale), (int)((double)designHeight * limitedScale));
    p.setSize(designWidth, designHeight);
    p.setTransform(juce::AffineTransform::scale(scale));
}

void ZarnComponent::resized()
{
    // Each resize restarts the 100 ms timer, so the scale is stored only once the size stops
    // changing.
    startTimer(resizeSettleMs);
}

void ZarnComponent::timerCallback()
{
    stopTimer();
    // Example: a width of 894 gives scale 0.75.
    const float scale = (float)getWidth() * (1.0f / (float)designWidth);
    // Passed on unlimited here; storedScale limits it when it is next read.
    properties->setScale(scale);
    if (panel != nullptr)
        panel->setTransform(juce::AffineTransform::scale(scale));
}

void ZarnComponent::buttonClicked(juce::Button*)
{
    // Visible when the toggle is off, matching the constructor's inverted state.
    const bool visible = !keyboardButton.getToggleState();
    properties->getUserSettings()->setValue(keyboardVisibleProperty, visible);
    // Saved at once, so the choice outlasts the editor.
    properties->saveSettings();
    setPluginSize(visible ? ZarnScalableComponent::designHeightWithKeyboard
                          : ZarnScalableComponent::designHeightWithoutKeyboard);
    // The 1 ms timer stores the scale from the width that setPluginSize just set.
    startTimer(keyboardToggleSettleMs);
}
