#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look. One object per loaded deliverable, made by the first
// ZarnLookAndFeel::singletonHolder.get() and kept until the deliverable is unloaded (never deleted:
// it stays the framework's default look after the last editor closes, and every editor of every
// instance shares it). Installed as the default look through makeDefault(), its typeface mapping
// decides the face of every font the deliverable draws.
class ZarnLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // Theme colour ids, far below the framework's own range. Nobody writes them but the editor's
    // colour theme; an id nobody has written reads as opaque black.
    enum ColourIds
    {
        panelColourId = 105,
        frameColourId = 106,
        foregroundColourId = 107,
        stepTextColourId = 112,
        stepLengthColourId = 117,
        stepVelocityColourId = 118
    };

    static juce::SingletonHolder<ZarnLookAndFeel, juce::CriticalSection, false> singletonHolder;

    // Prefer singletonHolder.get(); a free-standing object is only useful in tests.
    ZarnLookAndFeel();
    ~ZarnLookAndFeel() override;

    // Makes this look the framework's default and drops the framework's typeface cache, which is
    // keyed by typeface name and may still hold faces resolved by the previous default look.
    void makeDefault();

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox&) override;
    void layoutFileBrowserComponent(juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                    juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                    juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawFileBrowserRow(juce::Graphics&, int width, int height, const juce::File& file,
                            const juce::String& filename, juce::Image* icon,
                            const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                            bool isDirectory, bool isItemSelected, int itemIndex,
                            juce::DirectoryContentsDisplayComponent&) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    // Writes `text` centred under `control` (its bounds within its parent) in the colour currently
    // set on `g`: "Verdana" 11 bold at 80 % width, ellipsised when it does not fit.
    void drawButtonBottomText(juce::Graphics& g, juce::Component& control, juce::String text, int offsetY,
                              int offsetX);

private:
    JUCE_DECLARE_NON_COPYABLE(ZarnLookAndFeel)
};
