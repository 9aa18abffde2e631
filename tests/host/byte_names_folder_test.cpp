// A preset folder of four presets, two of whose names differ only in a byte that is not UTF-8
// ("A" with a Latin-1 e-grave and with e-acute), "B" and "C": in the project's host on a private X
// server, the built plug-ins step through it with the editor's arrows and with the host's
// next-preset and previous-preset parameters. Each step loads the next preset in the order, every
// preset once, up to the last and back down to the first. Each preset sets its own volume, which the
// host reads after every step. (Read as one U+FFFD, the two names were one: the steps went to the
// two A presets and then stayed there, and down from the first did nothing.)

#include <gtest/gtest.h>

#include "EditorSpots.h"
#include "XvfbServer.h"
#include "editor/ZarnScalableComponent.h"
#include "support/HostProcess.h"
#include "support/TestPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using editorspots::clickAt;

struct Arrows
{
    juce::Point<int> next, previous;
};

Arrows findArrows()
{
    Arrows arrows;
    editorspots::readOffTheEditor(
        [&arrows](ZarnComponent& editor, ZarnScalableComponent& panel)
        {
            arrows.next = editorspots::centreIn(editor, panel.presetComponent.presetUpButton);
            arrows.previous = editorspots::centreIn(editor, panel.presetComponent.presetDownButton);
        });
    return arrows;
}

// The presets in the order the plug-in lists them, each with the volume it sets (none the default).
struct Preset
{
    std::string name;
    float volume;
};
const std::vector<Preset> presets{{"A\xe8", 0.125f}, {"A\xe9", 0.25f}, {"B", 0.375f}, {"C", 0.625f}};

// A home whose preset folder holds the four presets in a folder of their own (the factory bank is
// not installed beside a folder). Made and removed by the names' bytes.
struct ByteNamesHome
{
    explicit ByteNamesHome(const juce::String& label)
    {
        home = testpaths::freshFolder("byte-names-" + label);
        const auto presetFolder = home.getChildFile(".nivomark/ZARN-Quendel-7/presets");
        presetFolder.createDirectory();
        folder = presetFolder.getFullPathName().toStdString() + "/Bytes";
        ::mkdir(folder.c_str(), 0755);
        for (const auto& preset : presets)
            std::ofstream(folder + "/" + preset.name + ".quendel", std::ios::binary)
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn version=\"3.0\" author=\"ZARN\" "
                   "soundbank=\"Factory\" tags=\"Bass\"><programs><program programname=\"Bytes\" volume=\""
                << preset.volume << "\"/></programs></zarn>\n";
    }
    ~ByteNamesHome()
    {
        if (auto* dir = ::opendir(folder.c_str()))
        {
            while (auto* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlink((folder + "/" + entry->d_name).c_str());
            ::closedir(dir);
        }
        ::rmdir(folder.c_str());
        home.deleteRecursively();
    }

    juce::File home;
    std::string folder;
};

// The presets the volumes after each step name, in order ("?" for a volume no preset sets).
std::vector<std::string> presetsLoaded(const juce::String& output)
{
    std::vector<std::string> loaded;
    for (const auto& line : juce::StringArray::fromLines(output))
    {
        if (!line.startsWith("watch-"))
            continue;
        const auto volume = line.fromFirstOccurrenceOf("\"Volume\"=", false, false).getFloatValue();
        std::string name = "?";
        for (const auto& preset : presets)
            if (std::abs(preset.volume - volume) < 0.01f)
                name = preset.name;
        loaded.push_back(name);
    }
    return loaded;
}

class ByteNamesFolder : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<XvfbServer>();
        arrows = findArrows();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server->isRunning()) << server->getError();
        ASSERT_NE(arrows.next, juce::Point<int>()) << "the arrows were not found";
    }

    // Runs `up` steps and then `down` steps in the editor of the plug-in, in a home of its own;
    // returns the host's output.
    static hostprocess::Result runSteps(const juce::File& plugin, const juce::String& label,
                                        const juce::StringArray& up, const juce::StringArray& down)
    {
        ByteNamesHome home(label);
        juce::StringArray steps;
        for (int i = 0; i < stepsUp; ++i)
            steps.addArray(up);
        for (int i = 0; i < stepsDown; ++i)
            steps.addArray(down);
        return hostprocess::runEditorSteps(server->getDisplay(), home.home, plugin, {"--watch", "Volume"},
                                           steps);
    }

    // A step's load may come after the host's settle time: until the first reading of the preset
    // folder is done, a step waits for it, and a loaded machine reads late. The host waits for the
    // volume to change (at most 5 s, which a step at either end, that loads nothing, waits whole).
    static inline const juce::String loadAwaited{"|watch=changed"};

    // One step more up than there are presets, then one fewer down: each step moves on by one from
    // where the instance started (no preset, or the first), never past either end, so the run goes
    // up through every preset once, stays on the last, and comes back down to the first.
    static constexpr int stepsUp = 5, stepsDown = 4;

    // What the run loaded after each step (a step of several host actions counted at its last),
    // against that walk.
    static void expectEveryPresetOnceEachWay(const hostprocess::Result& r, int actionsPerStep)
    {
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto loaded = presetsLoaded(r.output);
        ASSERT_EQ(loaded.size(), (size_t)(1 + (stepsUp + stepsDown) * actionsPerStep)) << r.output;
        std::vector<std::string> afterSteps;
        for (size_t i = 0; i < loaded.size(); i += (size_t)actionsPerStep)
            afterSteps.push_back(loaded[i]);

        const auto last = (int)presets.size() - 1;
        int position = -1;
        for (int i = 0; i <= last; ++i)
            if (presets[(size_t)i].name == afterSteps.front())
                position = i;
        ASSERT_LE(position, 0) << "the instance starts with no preset or the first: " << r.output;
        std::vector<std::string> expected{afterSteps.front()};
        for (int i = 0; i < stepsUp; ++i)
            expected.push_back(presets[(size_t)(position = std::min(position + 1, last))].name);
        for (int i = 0; i < stepsDown; ++i)
            expected.push_back(presets[(size_t)(position = std::max(position - 1, 0))].name);
        EXPECT_EQ(afterSteps, expected) << r.output;
    }

    static std::unique_ptr<XvfbServer> server;
    static Arrows arrows;
};
std::unique_ptr<XvfbServer> ByteNamesFolder::server;
Arrows ByteNamesFolder::arrows;
} // namespace

TEST_F(ByteNamesFolder, TheArrowsStepThroughEveryPresetOnceEachWay)
{
    for (const auto& [label, plugin] : hostprocess::bothFormats())
    {
        SCOPED_TRACE(label);
        expectEveryPresetOnceEachWay(runSteps(plugin, juce::String("arrows-") + label,
                                              {clickAt(arrows.next) + loadAwaited},
                                              {clickAt(arrows.previous) + loadAwaited}),
                                     1);
    }
}

// The host presses the parameters as a control surface's buttons would: 1, then back to 0.
TEST_F(ByteNamesFolder, TheHostsPresetParametersStepThroughEveryPresetOnceEachWay)
{
    for (const auto& [label, plugin] : hostprocess::bothFormats())
    {
        SCOPED_TRACE(label);
        expectEveryPresetOnceEachWay(
            runSteps(plugin, juce::String("parameters-") + label,
                     {"set:next preset=1" + loadAwaited, "set:next preset=0"},
                     {"set:previous preset=1" + loadAwaited, "set:previous preset=0"}),
            2);
    }
}
