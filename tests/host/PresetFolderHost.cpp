/*
 * Builds the shared parts of the preset-folder host tests. PresetHome makes a fresh home holding
 * the preset tree, with one folder and its files created through POSIX calls on byte paths, so
 * names that are not valid UTF-8 keep their exact bytes. It lists the folder with readdir and
 * removes what is there when it goes. The suite owns one X server and two PATH folders of dialog
 * programs, made once in SetUpTestSuite and released in TearDownTestSuite.
 */
#include "PresetFolderHost.h"

#include "support/TestPaths.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace presetfolderhost
{
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

PresetHome::PresetHome(const juce::String& label, const std::string& folderName,
                       const std::vector<std::pair<std::string, std::string>>& files)
{
    home = testpaths::freshFolder(label);
    // JUCE's createDirectory also makes the missing parents, so the whole chain exists under the
    // fresh home.
    const auto presetFolder = home.getChildFile(".nivomark/ZARN-Quendel-7/presets");
    presetFolder.createDirectory();
    // The folder path stays a std::string and goes straight to mkdir, so folderName's bytes are
    // never re-encoded through a juce::String.
    folder = presetFolder.getFullPathName().toStdString() + "/" + folderName;
    ::mkdir(folder.c_str(), 0755);
    // Each stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the next file is written.
    for (const auto& [name, contents] : files)
        std::ofstream(path(name), std::ios::binary) << contents;
}

PresetHome::~PresetHome()
{
    // unlink fails on a subfolder the plug-in made, so rmdir is tried next. The entries go first,
    // then the folder itself, then the whole home.
    for (const auto& name : names())
        if (::unlink(path(name).c_str()) != 0)
            ::rmdir(path(name).c_str());
    ::rmdir(folder.c_str());
    home.deleteRecursively();
}

std::vector<std::string> PresetHome::names() const
{
    std::vector<std::string> found;
    if (auto* dir = ::opendir(folder.c_str()))
    {
        // Skips "." and "..", which readdir always reports.
        while (auto* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                found.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    // Sorting by bytes makes the result independent of readdir's order, so tests can compare
    // lists.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<std::string, std::string>> PresetHome::entries() const
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& name : names())
        found.emplace_back(name, readBytes(path(name)));
    return found;
}

std::string namesOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string names;
    for (const auto& entry : entries)
        names += entry.first + "\n";
    return names;
}

std::unique_ptr<XvfbServer> PresetFolderHostTest::server;
std::unique_ptr<juce::TemporaryFile> PresetFolderHostTest::noPrograms;
std::unique_ptr<juce::TemporaryFile> PresetFolderHostTest::zenityPrograms;

void PresetFolderHostTest::SetUpTestSuite()
{
    server = std::make_unique<XvfbServer>();
    // A folder with no program in it: the host finds neither zenity nor kdialog.
    noPrograms = std::make_unique<juce::TemporaryFile>();
    noPrograms->getFile().createDirectory();
    // A folder with "which" (JUCE looks for zenity with it) and the real zenity, without kdialog.
    zenityPrograms = std::make_unique<juce::TemporaryFile>();
    const auto bin = zenityPrograms->getFile();
    bin.createDirectory();
    // With the second argument true, an existing link of that name is replaced.
    juce::File("/usr/bin/which").createSymbolicLink(bin.getChildFile("which"), true);
    realZenity().createSymbolicLink(bin.getChildFile("zenity"), true);
}

void PresetFolderHostTest::TearDownTestSuite()
{
    server.reset();
    noPrograms.reset();
    zenityPrograms.reset();
}

void PresetFolderHostTest::SetUp()
{
    // A failed ASSERT in SetUp stops the test before its body runs and reports why the server did
    // not start.
    ASSERT_TRUE(server->isRunning()) << server->getError();
}

juce::File PresetFolderHostTest::programsFor(Dialogs dialogs)
{
    return (dialogs == Dialogs::realZenity ? zenityPrograms : noPrograms)->getFile();
}

hostprocess::Result PresetFolderHostTest::runSteps(const juce::File& plugin, const PresetHome& home,
                                                   const juce::StringArray& steps, const juce::File& programs)
{
    // The host waits 1500 ms after each step.
    return hostprocess::runEditorSteps(server->getDisplay(), home.home, plugin, {"--settle-ms", "1500"},
                                       steps, programs);
}
} // namespace presetfolderhost
