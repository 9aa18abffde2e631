// The framework's own file chooser, which the plug-in opens where neither zenity nor kdialog is
// installed, in a folder whose names are not UTF-8: a Latin-1 "Voila" and files whose names hold
// an overlong null or a lone lead byte. JUCE's directory iterator makes each name a String (its
// copy overran the heap for such names; the address sanitizer's build instruments juce_core to
// see it); the chooser lists every name whole, with its own bytes (each bad byte drawn as U+FFFD,
// see tests/look/replacement_glyph_test.cpp), and a chosen entry still names its file.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "support/TestPaths.h"

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String fromBytes(const std::string& bytes)
{
    return juce::String(juce::CharPointer_UTF8(bytes.c_str()));
}

// The folder and its files, made and removed by their bytes.
struct LatinFolder
{
    LatinFolder()
    {
        root = testpaths::freshFolder("chooser-names");
        root.createDirectory();
        folder = root.getFullPathName().toStdString() + "/Voil\xe0";
        ::mkdir(folder.c_str(), 0755);
        for (const auto& name : names)
            ::close(::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644));
    }
    ~LatinFolder()
    {
        for (const auto& name : names)
            ::unlink((folder + "/" + name).c_str());
        ::rmdir(folder.c_str());
        root.deleteRecursively();
    }

    juce::File root;
    std::string folder;
    const std::vector<std::string> names{"a\xc0\x80" + std::string(200, 'b') + ".quendel",
                                         "Caf\xe9 \xe0 la carte.quendel", "Plain.quendel"};
};

// The file chooser's browser as the plug-in's Save Preset... opens it, offered `file`.
struct SaveDialog
{
    explicit SaveDialog(const juce::File& file)
        : browser(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                      juce::FileBrowserComponent::warnAboutOverwriting,
                  file, &filter, nullptr)
    {
        browser.setSize(500, 400);
    }

    juce::WildcardFileFilter filter{"*.quendel", "*", "presets"};
    juce::FileBrowserComponent browser;
};

template <typename Type> Type* findChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*>(child))
            return found;
    return nullptr;
}
} // namespace

TEST(FileChooserNames, ListsNamesThatAreNotUtf8WholeAndTheyStillNameTheirFiles)
{
    LatinFolder latin;
    const juce::File folder(fromBytes(latin.folder));
    ASSERT_TRUE(folder.isDirectory()) << "the folder's String keeps its bytes";

    juce::TimeSliceThread thread("chooser list");
    thread.startThread();
    juce::WildcardFileFilter filter("*.quendel", "*", "presets");
    juce::DirectoryContentsList contents(&filter, thread);
    contents.setDirectory(folder, true, true);
    for (int i = 0; i < 1000 && (contents.isStillLoading() || contents.getNumFiles() < 3); ++i)
        juce::Thread::sleep(10);
    thread.stopThread(5000);
    ASSERT_EQ(contents.getNumFiles(), 3);

    juce::StringArray shown;
    for (int i = 0; i < contents.getNumFiles(); ++i)
    {
        const auto file = contents.getFile(i);
        EXPECT_TRUE(file.existsAsFile()) << "entry " << i << " names its file";
        shown.add(file.getFileName());
    }
    shown.sort(false);
    const std::vector<std::string> inOrder{latin.names[1], latin.names[2], latin.names[0]};
    ASSERT_EQ(shown.size(), (int)inOrder.size());
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].toStdString(), inOrder[(size_t)i]) << "entry " << i << " holds its name's bytes";

    // Drawn as the chooser's list draws it: each name is read to its end.
    juce::FileListComponent list(contents);
    list.setSize(600, 3 * list.getRowHeight());
    list.updateContent();
    juce::Image image(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    juce::Graphics g(image);
    list.paintEntireComponent(g, true);
}

// The save dialog starts in the current preset's folder: its path box and file name box hold the
// Latin-1 folder's name whole (it read "Voil" and then nothing, or a null), and the file it returns
// is in that folder.
TEST(FileChooserNames, TheSaveDialogShowsItsStartPathWhole)
{
    LatinFolder latin;
    const juce::File proposed(fromBytes(latin.folder + "/My preset.quendel"));
    SaveDialog dialog(proposed);
    auto& browser = dialog.browser;

    auto* pathBox = findChild<juce::ComboBox>(browser);
    auto* nameBox = findChild<juce::TextEditor>(browser);
    ASSERT_NE(pathBox, nullptr);
    ASSERT_NE(nameBox, nullptr);
    EXPECT_EQ(pathBox->getText().toStdString(), latin.folder);
    EXPECT_EQ(nameBox->getText(), "My preset.quendel");
    EXPECT_EQ(browser.getRoot().getFullPathName().toStdString(), latin.folder);
    EXPECT_EQ(browser.getSelectedFile(0).getFullPathName().toStdString(), latin.folder + "/My preset.quendel")
        << "the file chosen is in the folder meant";
}

// Offered a file whose name is not UTF-8 (the plug-in offers the current preset's own file), the
// save dialog's name box keeps the name's bytes: the file it returns is that file, which exists, so
// the dialog asks before replacing it.
TEST(FileChooserNames, TheSaveDialogReturnsAnOfferedFileByItsBytes)
{
    LatinFolder latin;
    const std::string bytes = latin.folder + "/Caf\xe9 \xe0 la carte.quendel";
    const juce::File offered(fromBytes(bytes));
    ASSERT_TRUE(offered.existsAsFile());
    SaveDialog dialog(offered);
    auto& browser = dialog.browser;

    auto* nameBox = findChild<juce::TextEditor>(browser);
    ASSERT_NE(nameBox, nullptr);
    EXPECT_EQ(nameBox->getText().toStdString(), "Caf\xe9 \xe0 la carte.quendel");
    EXPECT_EQ(browser.getSelectedFile(0).getFullPathName().toStdString(), bytes);
    EXPECT_TRUE(browser.getSelectedFile(0).existsAsFile());
}
