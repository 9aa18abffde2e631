#include "presets/PresetSaveOffer.h"

#include "presets/PresetFileActions.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

#include <cstring>
#include <string>

#include <dirent.h>

namespace
{
juce::String withTrailingSeparator(const juce::String& path)
{
    return path.isEmpty() ? path : juce::File::addTrailingSeparator(path);
}

// A path that names a place on disk (empty and relative texts name none).
juce::File fileAt(const juce::String& path)
{
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

// The file's name as a program takes it on loading (ZarnCore::loadPresetByFile): each sequence that
// is not UTF-8 shown as U+FFFD. Such a name no longer holds the file's bytes: a file made from it is
// another file.
juce::String nameShownFor(const juce::File& file)
{
    return SafeXml::readableText(file.getFileNameWithoutExtension());
}

// True when the text holds U+FFFD, which is what a document or the display holds in place of each
// sequence of a name that was not UTF-8.
bool holdsReplacement(const juce::String& text)
{
    return std::strstr(text.toRawUTF8(), "\xef\xbf\xbd") != nullptr;
}

// True when the bytes, up to their zero byte, are UTF-8 as the desktop's dialogs read it.
bool isUtf8(const char* bytes)
{
    return std::strcmp(SafeXml::decodeUtf8(bytes, std::strlen(bytes)).toRawUTF8(), bytes) == 0;
}

// True when the folder holds a name that is not UTF-8: zenity neither lists such a file nor names
// one chosen in such a folder, so a title that invites the user to choose a file there could not be
// followed. Read with readdir, names as bytes; a folder of more entries than a preset folder holds
// is not read to its end.
bool listsNameNotInUtf8(const std::string& folder)
{
    constexpr int entriesRead = 20000;
    DIR* const dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    for (int n = 0; n < entriesRead && !found; ++n)
    {
        const auto* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        found = !isUtf8(entry->d_name);
    }
    ::closedir(dir);
    return found;
}

const juce::String saveTitle{"Save preset."};
const juce::String lostNameTitle{"Save preset. The session could not keep the name of its file: "
                                 "choose the file to replace, or save it under the new name offered."};

PresetSaveOffer offer(const juce::File& file, const juce::String& title)
{
    return {file, title, PresetSaveOffer::desktopDialogCanOffer(file)};
}
} // namespace

bool PresetSaveOffer::desktopDialogCanOffer(const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (!isUtf8(path.toRawUTF8()))
        return false;
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    return !listsNameNotInUtf8(folder.getFullPathName().toStdString());
}

PresetSaveOffer PresetSaveOffer::forProgram(const Program& program)
{
    auto startFolder = withTrailingSeparator(program.presetFolder);
    const auto& name = program.name;
    const auto programFile = fileAt(program.path);
    const auto extension = "." + presetFileNameExtension;

    // A path restored from a host's state holds U+FFFD where its file's name was not UTF-8: it no
    // longer names that file, and may name another one (the one an earlier save made of the name
    // as shown). Nothing is offered by it, and the dialog says why.
    const bool pathLost = program.pathFromDocument && holdsReplacement(program.path);
    // Nor is a file offered where the program's own file is gone (restored from a state, or removed
    // since): its name may be another preset's elsewhere.
    const bool fileGone = programFile != juce::File() && !programFile.exists();
    // A name that shows the same as the file's but did not come from it: the program was named by a
    // state restored into it, maybe one saved with a twin of the file. Which file the session meant
    // is not known.
    bool nameLost = false;
    if (programFile != juce::File() && (pathLost || fileGone))
    {
        const auto folder = programFile.getParentDirectory();
        if (!holdsReplacement(folder.getFullPathName()) && folder.isDirectory())
            startFolder = withTrailingSeparator(folder.getFullPathName());
    }
    else if (programFile != juce::File())
    {
        // A program named after its file is offered that file, by the bytes of its name: the name
        // shown stands for another file wherever it is not UTF-8, and the dialog's overwrite
        // question would never come up for the file the user means to replace.
        const bool sameBytes = programFile.getFileNameWithoutExtension() == name;
        const bool sameShown = nameShownFor(programFile) == name;
        if (programFile.existsAsFile() && (sameBytes || (sameShown && program.nameFromFile)) &&
            programFile.getFileExtension().equalsIgnoreCase(extension))
            return offer(programFile, saveTitle);
        nameLost = sameShown && !sameBytes && !program.nameFromFile && programFile.existsAsFile();
        startFolder = withTrailingSeparator(programFile.getParentDirectory().getFullPathName());
    }

    auto proposed = fileAt(startFolder + name + extension);
    // A name with U+FFFD may stand for other bytes: offered only where no file is yet, so that the
    // overwrite question only ever comes up for a file the user picked.
    if (pathLost || fileGone || holdsReplacement(name))
        proposed = PresetFileActions::freeName(fileAt(startFolder), name.isNotEmpty() ? name : "Preset", {},
                                               extension, true);
    return offer(proposed, pathLost || nameLost ? lostNameTitle : saveTitle);
}
