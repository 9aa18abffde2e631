#pragma once

// What the host tests that save into and load from folders named by their bytes share: one private
// X server for a suite, a home whose preset folder holds one such folder, and the steps run in the
// editor of a built plug-in with the dialog programs the test chooses on the host's PATH.

#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "support/HostProcess.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace presetfolderhost
{
std::string readBytes(const std::string& path);

// A home whose preset folder holds one folder, named by its bytes, with the given files (each name
// by its bytes, with its contents); the factory bank is not installed beside a folder. Made and
// removed by the names' bytes, with whatever the plug-in wrote into the folder.
struct PresetHome
{
    PresetHome(const juce::String& label, const std::string& folderName,
               const std::vector<std::pair<std::string, std::string>>& files);
    ~PresetHome();
    PresetHome(const PresetHome&) = delete;
    PresetHome& operator=(const PresetHome&) = delete;

    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The folder's entries with their contents (empty for a folder), sorted by name.
    std::vector<std::pair<std::string, std::string>> entries() const;
    // Only their names, sorted.
    std::vector<std::string> names() const;

    juce::File home;
    std::string folder;
};

// The names, one a line, for a failure's message.
std::string namesOf(const std::vector<std::pair<std::string, std::string>>& entries);

// A suite's X server, and folders of dialog programs for the host's PATH.
class PresetFolderHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // The dialog program the plug-in finds: none (JUCE opens its own chooser, whatever the machine
    // has installed), or the real zenity without kdialog.
    enum class Dialogs
    {
        jucesOwn,
        realZenity
    };
    static juce::File realZenity() { return juce::File("/usr/bin/zenity"); }
    static juce::File programsFor(Dialogs dialogs);

    // Runs the steps in the editor of the plug-in, in the home, with `programs` as the host's PATH;
    // returns the host's output. Each step settles for 1.5 s: JUCE's chooser lists its folder on a
    // thread of its own, and a loaded machine needs room.
    static hostprocess::Result runSteps(const juce::File& plugin, const PresetHome& home,
                                        const juce::StringArray& steps, const juce::File& programs);
    static hostprocess::Result runSteps(const juce::File& plugin, const PresetHome& home,
                                        const juce::StringArray& steps, Dialogs dialogs)
    {
        return runSteps(plugin, home, steps, programsFor(dialogs));
    }

    static std::unique_ptr<XvfbServer> server;

private:
    static std::unique_ptr<juce::TemporaryFile> noPrograms, zenityPrograms;
};
} // namespace presetfolderhost
