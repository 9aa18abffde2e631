/*
 * Filter chips and their flow layout. Each `FilterComponent` takes its size from its font and
 * caption, and flips its selection on mouse-up. `ZarnFilterViewList` owns the chips and places
 * them line by line within `layoutWidth`, attaching the browser as each chip's change listener as
 * it places it. `ZarnFilterView` wraps the list in a viewport that scrolls only vertically.
 * `layoutWidth` is set in `resized()` but takes effect at the next `showComponents()`.
 */
#include "presets/ZarnFilterView.h"

#include <map>

namespace
{
juce::Font chipFont(float scale)
{
    // Point height 19 x scale, the same rule the browser uses for its own text.
    return juce::Font(14.0f, juce::Font::plain).withPointHeight(19.0f * scale);
}

int chipHeight(float scale)
{
    return (int)(32.0f * scale);
}

int chipWidth(const FilterComponent& chip, float scale)
{
    // Width is 40 x scale of padding plus the caption's width: at scale 1, a caption 60 pixels
    // wide gives a chip 100 wide.
    return (int)(40.0f * scale + chip.font.getStringWidthFloat(chip.displayName));
}
} // namespace

//==============================================================================
FilterComponent::FilterComponent(const juce::String& chipName, const juce::String& caption, float scale)
    : name(chipName), displayName(shortenedCaption(caption)), font(chipFont(scale))
{
    // A chip's size is set only here and in `setScaling`; the list's layout reads it and never
    // changes it.
    setSize(chipWidth(*this, scale), chipHeight(scale));
}

FilterComponent::~FilterComponent() = default;

juce::String FilterComponent::shortenedCaption(const juce::String& caption)
{
    constexpr int longest = 28;
    if (caption.length() <= longest)
        return caption;
    // A 40-character caption keeps its last 28 characters behind "..."; trimming can make the
    // result shorter still.
    return "..." + caption.getLastCharacters(longest).trim();
}

void FilterComponent::setScaling(float scale)
{
    font = chipFont(scale);
    setSize(chipWidth(*this, scale), chipHeight(scale));
    repaint();
}

void FilterComponent::mouseUp(const juce::MouseEvent&)
{
    selected = !selected;
    repaint();
    // `sendChangeMessage` is delivered asynchronously, so the listener reads `selected` after the
    // toggle.
    sendChangeMessage();
}

void FilterComponent::paint(juce::Graphics& g)
{
    const auto light = findColour(juce::Label::textColourId);
    g.setColour(selected ? light : juce::Colour(0x33aaaaaa));
    g.fillRect(getLocalBounds());
    g.setColour(selected ? juce::Colour(0xff121212) : light);
    g.setFont(font);
    g.drawText(displayName, getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
ZarnFilterViewList::ZarnFilterViewList(juce::ChangeListener* changeListener, float listScale)
    : listener(changeListener), scale(listScale)
{
}

ZarnFilterViewList::~ZarnFilterViewList()
{
    detachChips();
    // Last first, as the chips were made.
    while (!chips.isEmpty())
        chips.removeLast();
}

void ZarnFilterViewList::detachChips()
{
    // Listeners come off every chip before the chips leave the list.
    for (auto* chip : chips)
        if (listener != nullptr)
            chip->removeChangeListener(listener);
    // From the last child on: each goes without a search through the others or a shift of the rest.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (dynamic_cast<FilterComponent*>(getChildComponent(i)) != nullptr)
            removeChildComponent(i);
}

void ZarnFilterViewList::initializeAllComponents(const juce::StringArray& names,
                                                 const juce::StringArray& displayNames)
{
    // Selections are keyed by name, so a chip whose name comes back keeps its state; a new name
    // starts unselected.
    std::map<juce::String, bool> wasSelected;
    for (auto* chip : chips)
        wasSelected[chip->name] = chip->selected;
    detachChips();
    // `clear()` deletes the old chips; they are already detached, so no deleted chip is left as a
    // child or as a broadcaster.
    chips.clear();

    for (int j = 0; j < names.size(); ++j)
    {
        auto* chip = chips.add(std::make_unique<FilterComponent>(names[j], displayNames[j], scale));
        const auto found = wasSelected.find(names[j]);
        if (found != wasSelected.end())
            chip->selected = found->second;
    }
    // Called only for its layout: it adds, shows and places the new chips.
    getFilterStrings();
}

juce::StringArray ZarnFilterViewList::getFilterStrings()
{
    juce::StringArray selectedNames;
    for (auto* chip : chips)
        if (chip->selected)
            selectedNames.add(chip->name);
    // The chips stay where they are: a click changes no chip's size, and the flow places only the
    // chips whose place changed.
    showComponents();
    return selectedNames;
}

void ZarnFilterViewList::showComponents()
{
    // At scale 1 the gap is 2 and the line pitch is 34; the gap never drops below 1 pixel.
    const int gap = juce::jmax(1, (int)(2.0f * scale));
    const int pitch = (int)((float)gap + 32.0f * scale);
    const float rightReserve = 20.0f * scale;
    int x = 0, y = 0;
    for (auto* chip : chips)
    {
        const int w = chip->getWidth();
        // A chip too wide for any line still starts a new one, leaving the line before it empty.
        if ((float)x + rightReserve + (float)w > (float)layoutWidth)
        {
            y += pitch;
            x = 0;
        }
        chip->setBounds(x, y, w, chip->getHeight());
        if (listener != nullptr)
            chip->addChangeListener(listener);
        addAndMakeVisible(chip);
        x += gap + w;
    }
    // The height covers the last line. When the size changes, `setBounds` calls `resized()` and so
    // this layout again, which computes the same bounds and stops.
    setBounds(getX(), getY(), layoutWidth, y + pitch);
}

void ZarnFilterViewList::resized()
{
    showComponents();
}

//==============================================================================
ZarnFilterView::ZarnFilterView(juce::ChangeListener& changeListener, float scale)
{
    addAndMakeVisible(viewport);
    list = std::make_unique<ZarnFilterViewList>(&changeListener, scale);
    list->setVisible(true);
    // `false`: the viewport does not own the list; `list` does, and it is detached in the
    // destructor first.
    viewport.setViewedComponent(list.get(), false);
    // Vertical scroll bar only; lines wrap instead of scrolling sideways.
    viewport.setScrollBarsShown(true, false);
    setScaling(scale);
}

ZarnFilterView::~ZarnFilterView()
{
    viewport.setViewedComponent(nullptr, false);
    list.reset();
}

void ZarnFilterView::setScaling(float scale)
{
    viewport.setScrollBarThickness((int)(20.0f * scale));
    list->scale = scale;
    for (auto* chip : list->chips)
        chip->setScaling(scale);
    list->showComponents();
}

void ZarnFilterView::resized()
{
    viewport.setBounds(getLocalBounds());
    // A new size scrolls back to the first line.
    viewport.setViewPosition(0, 0);
    list->setTopLeftPosition(0, 0);
    // No layout happens here; the next `showComponents()` (the browser calls `getFilterStrings()`
    // after laying out) uses the new width.
    list->layoutWidth = getWidth();
}
