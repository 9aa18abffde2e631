// The preset field of an instance whose start could not install the factory bank: it says so when
// the editor opens, and an instance whose start finished the install shows the program's name. A
// start that leaves the bank alone for a record that is no file of the preset folder says so too.

#include <gtest/gtest.h>

#include "presets/PresetComponent.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"
#include "support/FileLimits.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace factorynoticetest
{
// A fresh HOME for the test: the first instance's start installs the factory bank there.
class FreshHome
{
public:
    FreshHome()
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        folder = juce::File::createTempFile("quendel-notice-home");
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    const juce::File& get() const { return folder; }
    ~FreshHome()
    {
        setenv("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively(false);
    }

private:
    juce::String previous;
    juce::File folder;
};

juce::String noticeWhenTheEditorOpens(ZarnCore& core)
{
    PresetComponent strip;
    strip.initialize(core, nullptr);
    return strip.chooser.notice;
}
} // namespace factorynoticetest

namespace fn = factorynoticetest;

TEST(FactoryNotice, AStartThatCouldNotInstallSaysSoInThePresetField)
{
    fn::FreshHome home;
    std::unique_ptr<ZarnCore> full;
    {
        // A disk too full for any preset (a file-size limit, as a quota would set).
        filelimits::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isActive());
        full = std::make_unique<ZarnCore>();
    }
    EXPECT_TRUE(full->getProperties().isFactoryBankIncomplete());
    EXPECT_EQ(fn::noticeWhenTheEditorOpens(*full), PresetChooser::factoryPresetsNotInstalledNotice);

    // The next instance has room, finishes the install and shows the program's name.
    ZarnCore next;
    EXPECT_FALSE(next.getProperties().isFactoryBankIncomplete());
    EXPECT_EQ(fn::noticeWhenTheEditorOpens(next), "");
    full.reset();
}

TEST(FactoryNotice, ARecordThatIsALinkOutOfThePresetFolderSaysSoInThePresetField)
{
    fn::FreshHome home;
    const auto presets = home.get().getChildFile(".nivomark/ZARN-Quendel-7/presets");
    const auto outside = home.get().getChildFile("synced/record");
    ASSERT_TRUE(presets.createDirectory().wasOk());
    ASSERT_TRUE(outside.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(outside.replaceWithText("installing\n", false, false, nullptr));
    const auto record = presets.getChildFile(".quendel-factory-bank");
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), record.getFullPathName().toRawUTF8()), 0);

    ZarnCore core;
    EXPECT_EQ(fn::noticeWhenTheEditorOpens(core), PresetChooser::factoryPresetsNotInstalledNotice);
    EXPECT_EQ(outside.loadFileAsString(), juce::String("installing\n"));
    EXPECT_TRUE(record.isSymbolicLink());
}
