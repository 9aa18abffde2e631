/*
 * Shows and edits the metadata of the preset selected in the browser's table, using four label and
 * editor pairs. updateData fills the editors from listBox's selected record, clears the per-field
 * edit marks and dims the save button. Each later edit marks its field and makes the button
 * opaque, but only while the selected record's path names an existing file. descriptionNote shows
 * when the loaded description was cut. Fonts and bounds derive from scale, so setScaling
 * re-applies both.
 */
#include "presets/PresetInfoComponent.h"

#include "presets/ZarnPresetListBox.h"
#include "processor/api/SafeXml.h"

// The note and the save's question name the length.
static_assert(SafeXml::maxTextLength == 4096);

PresetInfoComponent::PresetInfoComponent(ZarnPresetListBox& tableModel, const juce::Font& browserFont,
                                         float infoScale, juce::Button& saveButton, juce::Component&)
    : listBox(tableModel), font(browserFont), scale(infoScale), saveEditsButton(saveButton)
{
    // The browser's font without bold or italic serves every label and field; its height is set by
    // setScaling.
    font.setStyleFlags(juce::Font::plain);

    const std::pair<juce::Label*, const char*> labels[] = {{&authorLabel, "Author:"},
                                                           {&soundbankLabel, "Soundbank:"},
                                                           {&tagsLabel, "Tags:"},
                                                           {&descriptionLabel, "Description:"}};
    for (const auto& [label, text] : labels)
    {
        label->setText(text, juce::dontSendNotification);
        label->setFont(font);
        label->setJustificationType(juce::Justification::centredLeft);
    }

    for (auto* editor : {&authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor})
    {
        editor->setFont(font);
        editor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x66121212));
        editor->setJustification(juce::Justification::topLeft);
        // Only the multi-line description keeps the editor's default border.
        if (editor != &descriptionEditor)
            editor->setBorder({0, 0, 0, 0});
        // Routes every keystroke or paste in this field to textEditorTextChanged, which marks it.
        editor->addListener(this);
        // No more than a preset keeps of a text: typed or pasted beyond that would be cut at saving.
        editor->setInputRestrictions(SafeXml::maxTextLength);
        addAndMakeVisible(editor);
    }
    descriptionEditor.setMultiLine(true, true);

    for (auto* label : {&authorLabel, &soundbankLabel, &tagsLabel, &descriptionLabel})
        addAndMakeVisible(label);

    // The field holds no more than a preset keeps of a text; a longer description from another tool
    // shows its beginning, and an edit of it would drop the rest without this.
    descriptionNote.setText(descriptionCutNote, juce::dontSendNotification);
    descriptionNote.setColour(juce::Label::textColourId, juce::Colour(0xff0ba9e3));
    descriptionNote.setJustificationType(juce::Justification::centredLeft);
    descriptionNote.setMinimumHorizontalScale(0.6f);
    descriptionNote.setBorderSize({0, 0, 0, 0});
    // 15 x scale points, below the 19 x scale that setScaling gives the fields.
    descriptionNote.setFont(font.withPointHeight(15.0f * scale));
    addChildComponent(descriptionNote);

    // A click that leaves the button toggled on dims it back to the alpha it has while nothing is
    // marked.
    saveEditsButton.onClick = [this]
    {
        if (saveEditsButton.getToggleState())
            saveEditsButton.setAlpha(0.5f);
    };
}

PresetInfoComponent::~PresetInfoComponent()
{
    // The button is held by reference and may outlive this component; clearing the handler that
    // captures this keeps a later click from calling into a destroyed object.
    saveEditsButton.onClick = nullptr;
}

void PresetInfoComponent::clearMarks()
{
    authorChanged = soundbankChanged = tagsChanged = descriptionChanged = false;
}

void PresetInfoComponent::updateData()
{
    // Dims the button and clears the marks first; the setText calls pass false, so they send no
    // change message and textEditorTextChanged does not mark what was just loaded.
    saveEditsButton.setAlpha(0.5f);
    clearMarks();
    const auto row = listBox.getSelectedRecord();
    authorEditor.setText(row.author, false);
    soundbankEditor.setText(row.bankKey, false);
    tagsEditor.setText(row.tags.joinIntoString(" "), false);
    descriptionEditor.setText(row.description, false);
    showDescriptionCut(row.descriptionCut);
}

void PresetInfoComponent::showDescriptionCut(bool cut)
{
    descriptionCut = cut;
    descriptionNote.setVisible(cut);
}

void PresetInfoComponent::clearData()
{
    for (auto* editor : {&authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor})
        editor->setText({}, false);
    showDescriptionCut(false);
    clearMarks();
}

void PresetInfoComponent::setScaling(float newScale)
{
    scale = newScale;
    // Example: scale 0.5 gives 9.5-point labels and fields, and 7.5 points for the note.
    font = font.withPointHeight(19.0f * scale);
    for (auto* label : {&authorLabel, &soundbankLabel, &tagsLabel, &descriptionLabel})
        label->setFont(font);
    for (auto* editor : {&authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor})
    {
        editor->setFont(font);
        // setFont alone only affects text typed from now on, so text already in the field is
        // re-fonted here.
        editor->applyFontToAllText(font);
    }
    descriptionNote.setFont(font.withPointHeight(15.0f * scale));
    // Label width, row height and gap all scale, so the bounds are recomputed.
    resized();
}

void PresetInfoComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    const auto path = listBox.getSelectedRecord().path;
    // With no existing file at an absolute path, for example an empty selection or a removed file,
    // an edit sets no mark and leaves the icon dimmed.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile())
        return;

    // An editor this component does not own changes nothing.
    if (&editor == &authorEditor)
        authorChanged = true;
    else if (&editor == &soundbankEditor)
        soundbankChanged = true;
    else if (&editor == &tagsEditor)
        tagsChanged = true;
    else if (&editor == &descriptionEditor)
        descriptionChanged = true;
    else
        return;
    saveEditsButton.setAlpha(1.0f);
}

void PresetInfoComponent::resized()
{
    const float s = scale;
    const int width = getWidth();
    const int lw = (int)(130.0f * s);
    const int r = (int)(32.0f * s);
    const int g = (int)(2.0f * s);
    // Two columns above 350 pixels wide, else four stacked rows.
    const int columns = width > 350 ? 2 : 1;
    // Example at scale 1 and width 400: lw 130, r 32, g 2, two columns, ew = 400 / 2 - 130 = 70,
    // so the right column starts at x2 = 130 + 70 + 4 = 204.
    const int ew = (int)((float)width / (float)columns - (float)lw);

    soundbankLabel.setBounds(0, 0, lw, r);
    soundbankEditor.setBounds(lw, 0, ew, r);
    tagsLabel.setBounds(0, r + g, lw, r);
    tagsEditor.setBounds(lw, r + g, ew, r);

    if (columns == 2)
    {
        const int x2 = lw + ew + (int)(4.0f * s);
        authorLabel.setBounds(x2, 0, lw, r);
        authorEditor.setBounds(x2 + lw, 0, ew, r);
        descriptionLabel.setBounds(x2, r + g, lw, r);
        descriptionEditor.setBounds(x2 + lw, r + g, ew, r);
    }
    else
    {
        // One column puts author and description below sound bank and tags, as rows 2 and 3 of
        // height r + g.
        authorLabel.setBounds(0, 2 * (r + g), lw, r);
        authorEditor.setBounds(lw, 2 * (r + g), ew, r);
        descriptionLabel.setBounds(0, 3 * (r + g), lw, r);
        descriptionEditor.setBounds(lw, 3 * (r + g), ew, r);
    }
    // In the margin below the fields that the browser leaves for it.
    descriptionNote.setBounds(descriptionLabel.getX(), descriptionEditor.getBottom(),
                              juce::jmin(descriptionEditor.getRight(), width) - descriptionLabel.getX(),
                              (int)(20.0f * s));
}
