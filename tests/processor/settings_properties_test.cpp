// The settings file, the preset folder and the factory-bank install, each test in a fresh HOME.

#include "state_support.h"

#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnProperties.h"

#include "BinaryData.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using statetest::ScopedTemporaryHome;

namespace
{
struct Bank
{
    explicit Bank(juce::String xml) : text(std::move(xml)) {}
    ZarnPropertiesBase::Setup setup(const juce::File& pluginFolder) const
    {
        ZarnPropertiesBase::Setup s;
        s.pluginFolder = pluginFolder;
        s.bankData = text.toRawUTF8();
        s.bankSize = (int)text.getNumBytesAsUTF8();
        return s;
    }
    juce::String text;
};

ZarnPropertiesBase::Setup embeddedBank(const juce::File& pluginFolder)
{
    ZarnPropertiesBase::Setup s;
    s.pluginFolder = pluginFolder;
    s.bankData = BinaryData::factory_ZARNQuendel7_quendelAll;
    s.bankSize = BinaryData::factory_ZARNQuendel7_quendelAllSize;
    return s;
}

const Bank smallBank{"<programs>"
                     "<zarn path=\"default.quendel\" presetName=\"default\" version=\"3.0\"/>"
                     "<zarn path=\"Basses/One.quendel\" presetName=\"One\" version=\"1.1\"/>"
                     "<zarn path=\"Leads/Mono/Two.quendel\" presetName=\"Two\" version=\"3.0\"/>"
                     "</programs>"};

// Caps the size of every file this process writes, as a quota or a full disk would: writes past
// the cap fail, and a write that crosses it comes out short while reporting success.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

juce::Array<juce::File> presetFiles(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    files.sort();
    return files;
}
} // namespace

TEST(SettingsFile, FirstStartInstallsTheBankAndSecondStartWritesNothing)
{
    ScopedTemporaryHome home;
    const auto pluginFolder = home.get().getChildFile("plugins");
    pluginFolder.createDirectory();

    juce::String firstDefault;
    {
        ZarnProperties properties(embeddedBank(pluginFolder));
        EXPECT_TRUE(properties.presetFolderWasEmpty);
        EXPECT_EQ(properties.getDefaultPresetDirectory(), home.defaultPresetFolder().getFullPathName() + "/");
        firstDefault = properties.getDefaultPresetFile();
    }

    // The settings file names the preset-folder key and explains it.
    auto settings = juce::parseXML(home.settingsFile());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(
        settings->toString().contains("enter presets directory path here (needs write permissions)!"));

    // Every bank entry became a file at its path, the default at the top.
    auto bank = juce::parseXML(juce::String::createStringFromData(
        BinaryData::factory_ZARNQuendel7_quendelAll, BinaryData::factory_ZARNQuendel7_quendelAllSize));
    ASSERT_NE(bank, nullptr);
    ASSERT_GE(bank->getNumChildElements(), 1);
    for (auto* entry : bank->getChildIterator())
        EXPECT_TRUE(home.defaultPresetFolder().getChildFile(entry->getStringAttribute("path")).existsAsFile())
            << entry->getStringAttribute("path");
    EXPECT_EQ(firstDefault, home.defaultPresetFolder().getChildFile("default.quendel").getFullPathName());

    // Installed files are preset documents in the text layout of preset files, bank attributes kept.
    const auto defaultText = home.defaultPresetFolder().getChildFile("default.quendel").loadFileAsString();
    EXPECT_TRUE(defaultText.startsWith("<?xml"));
    EXPECT_TRUE(defaultText.contains("\r\n"));
    auto installed = juce::parseXML(defaultText);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->getTagName(), "zarn");
    EXPECT_EQ(installed->getStringAttribute("path"), "default.quendel");

    // Second start: a deleted factory preset stays deleted and nothing is written.
    const auto deleted = home.defaultPresetFolder().getChildFile(
        bank->getChildElement(bank->getNumChildElements() - 1)->getStringAttribute("path"));
    ASSERT_TRUE(deleted.deleteFile());
    const auto before = presetFiles(home.defaultPresetFolder());
    const auto settingsTime = home.settingsFile().getLastModificationTime();
    const auto settingsText = home.settingsFile().loadFileAsString();
    {
        ZarnProperties properties(embeddedBank(pluginFolder));
        EXPECT_FALSE(properties.presetFolderWasEmpty);
    }
    EXPECT_FALSE(deleted.exists());
    EXPECT_EQ(presetFiles(home.defaultPresetFolder()), before);
    EXPECT_EQ(home.settingsFile().loadFileAsString(), settingsText);
    EXPECT_EQ(home.settingsFile().getLastModificationTime(), settingsTime);
}

TEST(SettingsFile, FolderWithoutSubfolderGetsOnlyMissingEntries)
{
    ScopedTemporaryHome home;
    const auto folder = home.defaultPresetFolder();
    folder.createDirectory();
    folder.getChildFile("default.quendel").replaceWithText("mine");

    ZarnProperties properties(smallBank.setup({}));
    EXPECT_EQ(folder.getChildFile("default.quendel").loadFileAsString(), "mine")
        << "an existing file is never overwritten";
    EXPECT_TRUE(folder.getChildFile("Basses/One.quendel").existsAsFile());
    EXPECT_TRUE(folder.getChildFile("Leads/Mono/Two.quendel").existsAsFile());
}

TEST(SettingsFile, BankPathsStayInsideThePresetFolder)
{
    ScopedTemporaryHome home;
    const auto outside = home.get().getChildFile("outside");
    outside.createDirectory();
    const auto folder = home.defaultPresetFolder();
    // A link inside the preset folder that leads out of it. Its target does not exist yet, so the
    // folder still holds no subfolder and the install runs.
    folder.createDirectory();
    ASSERT_TRUE(outside.getChildFile("missing").createSymbolicLink(folder.getChildFile("Link"), true));

    const Bank hostile{"<programs>"
                       "<zarn path=\"../../../../outside/a.quendel\"/>"
                       "<zarn path=\"/tmp/quendel-absolute.quendel\"/>"
                       "<zarn path=\"Basses/../../b.quendel\"/>"
                       "<zarn path=\"~/c.quendel\"/>"
                       "<zarn path=\"Link/d.quendel\"/>"
                       "<zarn path=\"Link/Deeper/e.quendel\"/>"
                       "<zarn path=\"Good/f.quendel\"/>"
                       "<zarn/>"
                       "</programs>"};
    ZarnProperties properties(hostile.setup({}));

    EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE(juce::File("/tmp/quendel-absolute.quendel").exists());
    EXPECT_FALSE(home.get().getChildFile("c.quendel").exists());
    EXPECT_FALSE(home.get().getChildFile(".nivomark/ZARN-Quendel-7/b.quendel").exists());
    EXPECT_TRUE(folder.getChildFile("Good/f.quendel").existsAsFile());
}

TEST(SettingsFile, BrokenBankInstallsNothing)
{
    for (const char* text : {"", "not xml", "<zarn path=\"a.quendel\"/>", "<programs"})
    {
        ScopedTemporaryHome home;
        const Bank bank{text};
        ZarnProperties properties(bank.setup({}));
        EXPECT_EQ(presetFiles(home.defaultPresetFolder()).size(), 0) << text;
    }
}

TEST(SettingsFile, PresetFolderPrecedence)
{
    ScopedTemporaryHome home;
    const auto pluginFolder = home.get().getChildFile("plugins");
    pluginFolder.createDirectory();
    const auto special = home.get().getChildFile("MyPresets");
    special.createDirectory();

    struct Case
    {
        const char* name;
        juce::String setting;
        bool besidePlugin;
        juce::String expected;
    };
    const Case cases[] = {
        {"home-relative setting", "~/MyPresets", false, special.getFullPathName() + "/"},
        {"absolute setting", special.getFullPathName(), false, special.getFullPathName() + "/"},
        {"folder beside the plug-in wins", "~/MyPresets", true,
         pluginFolder.getChildFile("ZARN-Quendel-7/presets").getFullPathName() + "/"},
        {"missing folder", "~/Missing", false, home.defaultPresetFolder().getFullPathName() + "/"},
        {"relative path", "MyPresets", false, home.defaultPresetFolder().getFullPathName() + "/"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto beside = pluginFolder.getChildFile("ZARN-Quendel-7/presets");
        if (c.besidePlugin)
            beside.createDirectory();
        else
            pluginFolder.getChildFile("ZARN-Quendel-7").deleteRecursively();

        {
            ZarnProperties writer(smallBank.setup(pluginFolder));
            writer.setProperty("specialPresetsDirectory", c.setting);
        }
        ZarnProperties properties(smallBank.setup(pluginFolder));
        if (c.setting == "MyPresets")
        {
            EXPECT_EQ(properties.getProperty("specialPresetsDirectory", {}),
                      "enter presets directory path here (needs write permissions)!");
        }
        EXPECT_EQ(properties.getDefaultPresetDirectory(), c.expected);
    }
}

TEST(SettingsFile, DefaultPresetPrefersTheTopLevelThenSortedOrder)
{
    ScopedTemporaryHome home;
    const auto folder = home.defaultPresetFolder();
    folder.getChildFile("B").createDirectory();
    folder.getChildFile("A").createDirectory();
    folder.getChildFile("B/default.quendel").replaceWithText("b");
    folder.getChildFile("A/default.quendel").replaceWithText("a");
    // A link cycle must not hang the search.
    ASSERT_TRUE(folder.createSymbolicLink(folder.getChildFile("A/Loop"), true));

    ZarnProperties properties(smallBank.setup({}));
    EXPECT_EQ(properties.getDefaultPresetFile(), folder.getChildFile("A/default.quendel").getFullPathName());

    folder.getChildFile("default.quendel").replaceWithText("top");
    EXPECT_EQ(properties.getDefaultPresetFile(), folder.getChildFile("default.quendel").getFullPathName());
}

// The search runs while the host waits for a new instance: it finds the defaults that preset
// folders hold (the bank's folders are two levels deep) and ends at its bounds however deep or wide
// the folder, or what its links lead to, is.
TEST(SettingsFile, DefaultPresetSearchEndsAtItsBounds)
{
    struct Case
    {
        const char* what;
        std::function<void(const juce::File& presets, const juce::File& outside)> build;
        const char* expected; // relative to the preset folder; empty: none found
    };
    const auto nested = [](juce::File folder, int levels)
    {
        for (int i = 0; i < levels; ++i)
            folder = folder.getChildFile("Level " + juce::String(i));
        folder.createDirectory();
        return folder;
    };
    const Case cases[] = {
        {"one level down",
         [](const juce::File& p, const juce::File&) { p.getChildFile("Leads/default.quendel").create(); },
         "Leads/default.quendel"},
        {"two levels down, after a folder with many subfolders",
         [](const juce::File& p, const juce::File&)
         {
             for (int i = 0; i < 40; ++i)
                 p.getChildFile("A/" + juce::String(i)).createDirectory();
             p.getChildFile("Basses/Mono/default.quendel").create();
         },
         "Basses/Mono/default.quendel"},
        {"behind a link to a folder outside",
         [](const juce::File& p, const juce::File& o)
         {
             o.getChildFile("Mine/default.quendel").create();
             ASSERT_TRUE(o.getChildFile("Mine").createSymbolicLink(p.getChildFile("Mine"), true));
         },
         "Mine/default.quendel"},
        {"beside links to the whole file system",
         [](const juce::File& p, const juce::File&)
         {
             ASSERT_TRUE(juce::File("/").createSymbolicLink(p.getChildFile("0 root"), true));
             ASSERT_TRUE(juce::File("/proc").createSymbolicLink(p.getChildFile("1 proc"), true));
             p.getChildFile("Pads/default.quendel").create();
         },
         "Pads/default.quendel"},
        {"deeper than the search goes",
         [&nested](const juce::File& p, const juce::File&)
         { nested(p, 8).getChildFile("default.quendel").create(); },
         ""},
        {"after more folders than the search reads",
         [](const juce::File& p, const juce::File&)
         {
             for (int i = 0; i < 400; ++i)
                 p.getChildFile("Bank " + juce::String(i)).createDirectory();
             p.getChildFile("Bank 399/default.quendel").create();
         },
         ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedTemporaryHome home;
        const auto presets = home.defaultPresetFolder();
        const auto outside = home.get().getChildFile("outside");
        presets.getChildFile("Bank/Unrelated.quendel").create();
        c.build(presets, outside);

        ZarnProperties properties(smallBank.setup({}));
        const auto found = properties.getDefaultPresetFile();
        EXPECT_EQ(found.isEmpty() ? juce::String() : juce::File(found).getRelativePathFrom(presets),
                  juce::String(c.expected));
    }
}

TEST(SettingsFile, ScaleIsClampedAndStoredAsDouble)
{
    ScopedTemporaryHome home;
    // Stored as the 32-bit value widened to double, in the framework's text for doubles.
    const std::pair<float, double> cases[] = {{10.0f, 6.0}, {0.05f, (double)0.1f}, {1.5f, 1.5}, {NAN, 1.0}};
    for (auto [scale, stored] : cases)
    {
        ZarnProperties properties(smallBank.setup({}));
        properties.setScale(scale);
        ZarnProperties reread(smallBank.setup({}));
        EXPECT_EQ(reread.getUserSettings()->getValue("scale"), juce::var(stored).toString()) << scale;
    }
}

TEST(SettingsFile, UniqueFilenames)
{
    ScopedTemporaryHome home;
    ZarnProperties properties(smallBank.setup({}));
    const auto folder = home.get().getChildFile("u");
    folder.createDirectory();
    const auto bass = folder.getChildFile("Bass.quendel");

    EXPECT_EQ(properties.getUniqueFilename(bass), bass) << "a free name is returned as it is";
    bass.create();
    folder.getChildFile("Bass_0000.quendel").create();
    EXPECT_EQ(properties.getUniqueFilename(bass), folder.getChildFile("Bass_0001.quendel"));

    for (int i = 0; i <= 999; ++i)
        folder.getChildFile("Bass_" + juce::String(i).paddedLeft('0', 4) + ".quendel").create();
    const auto last = properties.getUniqueFilename(bass);
    EXPECT_FALSE(last.exists());
    EXPECT_EQ(last.getParentDirectory(), folder);
}

TEST(SettingsFile, MidiSwitchesAndTheAudioThreadMirror)
{
    struct Case
    {
        const char* key;
        const char* value;
        bool programChangeDisabled, outputDisabled;
    };
    const Case cases[] = {
        {"midiprogramchangedisabled", "TRUE", true, false},
        {"MIDIProgramChangeDisabled", "true", true, false},
        {"midiprogramchangedisabled", "1", false, false},
        {"midioutputdisabled", "true", false, false},
        {"midioutputdisabled", "1", false, true},
        {"midioutputdisabled", "0", false, false},
    };
    for (const auto& c : cases)
    {
        ScopedTemporaryHome home;
        {
            ZarnProperties writer(smallBank.setup({}));
            writer.setProperty(c.key, c.value);
        }
        ZarnProperties properties(smallBank.setup({}));
        const auto name = juce::String(c.key) + "=" + c.value;
        EXPECT_EQ(properties.isMidiProgramChangeDisabled(), c.programChangeDisabled) << name;
        EXPECT_EQ(properties.isMidiOutputDisabled(), c.outputDisabled) << name;
    }

    // The mirror follows later changes of the key, as a lookup under the settings lock would.
    ScopedTemporaryHome home;
    ZarnProperties properties(smallBank.setup({}));
    properties.setProperty("midioutputdisabled", "1");
    EXPECT_TRUE(properties.isMidiOutputDisabled());
    properties.getUserSettings()->setValue("midioutputdisabled", false);
    properties.saveSettings();
    EXPECT_FALSE(properties.isMidiOutputDisabled());
}

// The menu switches through the settings object; another instance that merges the file in agrees
// in the stored key and in what its audio thread reads.
TEST(SettingsFile, TwoInstancesAgreeOnTheMidiSwitches)
{
    ScopedTemporaryHome home;
    ZarnProperties first(smallBank.setup({}));
    ZarnProperties second(smallBank.setup({}));
    first.setMidiOutputDisabled(true);
    first.setMidiProgramChangeDisabled(true);
    EXPECT_EQ(first.getProperty("midioutputdisabled", {}), "1");
    EXPECT_EQ(first.getProperty("midiprogramchangedisabled", {}), "true");

    second.setProperty("BrowserScale", "1.1");
    EXPECT_EQ(second.getProperty("midioutputdisabled", {}), "1");
    EXPECT_TRUE(second.isMidiOutputDisabled());
    EXPECT_TRUE(second.isMidiProgramChangeDisabled());

    second.setMidiOutputDisabled(false);
    first.setScale(1.2f);
    EXPECT_EQ(first.getProperty("midioutputdisabled", {}), "0");
    EXPECT_FALSE(first.isMidiOutputDisabled());
    EXPECT_TRUE(first.isMidiProgramChangeDisabled());
}

// A save that fails outright and one that the system cuts short (a file-size limit reached): the
// save reports failure, the file on disk stays as it was, the value stays in memory and the next
// save writes it.
TEST(SettingsFile, FailedOrShortWritesKeepTheValueAndTheFile)
{
    const std::pair<rlim_t, const char*> cases[] = {{0, "write fails"}, {16, "short write"}};
    for (auto [limit, name] : cases)
    {
        ScopedTemporaryHome home;
        ZarnProperties properties(smallBank.setup({}));
        properties.setProperty("tuningDirectory", "/t/");
        const auto before = home.settingsFile().loadFileAsString();
        ASSERT_TRUE(before.contains("/t/")) << name;

        {
            ScopedFileSizeLimit limited(limit);
            properties.getUserSettings()->setValue("BrowserScale", "1.7");
            EXPECT_FALSE(properties.saveSettings()) << name;
        }
        EXPECT_EQ(home.settingsFile().loadFileAsString(), before) << name;
        EXPECT_EQ(properties.getProperty("BrowserScale", "99"), "1.7") << name;

        properties.setProperty("keyboardvisible", "1");
        ZarnProperties reread(smallBank.setup({}));
        EXPECT_EQ(reread.getProperty("BrowserScale", "99"), "1.7") << name;
        EXPECT_EQ(reread.getProperty("tuningDirectory", {}), "/t/") << name;
        EXPECT_EQ(reread.getProperty("keyboardvisible", {}), "1") << name;
    }
}

// Existing settings files and other readers of the file keep working: the file holds exactly the
// bytes the framework's own save writes for the same values, an XML value as an element included.
TEST(SettingsFile, WrittenByteForByteAsTheFrameworkWritesIt)
{
    ScopedTemporaryHome home;
    ZarnProperties properties(smallBank.setup({}));
    properties.setProperty("tuningDirectory", "/t/\u00fc & <\"x\">/");
    properties.setProperty("midiLearn", "<learn cc=\"1\"/>");
    properties.setScale(1.5f);

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = true;
    const auto frameworkFile = home.get().getChildFile("framework.xml");
    {
        juce::PropertiesFile framework(frameworkFile, options);
        framework.addAllPropertiesFrom(*properties.getUserSettings());
        ASSERT_TRUE(framework.save());
    }
    juce::MemoryBlock ours, theirs;
    ASSERT_TRUE(home.settingsFile().loadFileAsData(ours));
    ASSERT_TRUE(frameworkFile.loadFileAsData(theirs));
    EXPECT_EQ(ours.toString(), theirs.toString());
    EXPECT_TRUE(ours == theirs);
}

// A folder name that is not UTF-8 (a Latin-1 "Voila") reaches the settings as the bytes of its
// path. The framework's format writes each character outside ASCII as a reference, and no XML
// reference may name the value such a byte reads as: the file is written all the same, with
// U+FFFD there, and reads back in the program's own reader.
TEST(SettingsFile, APathThatIsNotUtf8IsWrittenAsReplacementCharacters)
{
    ScopedTemporaryHome home;
    const auto path = juce::String::fromUTF8("/t/Voil\xe0 \xc0\x80/");
    {
        ZarnProperties properties(smallBank.setup({}));
        properties.setProperty("tuningDirectory", path);
        ASSERT_TRUE(properties.saveSettings());
    }
    ASSERT_NE(SafeXml::parseFile(home.settingsFile()), nullptr) << home.settingsFile().loadFileAsString();
    const juce::String r = juce::String::charToString(0xfffd);
    ZarnProperties reread(smallBank.setup({}));
    EXPECT_EQ(reread.getProperty("tuningDirectory", {}), "/t/Voil" + r + " " + r + r + "/");
}

TEST(SettingsFile, TwoInstancesKeepEachOthersKeys)
{
    ScopedTemporaryHome home;
    {
        ZarnProperties first(smallBank.setup({}));
        ZarnProperties second(smallBank.setup({}));
        first.setProperty("BrowserScale", "1.5");
        second.setProperty("tuningDirectory", "/t/");
        // A direct write by the editor, saved later, must not take back the first instance's key.
        second.getUserSettings()->setValue("keyboardvisible", true);
        first.setScale(2.0f);
    }
    ZarnProperties reread(smallBank.setup({}));
    EXPECT_EQ(reread.getProperty("BrowserScale", "99"), "1.5");
    EXPECT_EQ(reread.getProperty("tuningDirectory", {}), "/t/");
    EXPECT_TRUE(reread.getUserSettings()->getBoolValue("keyboardvisible"));
    EXPECT_EQ(reread.getUserSettings()->getDoubleValue("scale"), 2.0);
    EXPECT_EQ(reread.getProperty("absent", "fallback"), "fallback");
}

// A setting that the editor stores directly and nobody saves explicitly (the COLOR button's theme)
// reaches the file by itself after the save delay, while the instance lives on: a host that
// crashes later keeps it. It is merged with what another instance saved meanwhile, so it went
// through the instance's own merging, verified save and not the framework's. The instance may
// have been built on the message thread or, as the Linux VST3 wrapper builds it, on another; and
// further changes arriving every half second must not keep putting the save off.
TEST(SettingsFile, DirectChangesReachTheFileAfterTheSaveDelay)
{
    struct Case
    {
        bool builtElsewhere;
        bool keepChanging;
        const char* name;
    };
    const Case cases[] = {{false, false, "built on the message thread"},
                          {true, false, "built on another thread"},
                          {false, true, "more changes keep coming"}};
    for (const auto& c : cases)
    {
        ScopedTemporaryHome home;
        std::unique_ptr<ZarnProperties> properties;
        if (c.builtElsewhere)
            std::thread([&properties] { properties = std::make_unique<ZarnProperties>(smallBank.setup({})); })
                .join();
        else
            properties = std::make_unique<ZarnProperties>(smallBank.setup({}));
        {
            ZarnProperties other(smallBank.setup({}));
            other.setProperty("tuningDirectory", "/t/");
        }

        properties->getUserSettings()->setValue(backgroundColourTypeProperty, 2);
        const auto onDisk = [&home]
        {
            juce::PropertiesFile::Options options;
            options.storageFormat = juce::PropertiesFile::storeAsXML;
            options.ignoreCaseOfKeyNames = true;
            return std::make_unique<juce::PropertiesFile>(home.settingsFile(), options);
        };
        // Messages and timers run until the change is on disk, within a bound far beyond the delay.
        for (int i = 0; i < 300 && !onDisk()->containsKey(backgroundColourTypeProperty); ++i)
        {
            if (c.keepChanging && i % 5 == 0)
                properties->getUserSettings()->setValue("BrowserScale", 1.0 + i / 100.0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        }

        const auto file = onDisk();
        EXPECT_EQ(file->getValue(backgroundColourTypeProperty), "2") << c.name;
        EXPECT_EQ(file->getValue("tuningDirectory"), "/t/") << c.name;
        EXPECT_FALSE(properties->getUserSettings()->needsToBeSaved()) << c.name;
    }
}

TEST(SettingsFile, AddPresetSubFolderIgnoresTheName)
{
    ScopedTemporaryHome home;
    ZarnProperties properties(smallBank.setup({}));
    EXPECT_EQ(properties.addPresetSubFolder("/a/", "whatever"), "/a/presets/");
}

// JUCE reads the settings file with its own parser, which a file nested some ten thousand levels
// deep crashes: such a file is set aside before the framework reads it, at the start and when a
// save merges what other instances wrote in the meantime.
TEST(SettingsFile, FileTheParserCannotSurviveIsSetAside)
{
    juce::String deep;
    for (int i = 0; i < 30000; ++i)
        deep << "<a>";
    const auto hostile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + deep + "</PROPERTIES>";

    ScopedTemporaryHome home;
    home.settingsFile().create();
    ASSERT_TRUE(home.settingsFile().replaceWithText(hostile));
    {
        ZarnProperties properties(smallBank.setup({}));
        EXPECT_TRUE(home.settingsFile().getSiblingFile("ZARN-Quendel-7.xml.unreadable").existsAsFile());

        // Written while the instance runs, as another process could.
        ASSERT_TRUE(home.settingsFile().replaceWithText(hostile));
        properties.getUserSettings()->setValue("key", "value");
        EXPECT_TRUE(properties.saveSettings());
    }
    const auto written = juce::parseXML(home.settingsFile());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getTagName(), "PROPERTIES");
    ZarnProperties again(smallBank.setup({}));
    EXPECT_EQ(again.getUserSettings()->getValue("key"), "value");
}

// A FIFO (or a device) where the settings file belongs would hold the framework's own open, and so
// the plug-in's construction, until something writes to it: it is set aside and the settings start
// afresh. A watcher opens the FIFO for writing if a reader is still stuck in open() after a while,
// so a fault fails the test instead of hanging it.
TEST(SettingsFile, FifoInItsPlaceIsSetAsideUnopened)
{
    ScopedTemporaryHome home;
    const auto settings = home.settingsFile();
    settings.getParentDirectory().createDirectory();
    ASSERT_EQ(::mkfifo(settings.getFullPathName().toRawUTF8(), 0644), 0);

    std::atomic<bool> done{false}, released{false};
    std::thread watcher(
        [&]
        {
            // A look that does not block (opening without waiting, then checking what was opened)
            // is fine; only an open still waiting after a while is released.
            for (int i = 0; i < 300 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto asideFile = settings.getSiblingFile("ZARN-Quendel-7.xml.unreadable");
            while (!done)
            {
                // Where the FIFO is now: a writer's open succeeds only while a reader has it open.
                for (const auto& file : {settings, asideFile})
                {
                    struct stat found
                    {
                    };
                    if (::lstat(file.getFullPathName().toRawUTF8(), &found) != 0 || !S_ISFIFO(found.st_mode))
                        continue;
                    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                    {
                        released = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    {
        ZarnProperties properties(smallBank.setup({}));
        properties.getUserSettings()->setValue("key", "value");
        EXPECT_TRUE(properties.saveSettings());
    }
    done = true;
    watcher.join();

    EXPECT_FALSE(released.load()) << "the plug-in waited on the FIFO in the settings file's place";
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(settings.getSiblingFile("ZARN-Quendel-7.xml.unreadable").getFullPathName().toRawUTF8(),
                      &info),
              0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(settings.existsAsFile());
    ZarnProperties again(smallBank.setup({}));
    EXPECT_EQ(again.getUserSettings()->getValue("key"), "value");
}

// A settings file of 30,000 entries made every instance's start take seconds (the framework
// searches its list of keys for each entry it reads). Such a file is set aside before the framework
// reads it, and the keys the program knows are carried over into the new file; a file of a few
// entries is read as it is, whatever its keys.
TEST(SettingsFile, FileOfVeryManyEntriesKeepsOnlyTheKnownKeys)
{
    const auto file = [](int unknownEntries)
    {
        juce::XmlElement root("PROPERTIES");
        const auto add = [&root](const juce::String& key, const juce::String& value)
        {
            auto* e = root.createNewChildElement("VALUE");
            e->setAttribute("name", key);
            e->setAttribute("val", value);
        };
        add("scale", "2.0");
        add(tuningDirectoryProperty, "/tunings");
        for (int i = 0; i < unknownEntries; ++i)
            add("s" + juce::String(i), {});
        add(keyboardVisibleProperty, "1");
        return root.toString(juce::XmlElement::TextFormat().singleLine());
    };

    struct Case
    {
        int unknownEntries;
        bool setAside;
    };
    for (const auto c : {Case{3, false}, Case{30000, true}})
    {
        SCOPED_TRACE(c.unknownEntries);
        ScopedTemporaryHome home;
        home.settingsFile().create();
        const auto text = file(c.unknownEntries);
        ASSERT_LT(text.getNumBytesAsUTF8(), (size_t)SafeXml::maxDocumentSize);
        ASSERT_TRUE(home.settingsFile().replaceWithText(text));
        const auto aside = home.settingsFile().getSiblingFile("ZARN-Quendel-7.xml.unreadable");
        {
            ZarnProperties properties(smallBank.setup({}));
            EXPECT_EQ(aside.existsAsFile(), c.setAside);
            auto& settings = *properties.getUserSettings();
            EXPECT_EQ(settings.getValue("scale"), "2.0");
            EXPECT_EQ(settings.getValue(tuningDirectoryProperty), "/tunings");
            EXPECT_TRUE(settings.getBoolValue(keyboardVisibleProperty, false));
            EXPECT_EQ(settings.containsKey("s1"), !c.setAside);
            EXPECT_LE(settings.getAllProperties().size(), 16 + (c.setAside ? 0 : c.unknownEntries));
        }
        // What the next start reads.
        ZarnProperties again(smallBank.setup({}));
        EXPECT_EQ(again.getUserSettings()->getValue(tuningDirectoryProperty), "/tunings");
        EXPECT_EQ(again.getUserSettings()->containsKey("s1"), !c.setAside);
    }
}

// Other programs' entries that the reader takes, but that the framework's format would write back
// past the reader's bounds: long texts of letters it makes references of, or so many entries that
// this instance's keys take them past the most a settings file may hold. The next start must not
// set the file aside: the program's own entries are written, and they read back.
TEST(SettingsFile, OtherEntriesThatWouldNotReadBackAreLeftOut)
{
    const auto file = [](int otherEntries, const juce::String& otherValue)
    {
        // As another program writes them: texts in UTF-8, no references.
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        text += "<VALUE name=\"tuningDirectory\" val=\"/tunings\"/>\n";
        for (int i = 0; i < otherEntries; ++i)
            text +=
                "<VALUE name=\"other" + std::to_string(i) + "\" val=\"" + otherValue.toStdString() + "\"/>\n";
        return text + "</PROPERTIES>\n";
    };
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"two texts of 40,000 Cyrillic letters",
         file(2, juce::String::repeatedString(juce::String::fromUTF8("\xd0\x96"), 40000))},
        {"as many entries as a settings file may hold", file(255, "x")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedTemporaryHome home;
        home.settingsFile().create();
        ASSERT_TRUE(home.settingsFile().replaceWithData(c.text.data(), c.text.size()));
        ASSERT_NE(SafeXml::parseFile(home.settingsFile()), nullptr);
        {
            ZarnProperties properties(smallBank.setup({}));
            properties.setProperty(browserScaleProperty, "1.5");
            properties.setProperty(keyboardVisibleProperty, "1");
        }
        const auto aside = home.settingsFile().getSiblingFile("ZARN-Quendel-7.xml.unreadable");
        EXPECT_NE(SafeXml::parseFile(home.settingsFile()), nullptr) << "the settings file reads back";
        ZarnProperties again(smallBank.setup({}));
        EXPECT_FALSE(aside.existsAsFile()) << "the next start does not set the file aside";
        EXPECT_EQ(again.getProperty(tuningDirectoryProperty, {}), "/tunings");
        EXPECT_EQ(again.getProperty(browserScaleProperty, {}), "1.5");
        EXPECT_EQ(again.getProperty(keyboardVisibleProperty, {}), "1");
    }
}
