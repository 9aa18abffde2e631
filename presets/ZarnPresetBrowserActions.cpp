#include "presets/ZarnPresetBrowserComponent.h"

#include "presets/DesktopLauncher.h"
#include "presets/PresetFileActions.h"
#include "presets/ZarnDialogComponent.h"
#include "processor/api/IZarnLoadPresetBrowser.h"
#include "presets/PresetFolderLister.h"
#include "processor/api/RegularFile.h"
#include "processor/api/SafeXml.h"
#include "processor/ZarnPropertiesBase.h"

namespace
{
bool isPresetFile(const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
}

PresetData* firstWithPath(juce::Array<PresetData>& rows, const juce::String& path)
{
    for (auto& row : rows)
        if (row.path == path)
            return &row;
    return nullptr;
}
} // namespace

void ZarnPresetBrowserComponent::openFolder()
{
    const juce::File folder(rootPath);
    if (rootPath.isEmpty() || !juce::File::isAbsolutePath(rootPath) || !folder.exists())
        return;
    if (openInDesktop)
        openInDesktop(folder);
    else
        // No shell: the path reaches the file manager as one argument, whatever it holds.
        DesktopLauncher::launchDetached({"xdg-open", folder.getFullPathName()});
}

bool ZarnPresetBrowserComponent::renameSelected(const PresetData& record)
{
    const auto oldFile = juce::File(record.path);
    const auto newFile = PresetFileActions::renameTarget(oldFile, presetNameEditor.getText());
    // A name that is no file name here, or a move that fails, changes nothing at all.
    if (newFile == juce::File() || !moveFile(oldFile, newFile))
    {
        presetNameEditor.setText(record.name, false);
        return false;
    }

    PresetFolderLister::fileRenamed(oldFile, newFile);
    rescanIfPending();
    const auto newPath = newFile.getFullPathName();
    const auto newName = newFile.getFileNameWithoutExtension();
    for (auto* rows : {&listBox->catalogue, &listBox->shownRows})
        if (auto* row = firstWithPath(*rows, record.path))
        {
            const auto oldKey = row->getUniqueString();
            row->path = newPath;
            row->relativeFolder = listBox->getRelativePresetPath(newFile);
            row->name = newName;
            listBox->favouriteKeyChanged(oldKey, row->getUniqueString());
        }
    listBox->repaint();
    // The favourite keys hold the names.
    if (!listBox->saveRelativeFavoritePresetPaths())
        favouritesNotStored();
    loader.setProgramFullPath(newPath);
    loader.setProgramNameInternal(newName);
    return true;
}

void ZarnPresetBrowserComponent::saveEdits()
{
    const auto record = listBox->getSelectedRecord();
    if (record.path.isEmpty())
        return;

    // A preset keeps no longer text, so an edit of a description that the field holds only the
    // beginning of stores that beginning: asked first, since the rest is gone once it is written.
    if (presetInfo->descriptionChanged && presetInfo->descriptionIsCut())
    {
        const auto path = record.path;
        showDialog(std::make_unique<ZarnDialogComponent>(
            this,
            "The description of the Preset \"" + record.name +
                "\" is longer than 4,096 characters, and the field "
                "holds only its beginning: saving the edit keeps only what the field shows, and the rest "
                "is lost.",
            browserScale, juce::StringArray("CANCEL", "SAVE"), font.getHeight(),
            [this, path](int answer)
            {
                // The answer saves the edits of the preset the question named, and only while they
                // are still in the fields.
                const auto selected = listBox->getSelectedRecord();
                if (answer >= 1 && selected.path == path && presetInfo->anyChanged())
                    writeEdits(selected);
                else
                    saveEditsButton->setAlpha(presetInfo->anyChanged() ? 1.0f : 0.5f);
            }));
        return;
    }
    writeEdits(record);
}

void ZarnPresetBrowserComponent::writeEdits(const PresetData& record)
{
    if (presetNameEditor.getText().trim() != record.name.trim() && isPresetFile(record.path))
        renameSelected(record);

    PresetFileActions::MetadataEdits edits;
    edits.authorChanged = presetInfo->authorChanged;
    edits.soundbankChanged = presetInfo->soundbankChanged;
    edits.tagsChanged = presetInfo->tagsChanged;
    edits.descriptionChanged = presetInfo->descriptionChanged;
    edits.author = presetInfo->authorEditor.getText();
    edits.soundbank = presetInfo->soundbankEditor.getText();
    edits.tags = presetInfo->tagsEditor.getText();
    edits.description = presetInfo->descriptionEditor.getText();

    juce::StringArray notStored, tooLarge;
    const auto selection = listBox->table.getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
    {
        const int row = selection[i];
        if (!juce::isPositiveAndBelow(row, listBox->shownRows.size()))
            continue;
        auto& shown = listBox->shownRows.getReference(row);
        // A file that has gone is skipped; the other selected presets are still written.
        const auto result = PresetFileActions::writeMetadata(juce::File(shown.path), edits);
        if (result == PresetFileActions::WriteResult::writeFailed)
            notStored.add(shown.name);
        if (result == PresetFileActions::WriteResult::tooLarge)
            tooLarge.add(shown.name);
        if (result != PresetFileActions::WriteResult::written)
            continue;
        const auto oldKey = shown.getUniqueString();
        ZarnPresetListBox::loadXmlData(shown);
        listBox->favouriteKeyChanged(oldKey, shown.getUniqueString());
        if (auto* entry = firstWithPath(listBox->catalogue, shown.path))
            ZarnPresetListBox::loadXmlData(*entry);
    }

    const bool favouritesStored = listBox->saveRelativeFavoritePresetPaths();
    // What was typed stays in the fields, marked as edited, while a file did not take it: a second
    // press can try again and nothing typed is lost.
    if (notStored.isEmpty() && tooLarge.isEmpty())
        presetInfo->updateData();
    listBox->repaint();

    const auto saved = listBox->getSelectedRecord();
    if (saved.path.isNotEmpty())
        loader.loadPreset(saved.path);
    presetNameEditor.setText(saved.name, false);

    const auto presetsNamed = [](const juce::StringArray& names) {
        return names.size() == 1 ? "the Preset \"" + names[0] + "\""
                                 : juce::String(names.size()) + " Presets";
    };
    if (!notStored.isEmpty())
        tell("The changes were not saved to " + presetsNamed(notStored) +
             " (is the disk full or write-protected?).");
    else if (!tooLarge.isEmpty())
        tell("The changes were not saved to " + presetsNamed(tooLarge) +
             ": the file would grow larger than a preset can be, and could no longer be loaded.");
    else if (!favouritesStored)
        favouritesNotStored();
}

void ZarnPresetBrowserComponent::favouritesNotStored()
{
    tell("The favourites could not be saved (is the disk full or write-protected?).");
}

void ZarnPresetBrowserComponent::askToDeleteSelected()
{
    const auto record = listBox->getSelectedRecord();
    if (!isPresetFile(record.path))
        return;

    // The answer retires the file the question named, whatever is selected by then.
    const auto path = record.path;
    showDialog(std::make_unique<ZarnDialogComponent>(this, "Delete the Preset \"" + record.name + "\" ?",
                                                     browserScale, juce::StringArray("CANCEL", "YES"),
                                                     font.getHeight(),
                                                     [this, path](int answer)
                                                     {
                                                         if (answer >= 1)
                                                             retire(path);
                                                     }));
}

void ZarnPresetBrowserComponent::showDialog(std::unique_ptr<juce::Component> question)
{
    question->setBounds(getLocalBounds());
    question->setVisible(true);
    addAndMakeVisible(*question);
    dialog = std::move(question);
}

void ZarnPresetBrowserComponent::tell(const juce::String& message)
{
    // Shown from the message loop: the action may run inside the delete question's answer, and
    // replacing that overlay there would delete it while its button is still being handled.
    juce::MessageManager::callAsync(
        [browser = juce::Component::SafePointer<ZarnPresetBrowserComponent>(this), message]
        {
            if (browser == nullptr)
                return;
            auto notice = std::make_unique<ZarnDialogComponent>(browser, message, browser->browserScale,
                                                                juce::StringArray("OK"),
                                                                browser->font.getHeight(), [](int) {});
            notice->setBounds(browser->getLocalBounds());
            notice->setVisible(true);
            browser->addAndMakeVisible(*notice);
            browser->dialog = std::move(notice);
        });
}

void ZarnPresetBrowserComponent::retire(const juce::String& path)
{
    const juce::File file(path);
    const auto target = PresetFileActions::retiredName(file);
    if (target == juce::File())
    {
        tell("The Preset \"" + file.getFileNameWithoutExtension() +
             "\" was not deleted: its name is too long to be moved aside in its folder.");
        return;
    }

    auto& table = listBox->table;
    if (table.getNumRows() >= 2)
    {
        const int last = table.getLastRowSelected();
        const int next = last > 0 ? last - 1 : (last < 0 ? 0 : last + 1);
        table.selectRow(next, true, false);
    }

    const bool retired = moveFile(file, target);

    const auto next = listBox->getSelectedRecord().path;
    if (!retired)
    {
        // Nothing changed: the row stays, and so does the current preset.
        listBox->selectRowOfPath(path);
        tell("The Preset \"" + file.getFileNameWithoutExtension() + "\" could not be deleted.");
        return;
    }
    // The one row goes; the rest of the folder is as it was.
    PresetFolderLister::fileRenamed(file, target);
    listBox->removeRow(path);
    listBox->selectRowOfPath(next);
    rescanIfPending();
    if (next.isNotEmpty() && next != path)
        loader.loadPreset(next);
    else if (loader.getProgramFullPath() == path)
        loader.setProgramFullPath({});
}

void ZarnPresetBrowserComponent::rescanIfPending()
{
    if (listBox->isScanPending())
        readAllPresets(keepFiltersOnReload, walkAgainOnReload);
}

void ZarnPresetBrowserComponent::duplicateSelected()
{
    const auto record = listBox->getSelectedRecord();
    if (!isPresetFile(record.path))
        return;

    const juce::File original(record.path);
    const auto copy = properties.getUniqueFilename(original);
    if (copy == juce::File() || copy == original)
    {
        tell("The Preset \"" + record.name +
             "\" was not duplicated: its name is too long for a copy in its folder.");
        return;
    }
    if (!RegularFile::copyTo(original, copy, SafeXml::maxDocumentSize))
    {
        tell("The Preset \"" + record.name +
             "\" could not be duplicated (is the disk full or write-protected?).");
        return;
    }

    // The copy joins as one row; the rest of the folder is as it was.
    PresetFolderLister::fileAdded(copy);
    listBox->addRow(copy);
    loader.loadPreset(copy.getFullPathName());
    filterChanged();
    rescanIfPending();
}
