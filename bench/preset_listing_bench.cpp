// The preset folder as stepping and the preset menu see it, over a large user folder: 20,000 presets
// in 200 folders. An arrow click and the opening of the menu must stay quick while nothing on disk
// changed; the message thread's time right after another program changed a folder, and a whole walk,
// are measured beside them. A small folder holding a link to a large tree: every click, the first
// one too, stays within 50 ms.

#include <benchmark/benchmark.h>

#include "presets/PopupMenuPresets.h"
#include "presets/PresetFolderLister.h"
#include "processor/PresetSelector.h"

namespace
{
constexpr int numBanks = 20;
constexpr int foldersPerBank = 10;
constexpr int presetsPerFolder = 100;

// 20 banks of 10 folders of 100 empty preset files: the listing reads names, never contents.
struct LargePresetFolder
{
    juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("preset-listing-bench", "");

    LargePresetFolder()
    {
        for (int bank = 0; bank < numBanks; ++bank)
            for (int folder = 0; folder < foldersPerBank; ++folder)
            {
                const auto dir = root.getChildFile("Bank " + juce::String(bank))
                                     .getChildFile("Folder " + juce::String(folder));
                dir.createDirectory();
                for (int p = 0; p < presetsPerFolder; ++p)
                    dir.getChildFile("Preset " + juce::String(p) + ".quendel").create();
            }
    }
    ~LargePresetFolder() { root.deleteRecursively(false); }

    juce::File middlePreset() const { return root.getChildFile("Bank 10/Folder 5/Preset 50.quendel"); }
};

LargePresetFolder& largeFolder()
{
    static LargePresetFolder folder;
    return folder;
}

// The processor as stepping sees it: the folder, the current preset, and a load that only moves it.
class SteppingLoader : public PresetSelectorInterface
{
public:
    explicit SteppingLoader(const juce::File& folder) : folderPath(folder.getFullPathName() + "/") {}

    juce::String getDefaultPresetDirectory() override { return folderPath; }
    juce::String getProgramFullPath() override { return current; }
    bool loadPresetByFile(juce::File file, bool, bool) override
    {
        current = file.getFullPathName();
        return true;
    }
    juce::String getCurrentProgramStateInformationAsXml(juce::String) override { return {}; }
    void loadPreset(juce::String) override {}
    void savePreset(juce::String) override {}
    juce::String getProgramNameInternal() override { return {}; }
    void setProgramFullPath(juce::String path) override { current = path; }
    void setProgramNameInternal(juce::String) override {}

    juce::String folderPath;
    juce::String current;
};

// One arrow click per iteration, forwards and back in turn, so the place stays in the middle.
void arrowStep(benchmark::State& state)
{
    auto& folder = largeFolder();
    SteppingLoader loader(folder.root);
    loader.current = folder.middlePreset().getFullPathName();
    PresetSelector::nextPreset(1, loader); // the first click may read the folder
    PresetSelector::nextPreset(-1, loader);
    int direction = 1;
    for (auto _ : state)
    {
        PresetSelector::nextPreset(direction, loader);
        direction = -direction;
    }
    if (direction == -1)
        PresetSelector::nextPreset(-1, loader);
    if (loader.current != folder.middlePreset().getFullPathName())
        state.SkipWithError("stepping lost its place");
}

// The whole preset part of the menu, as a click on the preset field builds it.
void buildMenu(benchmark::State& state)
{
    auto& folder = largeFolder();
    const auto current = folder.middlePreset().getFullPathName();
    for (auto _ : state)
    {
        juce::PopupMenu menu;
        std::map<int, juce::String> idToPath;
        int dirCounter = 0, itemCounter = 0;
        PopupMenuPresets::addFilesToMenu(&menu, idToPath, folder.root.getFullPathName(), "quendel", current,
                                         0, dirCounter, itemCounter);
        if (idToPath.size() != (size_t)(numBanks * foldersPerBank * presetsPerFolder))
            state.SkipWithError("the menu lost presets");
        benchmark::DoNotOptimize(menu);
    }
}

// What another program does to the folder between two clicks: a preset comes into one folder, or
// goes again, so that folder's modification time moves on.
void changeOutside(const LargePresetFolder& folder, bool& present)
{
    const auto file = folder.root.getChildFile("Bank 3/Folder 4/Outside.quendel");
    present = present ? !file.deleteFile() : file.create().wasOk();
}

// An arrow click right after another program changed one folder: the time the click keeps the
// message thread. The walk it starts runs on the background walker, a plug-in instance's, and is
// let finish before the next change.
void arrowStepAfterOutsideChange(benchmark::State& state)
{
    auto& folder = largeFolder();
    PresetFolderLister::BackgroundWalks walker;
    SteppingLoader loader(folder.root);
    loader.current = folder.middlePreset().getFullPathName();
    PresetSelector::nextPreset(1, loader);
    bool present = false;
    int direction = -1;
    for (auto _ : state)
    {
        state.PauseTiming();
        PresetFolderLister::waitForBackgroundWalks();
        changeOutside(folder, present);
        state.ResumeTiming();
        PresetSelector::nextPreset(direction, loader);
        direction = -direction;
    }
    PresetFolderLister::waitForBackgroundWalks();
    if (present)
        changeOutside(folder, present);
}

// The menu opened right after another program changed one folder.
void buildMenuAfterOutsideChange(benchmark::State& state)
{
    auto& folder = largeFolder();
    PresetFolderLister::BackgroundWalks walker;
    const auto current = folder.middlePreset().getFullPathName();
    const auto buildOne = [&]
    {
        juce::PopupMenu menu;
        std::map<int, juce::String> idToPath;
        int dirCounter = 0, itemCounter = 0;
        PopupMenuPresets::addFilesToMenu(&menu, idToPath, folder.root.getFullPathName(), "quendel", current,
                                         0, dirCounter, itemCounter);
        benchmark::DoNotOptimize(menu);
    };
    buildOne(); // the first opening may read the folder
    bool present = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        PresetFolderLister::waitForBackgroundWalks();
        changeOutside(folder, present);
        state.ResumeTiming();
        buildOne();
    }
    PresetFolderLister::waitForBackgroundWalks();
    if (present)
        changeOutside(folder, present);
}

// A small preset folder that also holds a link to a large tree elsewhere (30,000 folders, made once),
// as a link to / or to a home folder would: a whole walk takes far longer than a click may keep the
// message thread.
struct FolderBesideALargeTree
{
    juce::File base = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("preset-link-bench", "");
    juce::File root = base.getChildFile("Presets");

    FolderBesideALargeTree()
    {
        for (int bank = 0; bank < 3; ++bank)
            for (int p = 0; p < 10; ++p)
                root.getChildFile("Bank " + juce::String(bank))
                    .getChildFile("Preset " + juce::String(p) + ".quendel")
                    .create();
        const auto tree = base.getChildFile("Large");
        for (int outer = 0; outer < 30; ++outer)
            for (int inner = 0; inner < 1000; ++inner)
                tree.getChildFile(juce::String(outer)).getChildFile(juce::String(inner)).createDirectory();
        tree.createSymbolicLink(root.getChildFile("Linked"), true);
    }
    ~FolderBesideALargeTree() { base.deleteRecursively(false); }

    juce::File firstPreset() const { return root.getChildFile("Bank 0/Preset 0.quendel"); }
};

FolderBesideALargeTree& folderBesideALargeTree()
{
    static FolderBesideALargeTree folder;
    return folder;
}

// The first arrow click after the plug-in was loaded, before any listing of the folder exists:
// the time the click keeps the message thread. The walk it starts runs on the background walker and
// is let finish (and forgotten) before the next click.
void arrowFirstClickBesideALargeTree(benchmark::State& state)
{
    auto& folder = folderBesideALargeTree();
    PresetFolderLister::BackgroundWalks walker;
    SteppingLoader loader(folder.root);
    for (auto _ : state)
    {
        state.PauseTiming();
        PresetFolderLister::waitForBackgroundWalks();
        PresetFolderLister::forgetSharedListings();
        loader.current = folder.firstPreset().getFullPathName();
        state.ResumeTiming();
        benchmark::DoNotOptimize(PresetSelector::nextPreset(1, loader));
    }
    PresetFolderLister::waitForBackgroundWalks();
}

// The clicks after the first one while its walk still runs (or the arrow's request, which the
// engine's timer repeats until the listing is there): each is answered at once.
void arrowClickWhileTheFirstWalkRuns(benchmark::State& state)
{
    auto& folder = folderBesideALargeTree();
    PresetFolderLister::BackgroundWalks walker;
    SteppingLoader loader(folder.root);
    bool listed = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (listed)
        {
            PresetFolderLister::waitForBackgroundWalks();
            PresetFolderLister::forgetSharedListings();
            loader.current = folder.firstPreset().getFullPathName();
            listed = PresetSelector::nextPreset(1, loader);
        }
        state.ResumeTiming();
        if (!listed)
            listed = PresetSelector::nextPreset(1, loader);
    }
    PresetFolderLister::waitForBackgroundWalks();
}

// The first opening of the menu, likewise.
void menuFirstOpeningBesideALargeTree(benchmark::State& state)
{
    auto& folder = folderBesideALargeTree();
    PresetFolderLister::BackgroundWalks walker;
    for (auto _ : state)
    {
        state.PauseTiming();
        PresetFolderLister::waitForBackgroundWalks();
        PresetFolderLister::forgetSharedListings();
        state.ResumeTiming();
        juce::PopupMenu menu;
        std::map<int, juce::String> idToPath;
        int dirCounter = 0, itemCounter = 0;
        PopupMenuPresets::addFilesToMenu(&menu, idToPath, folder.root.getFullPathName(), "quendel", {}, 0,
                                         dirCounter, itemCounter);
        benchmark::DoNotOptimize(menu);
    }
    PresetFolderLister::waitForBackgroundWalks();
}

// Arrow clicks once the whole folder is listed: whether the listing still holds (a stat() of each
// of its 30,000 folders) is seen on the background walker, not in the click.
void arrowStepBesideALargeTree(benchmark::State& state)
{
    auto& folder = folderBesideALargeTree();
    PresetFolderLister::BackgroundWalks walker;
    SteppingLoader loader(folder.root);
    loader.current = folder.firstPreset().getFullPathName();
    while (!PresetSelector::nextPreset(1, loader))
        PresetFolderLister::waitForBackgroundWalks();
    int direction = -1;
    for (auto _ : state)
    {
        PresetSelector::nextPreset(direction, loader);
        direction = -direction;
    }
    PresetFolderLister::waitForBackgroundWalks();
}

// A whole walk of the folder, as after a change on disk.
void walkFolder(benchmark::State& state)
{
    auto& folder = largeFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(PresetFolderLister::listTree(folder.root, "*.quendel"));
}
} // namespace

BENCHMARK(arrowStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(buildMenu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(arrowStepAfterOutsideChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(buildMenuAfterOutsideChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(walkFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(arrowFirstClickBesideALargeTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(arrowClickWhileTheFirstWalkRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(menuFirstOpeningBesideALargeTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(arrowStepBesideALargeTree)->Unit(benchmark::kMillisecond)->UseRealTime();
