/*
 * A component that shows the current program's name, or a short notice in its place, and on a
 * click opens a menu of preset, MIDI, audio-output and tuning actions followed by the preset files
 * of the default folder. buildMenu refills idToPath with the ids of file items every time the menu
 * opens. The menu's asynchronous result comes back through optionsMenuStaticCallback to perform,
 * which either runs a fixed action or loads the file mapped to the id, after which the name is
 * refreshed. A notice stays until the next click, a successful save or a change of program name
 * away from the one it was shown for. Save results from presetDialogs arrive through onSaved in
 * showSaveResult.
 */
#include "presets/PresetChooser.h"

#include "engine/ParamHelper.h"
#include "engine/SynthEngine.h"
#include "presets/DesktopLauncher.h"
#include "presets/PopupMenuPresets.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

namespace
{
constexpr int backgroundColourId = 105;
constexpr int captionColourId = 107;

// Sets a parameter the way a click on its control would end, telling the host and every listener.
void setParameter(ZarnCore& core, const juce::String& id, float value)
{
    if (auto* parameter = core.getParams().getParameter(id))
        parameter->setValueNotifyingHost(value);
}
} // namespace

PresetChooser::PresetChooser() : launchProcess(DesktopLauncher::launchDetached)
{
    // A failed save becomes a notice; a successful one clears any notice and refreshes the name.
    presetDialogs.onSaved = [this](bool written) { showSaveResult(written); };
}

PresetChooser::~PresetChooser() = default;

void PresetChooser::paint(juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    const auto caption = look.findColour(captionColourId);
    // The background is the caption colour taken 75% of the way toward the background colour.
    g.fillAll(caption.interpolatedWith(look.findColour(backgroundColourId), 0.75f));

    g.setColour(caption);
    g.setFont(juce::Font("Verdana", 18.0f, juce::Font::bold).withHorizontalScale(0.8f));
    // The notice takes the name's place on one line, and may be squeezed to 0.7 of its width
    // before it is cut.
    if (notice.isNotEmpty())
        g.drawFittedText(notice, getLocalBounds().reduced(4, 0), juce::Justification::centred, 1, 0.7f);
    else
        g.drawText(presetName, getLocalBounds(), juce::Justification::centred, false);
}

void PresetChooser::mouseDown(const juce::MouseEvent&)
{
    if (core == nullptr)
        return;

    // A click clears the notice before the menu opens, so the name shows again behind the menu.
    if (notice.isNotEmpty())
    {
        notice.clear();
        repaint();
        refreshName();
    }
    buildMenu().showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(getWidth()),
        juce::ModalCallbackFunction::forComponent(optionsMenuStaticCallback, this));
}

juce::PopupMenu PresetChooser::buildMenu()
{
    // File ids are rebuilt for every menu, so an id from an earlier menu no longer resolves once a
    // new menu has been built.
    idToPath.clear();
    currentPath = core != nullptr ? core->getProgramFullPath() : juce::String();

    juce::PopupMenu menu;
    if (core == nullptr)
        return menu;

    auto& properties = core->getProperties();
    auto& helper = *core->getSynthEngine().paramHelper;

    menu.addItem(savePresetId, "Save Preset...");
    menu.addItem(loadPresetId, "Load Preset...");
    menu.addItem(setDefaultPresetId, "Set as Default Preset");
    menu.addItem(loadDefaultPresetId, "Load Default Preset");
    menu.addItem(midiProgramChangeId, "Disable MIDI Prg Change", true,
                 properties.isMidiProgramChangeDisabled());
    menu.addItem(midiOutputId, "Disable MIDI output", true, properties.isMidiOutputDisabled());
    menu.addItem(audioOutputId, "Disable audio output", true, helper.engineOff.get());

    juce::PopupMenu tuning;
    tuning.addItem(loadTuningId, "Load *.tun file...");
    tuning.addItem(resetTuningId, "Reset tuning");
    tuning.addItem(mtsId, "MTS", true, helper.mtsActive.get());
    tuning.addItem(lockTuningId, "Lock tuning", true, helper.tuningLocked.get());
    menu.addSubMenu("Microtuning", tuning);

    menu.addSeparator();
    menu.addItem(showPresetsFolderId, "Show Presets Folder...");
    menu.addItem(restoreSizeId, "Restore original plug-in size");
    menu.addSeparator();

    int dirCounter = 0;
    int itemCounter = 0;
    PopupMenuPresets::addFilesToMenu(&menu, idToPath, core->getDefaultPresetDirectory(),
                                     presetFileNameExtension, currentPath, 0, dirCounter, itemCounter);
    return menu;
}

void PresetChooser::optionsMenuStaticCallback(int result, PresetChooser* chooser)
{
    // A result of 0 means the menu was dismissed without a choice.
    if (chooser == nullptr || result == 0)
        return;

    const auto noticeBefore = chooser->notice;
    chooser->notice = {};
    chooser->perform(result);
    chooser->refreshName();
    // The repaint is needed only when perform left no notice where there was one; showNotice
    // repaints by itself.
    if (chooser->notice != noticeBefore)
        chooser->repaint();
}

void PresetChooser::refreshName()
{
    if (core == nullptr)
        return;

    const auto name = core->getProgramNameInternal();
    // The notice stays while the program is the one it was shown for; any other name clears it.
    if (notice.isNotEmpty())
    {
        if (name == noticeShownFor)
            return;
        notice.clear();
        repaint();
    }
    // Exactly: "Acid" after "ACID" is another preset and must show as such.
    if (name != presetName)
    {
        presetName = name;
        repaint();
    }
}

void PresetChooser::showNotice(const juce::String& text)
{
    notice = text;
    // Remembers the program name so that refreshName can tell when the program has changed.
    noticeShownFor = core != nullptr ? core->getProgramNameInternal() : juce::String();
    repaint();
}

void PresetChooser::showSaveResult(bool written)
{
    if (written)
    {
        // A repaint is needed only when a notice was on screen.
        if (notice.isNotEmpty())
            repaint();
        notice.clear();
        refreshName();
    }
    else
    {
        showNotice(presetNotSavedNotice);
    }
}

void PresetChooser::perform(int id)
{
    if (core == nullptr)
        return;

    auto& properties = core->getProperties();
    auto& helper = *core->getSynthEngine().paramHelper;

    switch (id)
    {
    case savePresetId:
        presetDialogs.presetSave(*core);
        return;
    case loadPresetId:
        presetDialogs.presetLoad(*core, false);
        return;
    case loadDefaultPresetId:
        loadDefaultPreset();
        return;
    case setDefaultPresetId:
        setDefaultPreset();
        return;
    case showPresetsFolderId:
        showPresetsFolder();
        return;
    case lockTuningId:
        helper.tuningLocked = !helper.tuningLocked.get();
        return;
    // Through the settings object, which keeps the audio thread's view in step.
    case midiProgramChangeId:
        properties.setMidiProgramChangeDisabled(!properties.isMidiProgramChangeDisabled());
        return;
    case mtsId:
        // Goes through the parameter, so the host and listeners see the change; the new value is
        // the opposite of the current MTS state.
        setParameter(*core, paramMtsEnabled, helper.mtsActive.get() ? 0.0f : 1.0f);
        return;
    case loadTuningId:
        presetDialogs.scalaTuningLoad(*core);
        return;
    case resetTuningId:
        // Each of the 128 notes maps back to its own number, and the tuning name is cleared.
        for (int n = 0; n < 128; ++n)
            helper.noteToPitch[n] = (float)n;
        helper.setTuningName({});
        return;
    case restoreSizeId:
        restoreOriginalSize();
        return;
    case audioOutputId:
        if (auto* engineOff = core->getParams().getParameter(paramEngineOff))
            engineOff->setValueNotifyingHost(engineOff->getValue() > 0.0f ? 0.0f : 1.0f);
        return;
    case midiOutputId:
        properties.setMidiOutputDisabled(!properties.isMidiOutputDisabled());
        return;
    default:
        break;
    }

    // Ids below firstPresetId that no case matched do nothing, as do ids missing from idToPath or
    // mapped to a relative path.
    if (id >= PopupMenuPresets::firstPresetId)
        if (const auto entry = idToPath.find(id);
            entry != idToPath.end() && juce::File::isAbsolutePath(entry->second))
            loadFile(juce::File(entry->second), true);
}

void PresetChooser::loadFile(const juce::File& file, bool nameFromFile)
{
    // When loading fails, the program stays unchanged and a notice names the file instead.
    if (!core->loadPresetByFile(file, nameFromFile, false))
        showNotice("Could not read " + file.getFileNameWithoutExtension());
}

void PresetChooser::loadDefaultPreset()
{
    const auto path = core->getProperties().getDefaultPresetFile();
    // Each of the three checks falls back to parameter defaults when it fails.
    if (path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).exists())
    {
        loadFile(juce::File(path), false);
        return;
    }

    // No default preset anywhere: every parameter back to its default, name and path kept.
    for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it(
             core->getParams().parameterMap);
         it.next();)
    {
        auto* parameter = static_cast<juce::AudioProcessorParameter*>(it.getValue());
        const auto value = parameter->getDefaultValue();
        // setValue alone tells no listener, so the change is sent to the listeners afterwards.
        parameter->setValue(value);
        parameter->sendValueChangedMessageToListeners(value);
    }
    core->setCurrentProgram(0);
}

void PresetChooser::setDefaultPreset()
{
    auto& properties = core->getProperties();
    const auto folder = properties.getDefaultPresetDirectory();
    // A relative or empty folder saves nothing and shows no notice.
    if (!juce::File::isAbsolutePath(folder))
        return;

    const juce::File target(juce::File::addTrailingSeparator(folder) + "default." +
                            properties.presetExtension);
    // Only a failed write shows a notice; a success leaves the display as it is.
    presetDialogs.programSave.save(*core, target, {},
                                   [this](bool written)
                                   {
                                       if (!written)
                                           showNotice(defaultNotSavedNotice);
                                   });
}

void PresetChooser::showPresetsFolder()
{
    const auto folder = core->getDefaultPresetDirectory();
    // Nothing happens when there is no usable folder or no launcher to call.
    if (folder.isEmpty() || !juce::File::isAbsolutePath(folder) || !juce::File(folder).exists() ||
        !launchProcess)
        return;

    // xdg-open opens the folder in the desktop's file manager.
    launchProcess({"xdg-open", juce::File(folder).getFullPathName()});
}

void PresetChooser::restoreOriginalSize()
{
    auto& properties = core->getProperties();
    properties.setScale(1.0f);

    const bool keyboardVisible = properties.getUserSettings()->getBoolValue(keyboardVisibleProperty, false);
    if (editor != nullptr)
        editor->setBounds(editor->getX(), editor->getY(), designWidth,
                          keyboardVisible ? designHeightWithKeyboard : designHeightWithoutKeyboard);
}
