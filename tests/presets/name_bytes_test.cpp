// File names are bytes. A preset whose name holds a lone Latin-1 byte (E0) shows it as U+FFFD, and
// so do its twins beside it, whose names hold E1 or U+FFFD's own bytes in that place (the second is
// what an earlier save made of such a name). Renaming, deleting, starring and editing the metadata
// of its row in the browser act on that file alone, wherever the byte stands in the name.

#include "browser_fixture.h"

#include "presets/PresetFavourites.h"
#include "presets/ZarnDialogComponent.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>

namespace
{
// Names go through here on their way into JUCE calls. folderNow then checks the bytes the file
// system actually holds.
juce::String fromBytes(const std::string& bytes)
{
    return juce::String(juce::CharPointer_UTF8(bytes.c_str()));
}

// Reads the whole file in binary, so the contents can be compared exactly.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the first E0 byte with the given bytes, so the text must contain one. For example,
// "lo\xe0ne.quendel" with "\xe1" gives "lo\xe1ne.quendel".
std::string replaced(std::string text, const std::string& with)
{
    return text.replace(text.find('\xe0'), 1, with);
}

enum class Action
{
    rename,
    remove,
    star,
    metadata
};
} // namespace

class BytesOfNames : public BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // The browser is made, opened and fully scanned before any test body runs.
        makeBrowser();
        open();
        finishScan();
    }

    std::string folder() const { return root.getFullPathName().toStdString() + "/Bass"; }
    std::string pathOf(const std::string& name) const { return folder() + "/" + name; }

    // The folder's names and contents.
    std::vector<std::pair<std::string, std::string>> folderNow() const
    {
        // Uses opendir and readdir so names come back as raw bytes. Dot entries are skipped, and
        // the sort lets the result be compared with a sorted expectation.
        std::vector<std::pair<std::string, std::string>> entries;
        if (auto* dir = ::opendir(folder().c_str()))
        {
            while (auto* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    entries.emplace_back(entry->d_name, bytesOf(pathOf(entry->d_name)));
            ::closedir(dir);
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // The folder holds just these presets, each its own document, and the browser lists them anew.
    void startWith(const std::vector<std::string>& names)
    {
        // Removing the favourites file keeps an earlier star from carrying over into this round.
        root.getChildFile("Bass").deleteRecursively();
        root.getChildFile(PresetFavourites::fileName).deleteFile();
        // Each preset's description is its index, so the three files differ and a write to the
        // wrong twin shows in folderNow.
        for (size_t i = 0; i < names.size(); ++i)
            writePreset("Bass/" + fromBytes(names[i]),
                        attributes({{"description", std::to_string(i).c_str()}}));
        // The reload is clicked and its timer is then run directly, and the scan is finished
        // before rows are looked up.
        click(browser->reloadButton);
        browser->reloadButton.timerCallback();
        finishScan();
    }

    int rowOfBytes(const std::string& name)
    {
        // Matches each row's path as bytes against the byte path, and returns -1 when no row holds
        // it.
        for (int row = 0; row < table().shownRows.size(); ++row)
            if (table().shownRows.getReference(row).path.toStdString() == pathOf(name))
                return row;
        return -1;
    }

    void press(juce::Button& button)
    {
        // Messages are pumped after the click so work the click posts runs before the test checks
        // the result.
        click(button);
        pumpMessages();
    }
};

TEST_F(BytesOfNames, BrowserActionsOnANameThatIsNotUtf8ActOnThatFileAlone)
{
    struct Where
    {
        const char* label;
        std::string name; // with E0 where the lone byte stands
    };
    const Where places[] = {{"start", "\xe0lone"}, {"middle", "lo\xe0ne"}, {"end", "lone\xe0"}};
    const std::pair<Action, const char*> actions[] = {{Action::rename, "rename"},
                                                      {Action::remove, "delete"},
                                                      {Action::star, "favourite"},
                                                      {Action::metadata, "metadata"}};
    for (const auto& place : places)
        for (const auto& [action, label] : actions)
        {
            SCOPED_TRACE(juce::String(place.label) + ", " + label);
            const auto target = place.name + ".quendel";
            // The twins replace E0 with E1 and with U+FFFD's UTF-8 bytes, at the same place in the
            // name.
            const std::vector<std::string> names{target, replaced(target, "\xe1"),
                                                 replaced(target, "\xef\xbf\xbd")};
            startWith(names);
            const auto before = folderNow();
            // The current program is a twin, so that selecting the target must load it.
            loader.loadPreset(fromBytes(pathOf(names[2])));

            const int row = rowOfBytes(target);
            ASSERT_GE(row, 0);
            // Clearing the selection first makes clickRow select afresh, which is what loads the
            // row's file.
            table().table.deselectAllRows();
            clickRow(row);
            ASSERT_EQ(table().getSelectedRecord().path.toStdString(), pathOf(target));
            EXPECT_EQ(loader.path.toStdString(), pathOf(target)) << "selecting the row loads its file";

            auto expected = before;
            // Looks up an entry of the expected folder by name, which must be present.
            const auto entry = [&expected](const std::string& name) -> std::pair<std::string, std::string>&
            {
                return *std::find_if(expected.begin(), expected.end(),
                                     [&name](const auto& e) { return e.first == name; });
            };
            switch (action)
            {
            case Action::rename:
                browser->presetNameEditor.setText("Renamed", true);
                press(*browser->saveEditsButton);
                entry(target).first = "Renamed.quendel";
                EXPECT_EQ(loader.path.toStdString(), pathOf("Renamed.quendel"));
                break;
            case Action::remove:
                press(*browser->deleteButton);
                ASSERT_NE(dynamic_cast<ZarnDialogComponent*>(browser->dialog.get()), nullptr);
                // After the dialog's second button, the expected folder holds the target's
                // contents under the target's name with ".deleted" added.
                press(*dynamic_cast<ZarnDialogComponent&>(*browser->dialog).buttons[1]);
                entry(target).first = target + ".deleted";
                EXPECT_NE(loader.path.toStdString(), pathOf(target)) << "the program no longer names it";
                break;
            case Action::star:
                clickRow(row, PresetCatalogue::favouriteColumn);
                // The rescan reads the stars back, so the check covers what was stored, not just
                // the row's state.
                browser->readAllPresets(true);
                finishScan();
                for (const auto& name : names)
                    EXPECT_EQ(table().shownRows[rowOfBytes(name)].favourite, name == target)
                        << "the star of " << fromBytes(name).toStdString() << ", after a rescan";
                break;
            case Action::metadata:
                browser->presetInfo->authorEditor.setText("Me", true);
                pumpMessages();
                press(*browser->saveEditsButton);
                EXPECT_NE(bytesOf(pathOf(target)).find("author=\"Me\""), std::string::npos);
                // Only the target's expected contents take the new bytes; the twins keep their
                // snapshot.
                entry(target).second = bytesOf(pathOf(target));
                EXPECT_EQ(loader.path.toStdString(), pathOf(target));
                break;
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(folderNow(), expected) << "the twins are untouched";
            // The save button is untoggled without notification, so the next iteration starts with
            // it off.
            browser->saveEditsButton->setToggleState(false, juce::dontSendNotification);
        }
}
