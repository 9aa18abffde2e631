// What Save Preset... offers (PresetBrowser::saveOfferFor) for programs made the way the plug-in
// makes them, loaded from files and saved through the dialog's result, without a dialog. The file
// offered is what a user who presses Save gets.

#include "preset_menu_support.h"

#include "presets/PresetBrowser.h"

#include <string>

#include <sys/stat.h>

namespace
{
// A file named by a path's bytes.
juce::File fileAtBytes(const std::string& path)
{
    return juce::File(juce::String(juce::CharPointer_UTF8(path.c_str())));
}

std::string contentsOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes.getSize() == 0 ? std::string()
                                : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}
} // namespace

class SaveOffer : public presettest::ProcessorFixture
{
protected:
    PresetBrowser browser;
};

// A preset whose name holds a lone Latin-1 byte (at its start, in its middle, at its end) shows it
// as U+FFFD; loaded, it is offered by the bytes of its name, in its folder; saved there (as the
// dialog returns it), it is offered again.
TEST_F(SaveOffer, APresetLoadedOrSavedIsOfferedByTheBytesOfItsName)
{
    const juce::String r = juce::String::charToString(0xfffd);
    const auto original = core->getCurrentProgramStateInformationAsXml("Original");
    struct Case
    {
        const char* label;
        std::string folder, name;
        juce::String shown;
    };
    const Case cases[] = {{"a lone byte at the start", "Bytes", "\xe0lone", r + "lone"},
                          {"in the middle", "Bytes", "lo\xe0ne", "lo" + r + "ne"},
                          {"at the end", "Bytes", "lone\xe0", "lone" + r},
                          {"a plain name in a folder that is not UTF-8", "Voil\xe0", "Plain", "Plain"},
                          {"a plain name in a folder in UTF-8", "Voil\xc3\xa0", "Plain", "Plain"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string folder = presets.get().getFullPathName().toStdString() + "/" + c.folder;
        ::mkdir(folder.c_str(), 0755);
        const auto file = fileAtBytes(folder + "/" + c.name + ".quendel");
        ASSERT_TRUE(file.replaceWithText(original, false, false, nullptr));
        ASSERT_TRUE(core->loadPresetByFile(file, true, false));
        ASSERT_EQ(core->getProgramNameInternal(), c.shown);

        for (const auto* when : {"loaded", "saved over"})
        {
            SCOPED_TRACE(when);
            const auto offer = PresetBrowser::saveOfferFor(*core);
            EXPECT_EQ(offer.file.getFullPathName().toStdString(), folder + "/" + c.name + ".quendel");
            EXPECT_EQ(offer.title, "Save preset.");

            browser.saveChosenFile(*core, offer.file);
            EXPECT_NE(contentsOf(file).find("programname=\"" + c.shown.toStdString() + "\""),
                      std::string::npos)
                << "saved over";
            EXPECT_EQ(fileAtBytes(folder).getNumberOfChildFiles(juce::File::findFiles), 1)
                << "and nothing beside it";
            EXPECT_EQ(core->getProgramFullPath(), file.getFullPathName());
            EXPECT_EQ(core->getProgramNameInternal(), c.shown) << "the name shown stays";
        }
        ASSERT_TRUE(file.deleteFile());
    }
}

// Only the sequencer's steps of another preset: the program keeps its name and file, and so the
// offer of that file by its bytes. A name the host gives it is offered as a new name in the file's
// folder.
TEST_F(SaveOffer, AProgramKeepsItsFileThroughALoadOfStepsOnlyAndNotThroughAHostsName)
{
    const std::string folder = presets.get().getFullPathName().toStdString() + "/Bytes";
    ::mkdir(folder.c_str(), 0755);
    const auto loaded = fileAtBytes(folder + "/lone\xe0.quendel");
    const auto other = fileAtBytes(folder + "/Other.quendel");
    ASSERT_TRUE(loaded.replaceWithText(core->getCurrentProgramStateInformationAsXml("Loaded"), false, false,
                                       nullptr));
    ASSERT_TRUE(
        other.replaceWithText(core->getCurrentProgramStateInformationAsXml("Other"), false, false, nullptr));

    ASSERT_TRUE(core->loadPresetByFile(loaded, true, false));
    ASSERT_TRUE(core->loadPresetByFile(other, true, true));
    EXPECT_EQ(PresetBrowser::saveOfferFor(*core).file, loaded) << "after the steps of another preset";

    core->changeProgramName(0, "Renamed");
    const auto offer = PresetBrowser::saveOfferFor(*core);
    EXPECT_EQ(offer.file.getFullPathName().toStdString(), folder + "/Renamed.quendel") << "named by the host";
    EXPECT_EQ(offer.title, "Save preset.");
}
