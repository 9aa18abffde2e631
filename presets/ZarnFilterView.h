#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset browser's bank and tag chips: a scrolling view around a list that flows its chips
// in lines like words in a paragraph. Clicking a chip toggles it and tells the browser through a
// change message.
class FilterComponent : public juce::Component, public juce::ChangeBroadcaster
{
public:
    FilterComponent(const juce::String& name, const juce::String& displayName, float scale);
    ~FilterComponent() override;

    // The caption for a chip: long names show their end behind "...".
    static juce::String shortenedCaption(const juce::String& displayName);

    void setScaling(float scale);
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    juce::String name;
    juce::String displayName;
    bool selected = false;
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilterComponent)
};

class ZarnFilterViewList : public juce::Component
{
public:
    ZarnFilterViewList(juce::ChangeListener* listener, float scale);
    ~ZarnFilterViewList() override;

    // Replaces the chips; a chip keeps the selection of the chip of the same name it replaces.
    void initializeAllComponents(const juce::StringArray& names, const juce::StringArray& displayNames);
    // The names of the selected chips in display order; lays the chips out again.
    juce::StringArray getFilterStrings();
    // The flow layout.
    void showComponents();
    void resized() override;

    juce::ChangeListener* listener = nullptr;
    juce::OwnedArray<FilterComponent> chips;
    float scale = 1.0f;
    int layoutWidth = 100;

private:
    void detachChips();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnFilterViewList)
};

class ZarnFilterView : public juce::Component
{
public:
    ZarnFilterView(juce::ChangeListener& listener, float scale);
    ~ZarnFilterView() override;

    void setScaling(float scale);
    void resized() override;

    juce::Viewport viewport;
    std::unique_ptr<ZarnFilterViewList> list;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnFilterView)
};
