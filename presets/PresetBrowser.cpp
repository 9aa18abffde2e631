#include "presets/PresetBrowser.h"

#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "presets/PresetSaveOffer.h"
#include "presets/TuningFileReader.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

namespace
{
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
// is not UTF-8 shown as U+FFFD.
juce::String nameShownFor(const juce::File& file)
{
    return SafeXml::readableText(file.getFileNameWithoutExtension());
}

const juce::String saveTitle{"Save preset."};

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

PresetSaveOffer PresetBrowser::saveOfferFor(ZarnCore& core)
{
    const auto& params = core.getParams();
    return PresetSaveOffer::forProgram({core.getDefaultPresetDirectory(), core.getProgramNameInternal(),
                                        core.getProgramFullPath(), params.isProgramPathFromDocument(),
                                        params.isProgramNameFromFile()});
}

void PresetBrowser::presetSave(ZarnCore& core)
{
    const auto offer = saveOfferFor(core);
    launchSave(core, offer.file, offer.title);
}

void PresetBrowser::launchSave(ZarnCore& core, const juce::File& proposed, const juce::String& title)
{
    auto chooser = std::make_unique<juce::FileChooser>(
        title, proposed, presetWildcard(), PresetSaveOffer::desktopDialogCanOffer(proposed), false, nullptr);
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
