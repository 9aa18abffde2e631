// Creating an instance, as a host does when it loads a session or scans the plug-in: the settings
// are read and the default preset is looked for in the preset folder and loaded. The host waits
// for all of it, so a preset folder that holds a link to a large tree ("/", "/proc") must cost no
// more than an ordinary one does.

#include "TemporaryHome.h"

#include <benchmark/benchmark.h>

#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// A preset folder of its own per case, named in the settings as the user's own folder; the first
// instance unpacks the factory bank into it.
juce::File presetFolder(const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
    folder.createDirectory();
    {
        ZarnProperties settings;
        settings.setProperty(settings.specialPresetsDirectoryKey, folder.getFullPathName());
    }
    std::unique_ptr<juce::AudioProcessor> first(createPluginFilter());
    return folder;
}

void createInstances(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> instance(createPluginFilter());
        benchmark::DoNotOptimize(instance.get());
    }
}

// The factory bank as a first start leaves it, "default.quendel" at its top.
void installedBank(benchmark::State& state)
{
    static const auto folder = presetFolder("Installed");
    (void)folder;
    createInstances(state);
}

// The default preset one folder down: the search reads the subfolders.
void defaultInSubfolder(benchmark::State& state)
{
    static const auto folder = []
    {
        const auto f = presetFolder("Subfolder");
        f.getChildFile("default.quendel").moveFileTo(f.getChildFile("Leads/default.quendel"));
        return f;
    }();
    (void)folder;
    createInstances(state);
}

// No default preset at all, and links to the whole file system and to /proc, sorted before the
// bank's folders: the search reads as much as its bounds allow.
void linksToLargeTrees(benchmark::State& state)
{
    static const auto folder = []
    {
        const auto f = presetFolder("Linked");
        f.getChildFile("default.quendel").deleteFile();
        juce::File("/").createSymbolicLink(f.getChildFile("0 root"), true);
        juce::File("/proc").createSymbolicLink(f.getChildFile("1 proc"), true);
        return f;
    }();
    (void)folder;
    createInstances(state);
}
} // namespace

BENCHMARK(installedBank)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(defaultInSubfolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(linksToLargeTrees)->Unit(benchmark::kMillisecond)->UseRealTime();
