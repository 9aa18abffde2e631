#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZarnPresetListBox;

// The preset browser's metadata fields (author, sound bank, tags, description) for the table's
// selected row. It records which fields the user edited, for the browser's save action, and makes
// the save icon opaque once something was edited.
class PresetInfoComponent : public juce::Component, public juce::TextEditor::Listener
{
public:
    PresetInfoComponent(ZarnPresetListBox& listBox, const juce::Font& font, float scale,
                        juce::Button& saveEditsButton, juce::Component& browser);
    ~PresetInfoComponent() override;

    // Shows the selected row (or empty fields) and clears the edit marks.
    void updateData();
    // Empties the fields without notification and clears the edit marks (a rescan).
    void clearData();
    // Point height 19 x scale for every label and every field's text.
    void setScaling(float scale);
    bool anyChanged() const { return authorChanged || soundbankChanged || tagsChanged || descriptionChanged; }
    // True when the shown description is only the beginning of the file's (descriptionNote shows).
    bool descriptionIsCut() const { return descriptionCut; }

    void resized() override;
    void textEditorTextChanged(juce::TextEditor& editor) override;

    ZarnPresetListBox& listBox;
    juce::Label authorLabel;
    juce::Label soundbankLabel;
    juce::Label tagsLabel;
    juce::Label descriptionLabel;
    juce::TextEditor authorEditor;
    juce::TextEditor soundbankEditor;
    juce::TextEditor tagsEditor;
    juce::TextEditor descriptionEditor;
    // Under the description, while the field holds only the beginning of a longer one.
    juce::Label descriptionNote;
    juce::Font font;
    float scale = 0.68f;
    juce::Button& saveEditsButton;
    bool authorChanged = false;
    bool soundbankChanged = false;
    bool tagsChanged = false;
    bool descriptionChanged = false;

    static constexpr const char* descriptionCutNote =
        "Cut to its first 4,096 characters: a saved edit keeps only these";

private:
    void clearMarks();
    void showDescriptionCut(bool cut);
    bool descriptionCut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetInfoComponent)
};
