#pragma once

#include <juce_core/juce_core.h>

// What Save Preset... offers for the current program: the file the dialog proposes and the dialog's
// title. Decided from the program alone, so that no dialog is needed to see it.
struct PresetSaveOffer
{
    // The program as the save finds it.
    struct Program
    {
        juce::String presetFolder;     // the preset folder's path (ZarnCore::getDefaultPresetDirectory)
        juce::String name;             // the program's name
        juce::String path;             // the program's file, by the bytes of its path
        bool pathFromDocument = false; // the path was read from a host's state
    };

    // Starts in the program's folder (the preset folder for a program without a file) with the
    // program's name proposed; a program still named after its file is offered that file itself,
    // whatever bytes its name holds. A name that holds U+FFFD (a sequence of a file name that was not
    // UTF-8, as documents and the display hold it) is offered only where no file is, and so is the
    // name of a program whose path, restored from a host's state, holds U+FFFD: the title then says
    // that the session could not keep the name of its file. A program whose file is gone is offered
    // only a name where no file is, in that file's folder if it is still there.
    static PresetSaveOffer forProgram(const Program& program);

    juce::File file;
    juce::String title;
};
