/*
 * Shows a question as an overlay: it darkens its owner, draws a centred box holding the message
 * and lays one answer button per answer along the box's bottom edge. `over()` builds one at the
 * preset strip's size, covers the whole owner with it and attaches it at once; the owner holds it
 * only as a child, so whoever keeps the returned pointer keeps it alive. A press on an answer
 * calls `onResult` with that answer's index and then takes the overlay off its owner without
 * deleting it.
 */
#include "presets/ZarnDialogComponent.h"

#include "look/ZarnLookAndFeelBase.h"

// The box size follows `scale`: at 0.68 it is 408 x 204, and a text height of 10 gives buttons 24
// high.
ZarnDialogComponent::ZarnDialogComponent(juce::Component* ownerComponent, const juce::String& question,
                                         float scale, const juce::StringArray& answers, float textHeight,
                                         std::function<void(int)> resultFunction)
    : owner(ownerComponent), message(question), boxWidth((int)(600.0f * scale)),
      boxHeight((int)(300.0f * scale)), fontHeight(textHeight), buttonHeight((int)(textHeight * 2.4f)),
      onResult(std::move(resultFunction))
{
    for (const auto& answer : answers)
    {
        // Buttons are added in answer order, so a button's index in `buttons` is its answer's
        // index in `answers`, which is what `buttonClicked` reports.
        auto* button = buttons.add(std::make_unique<ZarnButton>(answer, true));
        button->fontHeight = fontHeight;
        button->addListener(this);
        addAndMakeVisible(button);
    }
}

std::unique_ptr<ZarnDialogComponent> ZarnDialogComponent::over(juce::Component& owner,
                                                               const juce::String& message,
                                                               const juce::StringArray& answers,
                                                               std::function<void(int)> onResult)
{
    // The size the preset browser shows its own questions at by default.
    constexpr float scale = 0.68f;
    // The height is taken from a 19 x scale point size (12.92 points at 0.68), converted into the
    // font-height units the buttons and `paint` use.
    const auto fontHeight = juce::Font(14.0f).withPointHeight(19.0f * scale).getHeight();
    auto dialog = std::make_unique<ZarnDialogComponent>(&owner, message, scale, answers, fontHeight,
                                                        std::move(onResult));
    // Covering the owner's whole area makes the darkened fill span everything beneath it.
    dialog->setBounds(owner.getLocalBounds());
    owner.addAndMakeVisible(*dialog);
    // Dropping this pointer deletes the overlay and takes it off the owner.
    return dialog;
}

ZarnDialogComponent::~ZarnDialogComponent()
{
    // The callback is cleared before the buttons are torn down, so no answer can be reported from
    // a dialog being destroyed.
    onResult = nullptr;
    while (!buttons.isEmpty())
        buttons.removeLast();
}

void ZarnDialogComponent::resized()
{
    // The box is centred. For example, a width of 1000 and a box 408 wide give x = 296; a
    // component smaller than the box gives negative offsets.
    box = {(getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight};
    if (buttons.isEmpty())
        return;
    // Each button takes an equal share of the box width, less one pixel as a gap. Two answers in a
    // box 408 wide give 204 each, drawn 203 wide; truncation can leave the row a few pixels short
    // of the box.
    const int share = (int)((float)boxWidth / (float)buttons.size());
    for (int j = 0; j < buttons.size(); ++j)
        buttons[j]->setBounds(box.getX() + j * share, box.getBottom() - buttonHeight, share - 1,
                              buttonHeight);
}

void ZarnDialogComponent::paint(juce::Graphics& g)
{
    // A translucent black wash that leaves the owner visible but dimmed.
    g.fillAll(juce::Colour(0x66000000));
    g.setColour(juce::Colour(0xff121212));
    g.fillRoundedRectangle(box.toFloat(), 1.0f);
    g.setColour(juce::Colour(0xffaaaaaa));
    g.setFont(ZarnLookAndFeelBase::getFont(fontHeight, juce::Font::plain,
                                           ZarnLookAndFeelBase::ZarnDefaultFontName));
    // The text sits 40 pixels in from every side. `jmax` keeps the area from going negative in
    // boxes under 80 pixels.
    const auto textArea =
        juce::Rectangle<int>(box.getX() + 40, box.getY() + 40, juce::jmax(0, box.getWidth() - 80),
                             juce::jmax(0, box.getHeight() - 80));
    // At most 4 lines; longer text is squeezed or cut by `drawFittedText`.
    g.drawFittedText(message, textArea, juce::Justification::centredTop, 4);
}

void ZarnDialogComponent::buttonClicked(juce::Button* button)
{
    // Only a press that leaves the button reading on counts as an answer.
    if (!button->getToggleState())
        return;
    // `indexOf` gives -1 for a button that is not one of this dialog's own.
    const int index = buttons.indexOf(static_cast<ZarnButton*>(button));
    // The overlay stays alive (the browser holds it) while the answer is carried out.
    if (onResult)
        onResult(index);
    // The overlay leaves its owner only after the callback has run, and it is not deleted here.
    if (owner != nullptr)
        owner->removeChildComponent(this);
}
