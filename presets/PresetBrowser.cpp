#include "presets/PresetBrowser.h"

#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "presets/PresetFileActions.h"
#include "presets/TuningFileReader.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include <cstring>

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

juce::String presetWildcard()
{
    return "*." + presetFileNameExtension;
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

const juce::String saveTitle{"Save preset."};
const juce::String lostPathTitle{"Save preset. The session could not keep the name of its file: "
                                 "choose the file to replace, or save it under the new name offered."};

constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
} // namespace

PresetBrowser::~PresetBrowser() = default;

void PresetBrowser::launch(std::unique_ptr<juce::FileChooser> chooser, int flags,
                           std::function<void(const juce::FileChooser&)> onResult)
{
    // JUCE 7's zenity and kdialog dialogs move the whole process into the start folder and leave it
    // there; the host's working directory is not ours to change. The dialog program has been
    // started by the time launchAsync returns, so it still starts in that folder.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();

    // Replacing the chooser closes the dialog of the previous one without a result.
    fileChooser = std::move(chooser);
    fileChooser->launchAsync(flags, std::move(onResult));

    if (juce::File::getCurrentWorkingDirectory() != workingDirectory)
        workingDirectory.setAsCurrentWorkingDirectory();
}

void PresetBrowser::presetSave(ZarnCore& core)
{
    auto startFolder = withTrailingSeparator(core.getDefaultPresetDirectory());
    const auto name = core.getProgramNameInternal();
    const auto path = core.getProgramFullPath();
    const auto programFile = fileAt(path);

    // A path restored from a host's state holds U+FFFD where its file's name was not UTF-8: it no
    // longer names that file, and may name another one (the one an earlier save made of the name
    // as shown). Nothing is offered by it, and the dialog says why.
    const bool pathLost = core.getParams().isProgramPathFromDocument() && holdsReplacement(path);
    // Nor is a file offered where the program's own file is gone (restored from a state, or removed
    // since): its name may be another preset's elsewhere.
    const bool fileGone = programFile != juce::File() && !programFile.exists();
    if (programFile != juce::File() && (pathLost || fileGone))
    {
        const auto folder = programFile.getParentDirectory();
        if (!holdsReplacement(folder.getFullPathName()) && folder.isDirectory())
            startFolder = withTrailingSeparator(folder.getFullPathName());
    }
    else if (programFile != juce::File())
    {
        // A program still named after its file is offered that file, by the bytes of its name:
        // the name shown stands for another file wherever it is not UTF-8, and the dialog's overwrite
        // question would never come up for the file the user means to replace.
        const bool namedAfterFile =
            programFile.getFileNameWithoutExtension() == name || nameShownFor(programFile) == name;
        if (programFile.existsAsFile() && namedAfterFile &&
            programFile.getFileExtension().equalsIgnoreCase("." + presetFileNameExtension))
        {
            launchSave(core, programFile, saveTitle);
            return;
        }
        startFolder = withTrailingSeparator(programFile.getParentDirectory().getFullPathName());
    }

    const auto extension = "." + presetFileNameExtension;
    auto proposed = fileAt(startFolder + name + extension);
    // A name with U+FFFD may stand for other bytes: offered only where no file is yet, so that the
    // overwrite question only ever comes up for a file the user picked.
    if (pathLost || fileGone || holdsReplacement(name))
        proposed = PresetFileActions::freeName(fileAt(startFolder), name.isNotEmpty() ? name : "Preset", {},
                                               extension, true);
    launchSave(core, proposed, pathLost ? lostPathTitle : saveTitle);
}

void PresetBrowser::launchSave(ZarnCore& core, const juce::File& proposed, const juce::String& title)
{
    auto chooser =
        std::make_unique<juce::FileChooser>(title, proposed, presetWildcard(), true, false, nullptr);
    launch(std::move(chooser),
           juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
               juce::FileBrowserComponent::warnAboutOverwriting,
           [this, &core](const juce::FileChooser& finished)
           {
               const auto chosen = finished.getResult();
               if (chosen.getFullPathName().isNotEmpty())
                   saveChosenFile(core, chosen);
           });
}

void PresetBrowser::saveChosenFile(ZarnCore& core, const juce::File& chosen)
{
    const auto extension = "." + presetFileNameExtension;
    auto target = chosen;
    if (!chosen.getFileExtension().equalsIgnoreCase(extension))
        target = juce::File(chosen.getFullPathName() + extension);

    if (target != chosen && target.exists())
    {
        // Not from inside the finishing chooser's callback: the new launch deletes that chooser.
        juce::MessageManager::callAsync(
            [weak = juce::WeakReference<PresetBrowser>(this), &core, target]
            {
                if (auto* self = weak.get())
                    self->launchSave(core, target, saveTitle);
            });
        return;
    }

    programSave.save(core, target, nameShownFor(target),
                     [this, &core, target](bool written)
                     {
                         if (written)
                             core.setProgramFullPath(target.getFullPathName());
                         if (onSaved)
                             onSaved(written);
                     });
}

void PresetBrowser::presetLoad(ZarnCore& core, bool sequencerOnly)
{
    auto chooser = std::make_unique<juce::FileChooser>("Please choose a valid preset.",
                                                       fileAt(core.getDefaultPresetDirectory()),
                                                       presetWildcard(), true, false, nullptr);
    launch(std::move(chooser), openFlags,
           [&core, sequencerOnly](const juce::FileChooser& finished)
           {
               const auto chosen = finished.getResult();
               if (chosen.getFullPathName().isNotEmpty())
                   core.loadPresetByFile(chosen, true, sequencerOnly);
           });
}

void PresetBrowser::scalaTuningLoad(ZarnCore& core)
{
    auto& properties = core.getProperties();

    // The setting holds the last tuning file followed by a separator, so the dialog opens at it.
    auto lastTuning = properties.getProperty(tuningDirectoryProperty, {});
    if (lastTuning.endsWith(juce::File::getSeparatorString()))
        lastTuning = lastTuning.dropLastCharacters(1);

    auto start = fileAt(properties.getDefaultPresetDirectory());
    if (const auto last = fileAt(lastTuning); last != juce::File() && last.exists())
        start = last;

    auto chooser = std::make_unique<juce::FileChooser>("Please choose a tun file.", start, "*.tun", true,
                                                       false, nullptr);
    launch(std::move(chooser), openFlags,
           [&core](const juce::FileChooser& finished)
           {
               const auto chosen = finished.getResult();
               if (chosen.getFullPathName().isNotEmpty())
                   TuningFileReader::load(chosen, *core.getSynthEngine().paramHelper, core.getProperties());
           });
}
