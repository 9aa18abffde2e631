// The preset document through the processor's host calls: VST3 state, VST2 program and bank
// chunks, preset files, and the default preset an instance starts with.

#include "state_support.h"

#include "engine/AutoVoiceController.h"
#include "engine/ParamHelper.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "presets/PopupMenuPresets.h"
#include "presets/PresetFolderLister.h"
#include "processor/PresetSelector.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnMpeProcessor.h"
#include "processor/ZarnProperties.h"
#include "processor/api/SafeXml.h"

#include <cstdio>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Reaches the sequencer's step store through the engine's voice controller and its auto
// controller, so the tests can read and write steps directly instead of through parameters.
SequencerStepController& steps(ZarnCore& core)
{
    return core.getSynthEngine().voiceController->autoController->getStepController();
}

// The engine block holds the note-to-pitch tuning table, the tuning name and the tuning lock that
// the state document carries.
ParamHelper& engineBlock(ZarnCore& core)
{
    return *core.getSynthEngine().paramHelper;
}

// The id must name a registered parameter, because the lookup result is dereferenced unchecked.
juce::RangedAudioParameter& param(ZarnCore& core, const juce::String& id)
{
    return *core.getParams().getParameter(id);
}

// Both host calls fill the same kind of block, and getXmlFromBinary unwraps it; the result is null
// when the block does not hold JUCE's binary XML form.
std::unique_ptr<juce::XmlElement> stateOf(ZarnCore& core, bool programChunk = false)
{
    juce::MemoryBlock block;
    if (programChunk)
        core.getCurrentProgramStateInformation(block);
    else
        core.getStateInformation(block);
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
}

// This is the inverse of stateOf: copyXmlToBinary wraps the document in JUCE's binary XML form,
// and the block goes to the set call of the same chunk kind.
void restore(ZarnCore& core, const juce::XmlElement& document, bool programChunk = false)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(document, block);
    if (programChunk)
        core.setCurrentProgramStateInformation(block.getData(), (int)block.getSize());
    else
        core.setStateInformation(block.getData(), (int)block.getSize());
}

// Moves every part the document carries away from a fresh instance's values (parameters, all 96
// steps, tuning, MPE settings and the MIDI map), so a restore that drops any part shows up as a
// mismatch.
void randomise(ZarnCore& core, juce::Random& random)
{
    for (auto* p : core.getParameters())
        p->setValueNotifyingHost(random.nextFloat());
    // These are forced back to 0 after the random pass. With arpseqlock or midilock above 0.5, a
    // restore keeps the target's own sequencer or MIDI map (see LocksKeepTheirPartsOnRestore),
    // which would hide the parts under test.
    for (auto id : {"arpseqlock", "midilock", "presetup", "presetdown", "midilearn", "midilearndelete",
                    "panic", "resetseq", "engineoff"})
        param(core, id).setValueNotifyingHost(0.0f);

    auto& store = steps(core);
    // nextInt(96) gives 0..95, so the count is 1..96. All 96 slots are still filled below, so
    // steps beyond the count must survive the round trip too.
    store.setNumberOfSteps(1 + random.nextInt(96));
    for (int i = 0; i < 96; ++i)
    {
        auto& s = store.getStep(i);
        // The range end is exclusive, so offsets run from -24 to 24.
        s.noteoffset = random.nextInt({-24, 25});
        s.pause = random.nextBool();
        s.slide = random.nextBool();
        s.slideadsr = random.nextBool();
        s.velocity = random.nextFloat();
        s.length = random.nextFloat();
    }
    auto& block = engineBlock(core);
    // Each pitch is its note number moved by up to half a semitone either way; for example, note
    // 64 lands in [63.5, 64.5). It therefore cannot pass for the identity table that a fresh
    // instance keeps (64.0 for note 64 in the lock test).
    for (int n = 0; n < 128; ++n)
        block.noteToPitch[n] = (float)n + random.nextFloat() - 0.5f;
    block.setTuningName("random tuning");
    auto& mpe = core.getMpeProcessor().mpeSettings;
    // Fixed rather than random values; rise 0.3 differs from the 0.1 that an untouched instance
    // keeps in the lock test.
    mpe.crossfade1 = 0.25f;
    mpe.crossfade2 = 0.75f;
    mpe.rise = 0.3f;
    mpe.fall = 0.7f;
    mpe.bipolarTimbre = false;
    mpe.pressureScale = 0.4f;
    // Controller 200 lies above the 0..127 MIDI controller numbers, so the round trip also covers
    // the map's upper slots.
    core.getParams().midiLearnMap.set(7, 26);
    core.getParams().midiLearnMap.set(200, 1);
}
} // namespace

// Every test runs with HOME pointed at a fresh temporary folder, so the preset folders and
// settings that ZarnCore creates start empty and are removed afterwards.
class HostState : public ::testing::Test
{
protected:
    statetest::ScopedTemporaryHome home;
};

TEST_F(HostState, RestoresIntoAFreshInstanceForBothChunkKinds)
{
    // Distinct seeds per chunk kind, so the two passes do not check identical documents.
    for (bool programChunk : {false, true})
    {
        SCOPED_TRACE(programChunk ? "VST2 program chunk" : "VST3 state / bank chunk");
        juce::Random random(programChunk ? 7 : 11);
        ZarnCore source;
        randomise(source, random);
        const auto saved = stateOf(source, programChunk);
        ASSERT_NE(saved, nullptr);

        // A separate fresh instance, so every matching value can only have come from the document.
        ZarnCore restored;
        restore(restored, *saved, programChunk);

        for (auto* p : source.getParameters())
        {
            // Every host parameter is assumed to be a RangedAudioParameter, since the cast is not
            // checked.
            const auto id = dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID();
            EXPECT_EQ(param(restored, id).getValue(), p->getValue()) << id;
        }
        // All 96 steps are compared, not just those within the step count.
        for (int i = 0; i < 96; ++i)
        {
            const auto& a = steps(source).getStep(i);
            const auto& b = steps(restored).getStep(i);
            EXPECT_TRUE(a.noteoffset == b.noteoffset && a.pause == b.pause && a.slide == b.slide &&
                        a.slideadsr == b.slideadsr && a.velocity == b.velocity && a.length == b.length)
                << "step " << i;
        }
        EXPECT_EQ(steps(restored).getNumberOfSteps(), steps(source).getNumberOfSteps());
        for (int n = 0; n < 128; ++n)
            EXPECT_EQ(engineBlock(restored).noteToPitch[n], engineBlock(source).noteToPitch[n]) << n;
        EXPECT_EQ(engineBlock(restored).getTuningName(), "random tuning");
        EXPECT_EQ(restored.getMpeProcessor().mpeSettings.rise.load(), 0.3f);
        EXPECT_EQ(restored.getMpeProcessor().mpeSettings.fall.load(), 0.7f);
        EXPECT_FALSE(restored.getMpeProcessor().mpeSettings.bipolarTimbre.load());
        EXPECT_EQ(restored.getParams().midiLearnMap.get(7), 26);
        EXPECT_EQ(restored.getParams().midiLearnMap.get(200), 1);

        // The restored instance writes the very same state again.
        const auto again = stateOf(restored, programChunk);
        // With false, attribute order counts. The byte comparison below goes further and demands
        // identical binary chunks, so a host sees no change when it saves an unchanged restore.
        EXPECT_TRUE(again->isEquivalentTo(saved.get(), false));
        juce::MemoryBlock first, second;
        juce::AudioProcessor::copyXmlToBinary(*saved, first);
        juce::AudioProcessor::copyXmlToBinary(*again, second);
        EXPECT_EQ(first, second);
    }
}

// A host may save either call, so both must give byte-identical blocks. The string form with an
// empty name must parse to the same document.
TEST_F(HostState, StateAndProgramChunkCarryTheSameDocument)
{
    ZarnCore core;
    juce::Random random(3);
    randomise(core, random);
    juce::MemoryBlock state, program;
    core.getStateInformation(state);
    core.getCurrentProgramStateInformation(program);
    EXPECT_EQ(state, program);
    EXPECT_TRUE(juce::parseXML(core.getCurrentProgramStateInformationAsXml({}))
                    ->isEquivalentTo(stateOf(core).get(), false));
}

// The target sets its four locks before the restore. Each locked part must keep its pre-restore
// values: the sequencer tempo and steps under arpseqlock, the MIDI map under midilock (controller
// 7 reads 0 in a fresh map), the identity tuning, and MPE rise 0.1. Unlocked parts such as volume
// still load.
TEST_F(HostState, LocksKeepTheirPartsOnRestore)
{
    juce::Random random(5);
    ZarnCore source;
    randomise(source, random);
    // Pinned to a fixed value instead of the random one, so the locked tempo has a known source
    // value that must not arrive.
    param(source, "arpseqtempo").setValueNotifyingHost(0.9f);
    const auto saved = stateOf(source);

    ZarnCore target;
    param(target, "arpseqlock").setValueNotifyingHost(1.0f);
    param(target, "midilock").setValueNotifyingHost(1.0f);
    engineBlock(target).tuningLocked = true;
    target.getMpeProcessor().settingsLocked = true;
    const auto tempoBefore = param(target, "arpseqtempo").getValue();
    const auto stepBefore = steps(target).getStep(5).noteoffset.load();
    restore(target, *saved);

    EXPECT_EQ(param(target, "arpseqtempo").getValue(), tempoBefore);
    EXPECT_EQ(steps(target).getStep(5).noteoffset.load(), stepBefore);
    EXPECT_EQ(target.getParams().midiLearnMap.get(7), 0);
    EXPECT_EQ(engineBlock(target).noteToPitch[64], 64.0f);
    EXPECT_EQ(target.getMpeProcessor().mpeSettings.rise.load(), 0.1f);
    EXPECT_EQ(param(target, "volume").getValue(), param(source, "volume").getValue())
        << "unlocked parts load";
}

TEST_F(HostState, PresetFilesNamesPathsAndSequencerOnlyLoads)
{
    juce::Random random(9);
    ZarnCore source;
    randomise(source, random);
    const auto file = home.get().getChildFile("My Bass.quendel");
    // The name passed in the document is "Ignored"; with nameFromFile true the program must
    // instead be named from the file, without its extension.
    ASSERT_TRUE(file.replaceWithText(source.getCurrentProgramStateInformationAsXml("Ignored")));

    ZarnCore core;
    // The arguments are nameFromFile = true and sequencerOnly = false: a full load that also
    // records the file's path as the current program.
    core.loadPresetByFile(file, true, false);
    EXPECT_EQ(core.getProgramNameInternal(), "My Bass");
    EXPECT_EQ(core.getProgramFullPath(), file.getFullPathName());
    EXPECT_EQ(param(core, "volume").getValue(), param(source, "volume").getValue());

    // Sequencer only: the pattern, not the parameters, name or path.
    ZarnCore other;
    const auto volumeBefore = param(other, "volume").getValue();
    const auto nameBefore = other.getProgramNameInternal();
    other.loadPresetByFile(file, true, true);
    EXPECT_EQ(steps(other).getStep(3).noteoffset.load(), steps(source).getStep(3).noteoffset.load());
    EXPECT_EQ(param(other, "volume").getValue(), volumeBefore);
    EXPECT_EQ(other.getProgramNameInternal(), nameBefore);

    // A file that cannot be read, parsed or found changes nothing: the program keeps the name and
    // path of the sound that plays, whichever way it is loaded.
    const auto broken = home.get().getChildFile("Broken.quendel");
    // Truncated inside an attribute, so parsing fails.
    broken.replaceWithText("<zarn><programs><program volume=");
    const auto volume = param(core, "volume").getValue();
    // "Deleted.quendel" is never created. Each of the two unreadable files is tried both with and
    // without naming from the file, and every combination must report failure and leave name, path
    // and volume as they were.
    for (const auto& unreadable : {broken, home.get().getChildFile("Deleted.quendel")})
        for (const bool nameFromFile : {true, false})
        {
            SCOPED_TRACE(unreadable.getFileName() + (nameFromFile ? " named from the file" : ""));
            EXPECT_FALSE(core.loadPresetByFile(unreadable, nameFromFile, false));
            EXPECT_EQ(core.getProgramNameInternal(), "My Bass");
            EXPECT_EQ(core.getProgramFullPath(), file.getFullPathName());
            EXPECT_EQ(param(core, "volume").getValue(), volume);
        }
    // Loading by path string is the route the preset browser takes; it must also leave the name
    // alone on a broken file.
    core.loadPreset(broken.getFullPathName());
    EXPECT_EQ(core.getProgramNameInternal(), "My Bass") << "as the browser loads it";

    core.loadPreset(file.getFullPathName());
    EXPECT_EQ(core.getProgramNameInternal(), "My Bass");
    // A relative path does not name the loaded file, and the program name stays unchanged.
    core.loadPreset("relative/path.quendel");
    EXPECT_EQ(core.getProgramNameInternal(), "My Bass");
}

// Feeds an empty block, a valid block cut in half, 4096 random bytes and a valid block with a
// corrupted length to both set calls. The volume set beforehand must survive all of them.
TEST_F(HostState, BrokenBlobsChangeNothing)
{
    ZarnCore core;
    param(core, "volume").setValueNotifyingHost(0.3f);
    juce::Random random(1);
    juce::MemoryBlock valid;
    core.getStateInformation(valid);

    std::vector<juce::MemoryBlock> blobs;
    blobs.emplace_back();
    blobs.emplace_back(valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock noise(4096);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    blobs.push_back(noise);
    juce::MemoryBlock lying(valid);
    lying[4] = (char)0x7f; // a length field that promises more than the block holds
    blobs.push_back(lying);

    for (auto& blob : blobs)
    {
        core.setStateInformation(blob.getData(), (int)blob.getSize());
        core.setCurrentProgramStateInformation(blob.getData(), (int)blob.getSize());
    }
    // A null pointer with size 0 is the last case.
    core.setStateInformation(nullptr, 0);
    EXPECT_EQ(param(core, "volume").getValue(), 0.3f);
}

// The first instance installs the factory bank under the temporary HOME and is destroyed by its
// scope before the default file is checked and overwritten.
TEST_F(HostState, NewInstanceStartsWithTheDefaultPreset)
{
    const auto folder = home.defaultPresetFolder();
    {
        ZarnCore first; // first start: installs the factory bank
        ASSERT_TRUE(first.getDefaultPresetDirectory().isNotEmpty()) << "the processor has no preset folder";
    }
    ASSERT_TRUE(folder.getChildFile("default.quendel").existsAsFile());

    // "Set as Default Preset" writes the top-level default; the next instance starts with it.
    ZarnCore writer;
    param(writer, "volume").setValueNotifyingHost(0.2f);
    // Overwrites the installed default with a document whose volume is 0.2, the value the next
    // constructed instance must start with.
    ASSERT_TRUE(folder.getChildFile("default.quendel")
                    .replaceWithText(writer.getCurrentProgramStateInformationAsXml({})));

    ZarnCore core;
    EXPECT_EQ(param(core, "volume").getValue(), 0.2f);
    EXPECT_EQ(core.getProgramFullPath(), "") << "no file is named as the current program after construction";
}

TEST_F(HostState, SteppingAndProgramChangeThroughTheInstalledBank)
{
    ZarnCore core;
    ASSERT_TRUE(core.getDefaultPresetDirectory().isNotEmpty()) << "the processor has no preset folder";
    const auto presets = PresetSelector::getAllPresets(core);
    // The first start installs at least 101 presets, which PresetSelector lists in a stable order
    // that the indices below rely on.
    ASSERT_GE(presets.size(), 101) << "the factory bank is installed at first start";

    PresetSelector::selectPresetByNumber(0, core);
    EXPECT_EQ(core.getProgramFullPath(), presets[0].getFullPathName());
    EXPECT_EQ(core.getProgramNameInternal(), presets[0].getFileNameWithoutExtension());

    PresetSelector::nextPreset(1, core);
    EXPECT_EQ(core.getProgramFullPath(), presets[1].getFullPathName());
    // Two steps back from index 1 end at index 0, not at the last preset.
    PresetSelector::nextPreset(-1, core);
    PresetSelector::nextPreset(-1, core);
    EXPECT_EQ(core.getProgramFullPath(), presets[0].getFullPathName()) << "no wrap at the start";

    // An index one past the end leaves presets[0] current, which was also the selection before the
    // call.
    PresetSelector::selectPresetByNumber(presets.size(), core);
    EXPECT_EQ(core.getProgramFullPath(), presets[0].getFullPathName());
}

// Folder and file names are bytes, not always UTF-8. A preset whose folder and file names hold
// invalid sequences still opens from the plug-in's own folder listing, its name shows every valid
// part (each invalid sequence as U+FFFD), and the state the host saves reads back.
TEST_F(HostState, PresetNamesOfInvalidUtf8ShowTheirValidPartsAndStillOpen)
{
    juce::Random random(5);
    ZarnCore source;
    randomise(source, random);
    const auto root = home.get().getChildFile("names");
    ASSERT_TRUE(root.createDirectory());
    // The folder and file names are built as raw bytes with invalid UTF-8 sequences, so they can
    // only be made and removed through POSIX calls, not through juce::File.
    const std::string folderBytes = root.getFullPathName().toStdString() + "/In\xffside bad dir";
    const std::string fileBytes = folderBytes + "/Bass \x80\xc0\xbc one\xe2\x82.quendel";
    // A folder of such a name in the preset folder, which every new instance looks into.
    const std::string presetFolderEntry =
        juce::File(source.getDefaultPresetDirectory()).getFullPathName().toStdString() + "/\xf0"
                                                                                         "Bad\x80";
    // Removed by their bytes, as they were made.
    struct RemovedAtTheEnd
    {
        std::vector<std::string> paths;
        // unlink removes the file, and rmdir is the fallback for the two folders. The order file,
        // folder, preset entry empties the folder before its removal. As a destructor, it runs
        // even when an ASSERT ends the test early.
        ~RemovedAtTheEnd()
        {
            for (const auto& path : paths)
                if (::unlink(path.c_str()) != 0)
                    ::rmdir(path.c_str());
        }
    } removed{{fileBytes, folderBytes, presetFolderEntry}};
    ASSERT_EQ(::mkdir(folderBytes.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(presetFolderEntry.c_str(), 0755), 0);
    {
        const auto text = source.getCurrentProgramStateInformationAsXml("Ignored");
        // The document goes to the raw byte path as UTF-8 bytes.
        std::FILE* out = std::fopen(fileBytes.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), out);
        std::fclose(out);
    }

    // Exactly one match is expected, and existsAsFile shows that the returned File maps back to
    // the raw bytes on disk.
    const auto listed = PresetFolderLister::listFilesRecursively(root, "*.quendel");
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].existsAsFile()) << "the listed path names the file";

    const juce::String r = juce::String::charToString(0xfffd);
    // The preset menu shows the folder and the file so, and its item still names the file.
    // Read once the background walker has listed the folder: a menu opened before says it is being read.
    juce::PopupMenu menu;
    std::map<int, juce::String> idToPath;
    // At most two attempts. If the first menu item is the "being read" placeholder, the loop waits
    // for the background walkers and builds the menu once more.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        menu = {};
        idToPath.clear();
        int folders = 0, items = 0;
        PopupMenuPresets::addFilesToMenu(&menu, idToPath, root.getFullPathName(), "quendel", {}, 0, folders,
                                         items);
        juce::PopupMenu::MenuItemIterator first(menu);
        if (!first.next() || first.getItem().text != PopupMenuPresets::readingItemText)
            break;
        PresetFolderLister::waitForBackgroundWalks();
    }
    // The folder is the first top-level item, and the preset appears only inside its submenu.
    juce::PopupMenu::MenuItemIterator folder(menu);
    ASSERT_TRUE(folder.next());
    EXPECT_EQ(folder.getItem().text, "In" + r + "side bad dir");
    ASSERT_NE(folder.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator item(*folder.getItem().subMenu);
    ASSERT_TRUE(item.next());
    EXPECT_EQ(item.getItem().text, "Bass " + r + r + " one" + r);
    // idToPath maps the item's menu ID to a path that must still open, even though the shown text
    // has replacement characters.
    EXPECT_TRUE(juce::File(idToPath[item.getItem().itemID]).existsAsFile());

    ZarnCore core;
    core.loadPresetByFile(listed[0], true, false);
    EXPECT_EQ(core.getProgramNameInternal(), "Bass " + r + r + " one" + r);
    EXPECT_EQ(param(core, "volume").getValue(), param(source, "volume").getValue()) << "the file was read";

    juce::MemoryBlock state;
    core.getStateInformation(state);
    // The saved state is parsed back. Both the program name and the stored path carry U+FFFD where
    // the raw bytes were invalid, so the document itself is valid text.
    const auto document = SafeXml::fromBinary(state.getData(), (int)state.getSize());
    ASSERT_NE(document, nullptr);
    const auto* program = document->getChildByName("programs")->getChildByName("program");
    EXPECT_EQ(program->getStringAttribute("programname"), "Bass " + r + r + " one" + r);
    EXPECT_EQ(program->getStringAttribute("path"),
              root.getFullPathName() + "/In" + r + "side bad dir/Bass " + r + r + " one" + r + ".quendel");
}
