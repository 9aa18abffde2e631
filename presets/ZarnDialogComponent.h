#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/ZarnButton.h"

#include <functional>
#include <memory>

// A question over the preset browser: the browser shows through darkened, a box in the middle holds
// the message and a row of answer buttons along its bottom edge. A press on an answer reports its
// index and takes the overlay off the browser.
class ZarnDialogComponent : public juce::Component, public juce::Button::Listener
{
public:
    ZarnDialogComponent(juce::Component* owner, const juce::String& message, float scale,
                        const juce::StringArray& answers, float fontHeight,
                        std::function<void(int)> onResult);
    ~ZarnDialogComponent() override;

    // A question or notice over the whole of `owner` (the editor panel), shown at once, at the size
    // the preset strip's questions take.
    static std::unique_ptr<ZarnDialogComponent> over(juce::Component& owner, const juce::String& message,
                                                     const juce::StringArray& answers,
                                                     std::function<void(int)> onResult);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::Component* owner = nullptr;
    juce::String message;
    int boxWidth = 0;
    int boxHeight = 0;
    juce::OwnedArray<ZarnButton> buttons;
    juce::Rectangle<int> box;
    float fontHeight = 13.0f;
    int buttonHeight = 0;
    std::function<void(int)> onResult;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnDialogComponent)
};
