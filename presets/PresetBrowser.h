#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetSaveOffer.h"
#include "presets/ProgramFileSave.h"

#include <functional>
#include <memory>

class ZarnCore;
class ZarnDialogComponent;

// The desktop's file dialogs for presets and tuning files: save the current program, load a preset
// (whole, or only its sequencer part) and load a "*.tun" tuning. Each call opens its dialog and
// returns at once; the result is handled on the message thread when the dialog closes.
//
// A holder keeps only the dialog it launched last: a new launch closes an earlier dialog that is
// still open, without a result, and so does the holder's end. The processor given to a launch must
// outlive the holder (the editor, which owns every holder, is deleted before its processor).
//
// zenity answers "(null)" for a file chosen in a folder whose name is not UTF-8: such an answer
// (any that is not a file's absolute path) saves and loads nothing. The holder says so over
// programSave.questionOwner (the editor panel) and opens JUCE's own chooser, which takes names as
// bytes, at the same place instead.
class PresetBrowser
{
public:
    PresetBrowser();
    ~PresetBrowser();

    // Save dialog, offering what PresetSaveOffer decides for the current program: the desktop's
    // dialog where it can show the file, else JUCE's own chooser (both ask before they replace a
    // file).
    void presetSave(ZarnCore& core);
    // What the save dialog offers for the processor's current program, without a dialog.
    static PresetSaveOffer saveOfferFor(ZarnCore& core);
    // Load dialog in the preset folder. With sequencerOnly only the steps of the chosen preset are
    // taken, and the program keeps its name and path.
    void presetLoad(ZarnCore& core, bool sequencerOnly);
    // Tuning dialog at the tuning file read last (the preset folder the first time); the chosen file
    // goes to TuningFileReader::load.
    void scalaTuningLoad(ZarnCore& core);

    // What the save dialog's result does with a chosen file: completes the preset extension, writes
    // the program there (through programSave, which asks before it cuts a text) and takes the file
    // as the program's. When completing the name lands on a file that exists, the dialog is asked
    // again with the completed name instead, so its own overwrite question covers the file that is
    // replaced.
    void saveChosenFile(ZarnCore& core, const juce::File& chosen);

    // True when the finished dialog answered with something that names no file (see above), as
    // opposed to a file or a cancel.
    static bool answerNamesNoFile(const juce::FileChooser& finished);

    // The dialog launched last (nullptr before the first).
    std::unique_ptr<juce::FileChooser> fileChooser;
    // Told after each save of a chosen file whether the file was written (not after a save that the
    // user cancelled when asked before a text was cut).
    std::function<void(bool written)> onSaved;
    // Writes the program into the chosen file; its questions go over its questionOwner, and so do
    // the holder's notices.
    ProgramFileSave programSave;
    // The notice shown last over programSave.questionOwner (nullptr before the first); it goes when
    // the chooser opened in the desktop dialog's place closes.
    std::unique_ptr<ZarnDialogComponent> notice;

private:
    // One dialog as asked for. `desktopDialog` chooses zenity or kdialog where one is installed;
    // `nothingDone` starts the notice shown where that dialog's answer names no file.
    struct Request
    {
        juce::String title;
        juce::File start;
        juce::String filter;
        int flags = 0;
        bool desktopDialog = true;
        juce::String nothingDone;
    };

    void launch(const Request& request, std::function<void(const juce::File&)> onFile);
    void launchInsteadOfDesktopDialog(const Request& request, std::function<void(const juce::File&)> onFile);
    void showNotice(const juce::String& message);
    void launchSave(ZarnCore& core, const PresetSaveOffer& offer);

    JUCE_DECLARE_WEAK_REFERENCEABLE(PresetBrowser)
    JUCE_DECLARE_NON_COPYABLE(PresetBrowser)
};
