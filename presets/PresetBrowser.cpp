#include "presets/PresetBrowser.h"

#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "presets/PresetSaveOffer.h"
#include "presets/TuningFileReader.h"
#include "presets/ZarnDialogComponent.h"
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

PresetBrowser::PresetBrowser() = default;

PresetBrowser::~PresetBrowser() = default;

bool PresetBrowser::answerNamesNoFile(const juce::FileChooser& finished)
{
    // JUCE's desktop dialog hands such an answer on as a URL that is no local file
    // (cmake/JuceX11PeerPatch.cmake); a cancel hands on none.
    const auto answers = finished.getURLResults();
    return !answers.isEmpty() && finished.getResults().isEmpty();
}

void PresetBrowser::launch(const Request& request, std::function<void(const juce::File&)> onFile)
{
    // JUCE 7's zenity and kdialog dialogs move the whole process into the start folder and leave it
    // there; the host's working directory is not ours to change. The dialog program has been
    // started by the time launchAsync returns, so it still starts in that folder.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();

    // Replacing the chooser closes the dialog of the previous one without a result.
    fileChooser.reset();
    // JUCE's own chooser centres itself on the main screen, and a run without a display has none.
    if (!request.desktopDialog && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    fileChooser = std::make_unique<juce::FileChooser>(request.title, request.start, request.filter,
                                                      request.desktopDialog, false, nullptr);
    fileChooser->launchAsync(request.flags,
                             [this, request, onFile](const juce::FileChooser& finished)
                             {
                                 if (!request.desktopDialog)
                                     notice.reset();
                                 const auto chosen = finished.getResult();
                                 if (chosen.getFullPathName().isNotEmpty())
                                     onFile(chosen);
                                 else if (answerNamesNoFile(finished))
                                     launchInsteadOfDesktopDialog(request, onFile);
                             });

    if (juce::File::getCurrentWorkingDirectory() != workingDirectory)
        workingDirectory.setAsCurrentWorkingDirectory();
}

void PresetBrowser::launchInsteadOfDesktopDialog(const Request& request,
                                                 std::function<void(const juce::File&)> onFile)
{
    // A save that did not happen says so in the preset field as well.
    if ((request.flags & juce::FileBrowserComponent::saveMode) != 0 && onSaved)
        onSaved(false);
    showNotice(request.nothingDone +
               ": the desktop's file dialog cannot name a file in that folder, whose name is not UTF-8. "
               "Choose it in the plug-in's own file dialog, which opens now.");

    // The chooser opens over the panel's notice: its title says the gist.
    auto instead = request;
    instead.desktopDialog = false;
    instead.title = request.nothingDone + ": choose the file here.";
    // Not from inside the finishing chooser's callback: the new launch deletes that chooser.
    juce::MessageManager::callAsync(
        [weak = juce::WeakReference<PresetBrowser>(this), instead, onFile]
        {
            if (auto* self = weak.get())
                self->launch(instead, onFile);
        });
}

void PresetBrowser::showNotice(const juce::String& message)
{
    auto* owner = programSave.questionOwner.getComponent();
    if (owner == nullptr)
        return;
    notice = ZarnDialogComponent::over(*owner, message, juce::StringArray("OK"), [](int) {});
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
    launchSave(core, offer);
}

void PresetBrowser::launchSave(ZarnCore& core, const PresetSaveOffer& offer)
{
    launch({offer.title, offer.file, presetWildcard(),
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                juce::FileBrowserComponent::warnAboutOverwriting,
            offer.desktopDialog, "No preset was saved"},
           [this, &core](const juce::File& chosen) { saveChosenFile(core, chosen); });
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
                    self->launchSave(core,
                                     {target, saveTitle, PresetSaveOffer::desktopDialogCanOffer(target)});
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
    const auto start = fileAt(core.getDefaultPresetDirectory());
    launch({"Please choose a valid preset.", start, presetWildcard(), openFlags,
            PresetSaveOffer::desktopDialogCanOffer(start), "No preset was loaded"},
           [&core, sequencerOnly](const juce::File& chosen)
           { core.loadPresetByFile(chosen, true, sequencerOnly); });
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

    launch({"Please choose a tun file.", start, "*.tun", openFlags,
            PresetSaveOffer::desktopDialogCanOffer(start), "No tuning was loaded"},
           [&core](const juce::File& chosen)
           { TuningFileReader::load(chosen, *core.getSynthEngine().paramHelper, core.getProperties()); });
}
