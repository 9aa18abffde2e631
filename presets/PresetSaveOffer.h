#pragma once

#include <juce_core/juce_core.h>

// What Save Preset... offers for the current program: the file the dialog proposes, the dialog's
// title and which dialog can show that file. Decided from the program alone, so that no dialog is
// needed to see it.
struct PresetSaveOffer
{
    // The program as the save finds it.
    struct Program
    {
        juce::String presetFolder;     // the preset folder's path (ZarnCore::getDefaultPresetDirectory)
        juce::String name;             // the program's name
        juce::String path;             // the program's file, by the bytes of its path
        bool pathFromDocument = false; // the path was read from a host's state
        bool nameFromFile = false;     // a load or a save took the name from the file at path
    };

    // Starts in the program's folder (the preset folder for a program without a file) with the
    // program's name proposed; a program named after its file is offered that file itself, by the
    // bytes of its name. Named after its file means the same bytes, or the name shown for the file
    // when a load or a save took it from there: names that differ only in bytes that are not UTF-8
    // show alike, so a name the same as shown from anywhere else (a state restored, a twin's) cannot
    // tell the file from its twins. Such a name, like any name that holds U+FFFD, is offered only
    // where no file is, and so is the name of a program whose path, restored from a host's state,
    // holds U+FFFD: the title then says that the session could not keep the name of its file. A
    // program whose file is gone is offered only a name where no file is, in that file's folder if
    // it is still there.
    static PresetSaveOffer forProgram(const Program& program);

    // False where the desktop's dialog cannot offer the file (or folder): zenity (GTK) and kdialog
    // (Qt) take names as UTF-8, and zenity neither lists nor accepts a name that is not ("Invalid
    // file name"), in the folder it starts in or anywhere on its path. Nor where that folder holds
    // such a name, which zenity would leave out of its listing. JUCE's own chooser takes names as
    // bytes.
    static bool desktopDialogCanOffer(const juce::File& file);

    juce::File file;
    juce::String title;
    bool desktopDialog = true; // else JUCE's own chooser
};
