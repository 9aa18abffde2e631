// Save Preset in the built plug-ins, in the project's host on a private X server, with the file
// dialog the user gets.
// - Two presets whose names differ only in a Latin-1 byte ("A" with e-grave and with e-acute) show
//   alike. With A\xe8 loaded, the host recalled a state of its own saved with A\xe9: Save Preset
//   offered A\xe8 under the plain title, and confirming wrote A\xe9's sound over A\xe8.

#include <gtest/gtest.h>

#include "EditorSpots.h"
#include "XvfbServer.h"
#include "editor/ZarnScalableComponent.h"
#include "support/HostProcess.h"
#include "support/TestPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Spots
{
    juce::Point<int> nextPreset, previousPreset, saveIcon;
};

Spots findSpots()
{
    using editorspots::centreIn;
    Spots spots;
    editorspots::readOffTheEditor(
        [&spots](ZarnComponent& editor, ZarnScalableComponent& panel)
        {
            spots.nextPreset = centreIn(editor, panel.presetComponent.presetUpButton);
            spots.previousPreset = centreIn(editor, panel.presetComponent.presetDownButton);
            spots.saveIcon = centreIn(editor, *panel.saveButton);
        });
    return spots;
}

juce::String at(juce::Point<int> p)
{
    return "click:" + juce::String(p.x) + "," + juce::String(p.y);
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string presetText(float volume)
{
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn version=\"3.0\" author=\"ZARN\" "
            "soundbank=\"Factory\" tags=\"Bass\"><programs><program programname=\"Bytes\" volume=\""
         << volume << "\"/></programs></zarn>\n";
    return text.str();
}

// A home whose preset folder holds one folder (named by its bytes) of presets, each named by its
// bytes and setting its own volume; the factory bank is not installed beside a folder. Made and
// removed by the names' bytes.
struct PresetHome
{
    PresetHome(const juce::String& label, const std::string& folderName,
               const std::vector<std::pair<std::string, float>>& presets)
    {
        home = testpaths::freshFolder("save-" + label);
        const auto presetFolder = home.getChildFile(".nivomark/ZARN-Quendel-7/presets");
        presetFolder.createDirectory();
        folder = presetFolder.getFullPathName().toStdString() + "/" + folderName;
        ::mkdir(folder.c_str(), 0755);
        for (const auto& [name, volume] : presets)
            std::ofstream(folder + "/" + name, std::ios::binary) << presetText(volume);
    }
    ~PresetHome()
    {
        for (const auto& entry : entries())
            ::unlink((folder + "/" + entry.first).c_str());
        ::rmdir(folder.c_str());
        home.deleteRecursively();
    }

    // The names in the folder with their contents, sorted.
    std::vector<std::pair<std::string, std::string>> entries() const
    {
        std::vector<std::pair<std::string, std::string>> found;
        if (auto* dir = ::opendir(folder.c_str()))
        {
            while (auto* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    found.emplace_back(entry->d_name, readBytes(folder + "/" + entry->d_name));
            ::closedir(dir);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    juce::File home;
    std::string folder;
};

// The names, one a line, for a failure's message.
std::string namesOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string names;
    for (const auto& entry : entries)
        names += entry.first + "\n";
    return names;
}

// Whether the volume the file sets is `volume`.
bool setsVolume(const std::string& text, float volume)
{
    const auto at = text.find("volume=\"");
    return at != std::string::npos && std::abs(std::stof(text.substr(at + 8)) - volume) < 1.0e-4f;
}

class SavePresetHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<XvfbServer>();
        spots = findSpots();
        // A folder with no program in it: the host finds neither zenity nor kdialog, whatever the
        // machine has installed, and JUCE opens its own chooser.
        noPrograms = std::make_unique<juce::TemporaryFile>();
        noPrograms->getFile().createDirectory();
    }
    static void TearDownTestSuite()
    {
        server.reset();
        noPrograms.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(server->isRunning()) << server->getError();
        ASSERT_NE(spots.saveIcon, juce::Point<int>()) << "the save icon was not found";
    }

    // Runs the steps in the editor of the plug-in, in the home; returns the host's output.
    static hostprocess::Result runSteps(const juce::File& plugin, const PresetHome& home,
                                        const juce::StringArray& steps)
    {
        juce::StringArray arguments{
            "DISPLAY=" + server->getDisplay(), "HOME=" + home.home.getFullPathName(),
            "PATH=" + noPrograms->getFile().getFullPathName(),
            hostprocess::hostExecutable().getFullPathName(), "editor", plugin.getFullPathName(), "--out",
            home.home.getChildFile("editor.png").getFullPathName(),
            // JUCE's chooser lists its folder on a thread of its own; room for a loaded machine.
            "--settle-ms", "1500"};
        for (const auto& step : steps)
            arguments.addArray({"--do", step});
        return hostprocess::runProgram(juce::File("/usr/bin/env"), arguments);
    }

    static const std::vector<std::pair<const char*, juce::File>>& formats()
    {
        static const std::vector<std::pair<const char*, juce::File>> list{
            {"VST3", hostprocess::builtVst3Bundle()}, {"VST2", hostprocess::builtVst2Library()}};
        return list;
    }

    static std::unique_ptr<XvfbServer> server;
    static std::unique_ptr<juce::TemporaryFile> noPrograms;
    static Spots spots;
};
std::unique_ptr<XvfbServer> SavePresetHost::server;
std::unique_ptr<juce::TemporaryFile> SavePresetHost::noPrograms;
Spots SavePresetHost::spots;
} // namespace

// The arrows load A\xe8 and then A\xe9; the host keeps its state; the arrow goes back to A\xe8 and the
// host recalls the state. The save icon's chooser offers a new name, which Return saves (the second
// Return would confirm an overwrite question, which the offer of A\xe8 brought up): the twins stay
// as they were, and the new file holds the sound recalled.
TEST_F(SavePresetHost, AfterATwinsStateIsRecalledNeitherTwinIsReplaced)
{
    for (const auto& [label, plugin] : formats())
    {
        SCOPED_TRACE(label);
        PresetHome home(juce::String("twins-") + label, "Bytes",
                        {{"A\xe8.quendel", 0.125f}, {"A\xe9.quendel", 0.25f}, {"B.quendel", 0.375f}});
        const auto before = home.entries();
        const auto r =
            runSteps(plugin, home,
                     {at(spots.nextPreset), at(spots.nextPreset), "state:keep", at(spots.previousPreset),
                      "state:restore", at(spots.saveIcon), "key:Return", "key:Return"});
        EXPECT_EQ(r.exitCode, 0) << r.output;

        auto expected = before;
        expected.emplace_back("A\xef\xbf\xbd.quendel", "");
        std::sort(expected.begin(), expected.end());
        const auto now = home.entries();
        ASSERT_EQ(now.size(), expected.size()) << namesOf(now) << r.output;
        for (size_t i = 0; i < now.size(); ++i)
        {
            EXPECT_EQ(now[i].first, expected[i].first);
            if (expected[i].second.empty())
                EXPECT_TRUE(setsVolume(now[i].second, 0.25f)) << "the sound recalled:\n" << now[i].second;
            else
                EXPECT_EQ(now[i].second, expected[i].second) << "unchanged";
        }
    }
}
