// A preset's long texts (author, sound bank, tags, description) through loads, host states and
// every save of the program: kept whole, and cut only where the whole document would pass the
// reader's bounds, after the user agreed.

#include "browser_fixture.h"
#include "preset_menu_support.h"

#include "editor/ZarnComponent.h"
#include "editor/ZarnScalableComponent.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetChooser.h"
#include "presets/ZarnDialogComponent.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

#include <functional>
#include <string>
#include <vector>

// The helpers, fixtures and tests share a namespace of their own: the area's test files may be
// compiled as one unit.
namespace savetexts
{
// A text of `length` characters with letters outside ASCII, XML's own characters and line ends.
juce::String longText(int length)
{
    return juce::String::repeatedString(juce::String::fromUTF8("D\xc3\xbc"
                                                               "nn & <Wei\xc3\x9f> \"q\" 'a'\n"),
                                        length)
        .substring(0, length);
}

// Tags of at least `length` characters: distinct words (ignoring case), joined by single blanks,
// which the writer stores as they are.
juce::String longTags(int length)
{
    juce::StringArray words;
    while (words.joinIntoString(" ").length() < length)
        words.add(juce::String::fromUTF8("t\xc3\xa4g") + juce::String(words.size()).paddedLeft('0', 4));
    return words.joinIntoString(" ");
}

// A preset document as another tool may write it: the given root attributes with only '&', '<' and
// '"' escaped (tabs and line ends as they are), and a program.
std::string documentFromAnotherTool(const std::vector<std::pair<juce::String, juce::String>>& rootAttributes)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn version=\"3.0\"";
    for (const auto& [name, value] : rootAttributes)
    {
        out += std::string(" ") + name.toRawUTF8() + "=\"";
        for (const auto* c = value.toRawUTF8(); *c != 0; ++c)
            out += *c == '&' ? "&amp;" : *c == '<' ? "&lt;" : *c == '"' ? "&quot;" : std::string(1, *c);
        out += "\"";
    }
    out += "><programs><program programname=\"Other\" volume=\"0.25\"/></programs></zarn>\n";
    return out;
}

juce::File writeBytes(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(file.replaceWithData(bytes.data(), bytes.size())) << file.getFullPathName();
    return file;
}

std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// Empty when the texts are equal, else their lengths and where they first differ (texts of
// thousands of characters are no use in a failure message).
std::string mismatch(const juce::String& actual, const juce::String& expected)
{
    if (actual == expected)
        return {};
    int at = 0;
    while (at < actual.length() && at < expected.length() && actual[at] == expected[at])
        ++at;
    return std::to_string(actual.length()) + " characters where " + std::to_string(expected.length()) +
           " were expected, first difference at " + std::to_string(at);
}

// Whole, a text of tabs takes the document past the reader's bound on references: the writer makes
// a reference of each tab in an attribute's value.
const auto tooManyTabs = juce::String::repeatedString("\t", SafeXml::maxEntities + 5000);

const juce::String savePreset{"Save Preset..."};
const juce::String saveIcon{"the save icon"};
const juce::String setAsDefault{"Set as Default Preset"};

// The processor with the editor a host opens: its panel carries the preset menu, the save icon and
// the questions before a text is cut.
class SaveTexts : public presettest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        editor.reset(dynamic_cast<ZarnComponent*>(core->createEditor()));
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override
    {
        editor.reset();
        ProcessorFixture::TearDown();
    }

    ZarnScalableComponent& panel() { return *editor->panel; }
    PresetChooser& chooser() { return panel().presetComponent.chooser; }

    // The file that a save through `entry` over the loaded preset's own file writes.
    juce::File ownFileFor(const juce::String& entry)
    {
        return entry == setAsDefault ? presets / "default.quendel" : presets / "Bass/Long.quendel";
    }

    // Saves the program into `file` as the entry does: the menu's save dialog and the panel's save
    // icon hand the chosen file to their dialog holders, the menu's default entry writes its file.
    void saveThrough(const juce::String& entry, const juce::File& file)
    {
        if (entry == savePreset)
            chooser().presetDialogs.saveChosenFile(*core, file);
        else if (entry == saveIcon)
            panel().presetDialogs.saveChosenFile(*core, file);
        else
            PresetChooser::optionsMenuStaticCallback(PresetChooser::setDefaultPresetId, &chooser());
    }

    ProgramFileSave& saverOf(const juce::String& entry)
    {
        return entry == saveIcon ? panel().presetDialogs.programSave : chooser().presetDialogs.programSave;
    }

    // The question on the panel, or nullptr when none is showing.
    ZarnDialogComponent* questionOf(const juce::String& entry)
    {
        auto* question = saverOf(entry).question.get();
        return question != nullptr && question->getParentComponent() == &panel() && question->isVisible()
                   ? question
                   : nullptr;
    }

    static void answer(ZarnDialogComponent& question, const char* text)
    {
        for (auto* button : question.buttons)
            if (button->caption == text || button->getButtonText() == text)
            {
                click(*button);
                pumpMessages();
                return;
            }
        ADD_FAILURE() << "no answer " << text;
    }

    std::unique_ptr<ZarnComponent> editor;
};

TEST_F(SaveTexts, ASaveOverItsOwnFileKeepsTextsLongerThanTheFieldsWhole)
{
    struct Field
    {
        const juce::String& attribute;
        juce::String text;
    };
    const Field fields[] = {{DescriptionXmlName, longText(5000)},
                            {AuthorXmlName, longText(4500)},
                            {SoundbankXmlName, longText(4097)},
                            {TagsXmlName, longTags(5000)}};
    for (const auto* entry : {&savePreset, &saveIcon, &setAsDefault})
        for (const auto& field : fields)
        {
            SCOPED_TRACE(*entry + ", " + field.attribute + " of " + juce::String(field.text.length()));
            ASSERT_GT(field.text.length(), SafeXml::maxTextLength);
            const auto file =
                writeBytes(ownFileFor(*entry), documentFromAnotherTool({{field.attribute, field.text}}));
            ASSERT_TRUE(core->loadPresetByFile(file, true, false));

            saveThrough(*entry, file);

            EXPECT_EQ(questionOf(*entry), nullptr) << "nothing to ask";
            EXPECT_TRUE(chooser().notice.isEmpty()) << chooser().notice;
            const auto saved = SafeXml::parseFile(file);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(mismatch(saved->getStringAttribute(field.attribute), field.text), "");
            EXPECT_EQ(saved->getChildByName("programs")->getChildElement(0)->getStringAttribute("volume"),
                      "0.25")
                << "the sound is the loaded one";
        }
}

// Whole, the description would take the file past the reader's bounds: the save asks first, and
// only SAVE writes it, cut.
TEST_F(SaveTexts, ATextThatCannotBeSavedWholeIsCutOnlyWhenTheUserAgrees)
{
    const auto longAuthor = longText(5000);
    for (const auto* entry : {&savePreset, &saveIcon, &setAsDefault})
        for (const auto* reply : {ProgramFileSave::cancelAnswer, ProgramFileSave::saveAnswer})
        {
            SCOPED_TRACE(*entry + ", " + reply);
            const auto file =
                writeBytes(ownFileFor(*entry),
                           documentFromAnotherTool({{"description", tooManyTabs}, {"author", longAuthor}}));
            ASSERT_TRUE(SafeXml::isReadableFile(file)) << "the other tool's file reads";
            ASSERT_TRUE(core->loadPresetByFile(file, true, false));
            const auto name = core->getProgramNameInternal();
            const auto before = bytesOf(file);

            saveThrough(*entry, file);

            auto* question = questionOf(*entry);
            ASSERT_NE(question, nullptr) << "asked before the description is cut";
            EXPECT_TRUE(question->message.contains("description") && question->message.contains("4,096"))
                << question->message;
            EXPECT_FALSE(question->message.contains("author")) << "the author is saved whole";
            EXPECT_EQ(bytesOf(file), before) << "nothing is written before the answer";

            answer(*question, reply);

            EXPECT_EQ(questionOf(*entry), nullptr) << "the question is gone";
            EXPECT_TRUE(chooser().notice.isEmpty()) << chooser().notice;
            EXPECT_EQ(core->getProgramNameInternal(), name);
            if (juce::String(reply) == ProgramFileSave::cancelAnswer)
            {
                EXPECT_EQ(bytesOf(file), before) << "the file is left as it was";
                continue;
            }
            const auto saved = SafeXml::parseFile(file);
            ASSERT_NE(saved, nullptr) << "the cut file reads back";
            EXPECT_EQ(mismatch(saved->getStringAttribute(DescriptionXmlName),
                               tooManyTabs.substring(0, SafeXml::maxTextLength)),
                      "");
            EXPECT_EQ(mismatch(saved->getStringAttribute(AuthorXmlName), longAuthor), "");
        }
}

// The question before a text is cut leaves the program as it was while it shows and after CANCEL:
// a loaded preset whose name is not UTF-8 is still offered by its bytes, under the plain title. SAVE
// names the program after the file written by Save Preset... and the save icon, and leaves it as it
// was when Set as Default Preset writes.
TEST_F(SaveTexts, TheQuestionLeavesTheProgramAsItWasUntilTheFileIsWritten)
{
    const auto bytesFolder = presets.get().getFullPathName() + "/Bytes";
    const juce::File loaded(bytesFolder + juce::String(juce::CharPointer_UTF8("/lone\xe0.quendel")));
    for (const auto* entry : {&savePreset, &saveIcon, &setAsDefault})
        for (const auto* reply : {ProgramFileSave::cancelAnswer, ProgramFileSave::saveAnswer})
        {
            SCOPED_TRACE(*entry + ", " + reply);
            writeBytes(loaded, documentFromAnotherTool({{"description", tooManyTabs}}));
            ASSERT_TRUE(core->loadPresetByFile(loaded, true, false));
            const auto before = presettest::ProgramAsSaved::of(*core);
            ASSERT_TRUE(before.nameFromFile);
            const auto target = *entry == setAsDefault ? presets / "default.quendel"
                                                       : juce::File(bytesFolder + "/Other.quendel");
            const auto expectLoadedOffered = [&](const char* when)
            {
                SCOPED_TRACE(when);
                EXPECT_EQ(presettest::ProgramAsSaved::of(*core), before);
                const auto offer = PresetBrowser::saveOfferFor(*core);
                EXPECT_EQ(offer.file.getFullPathName().toStdString(), loaded.getFullPathName().toStdString());
                EXPECT_EQ(offer.title, "Save preset.");
            };

            saveThrough(*entry, target);
            auto* question = questionOf(*entry);
            ASSERT_NE(question, nullptr);
            expectLoadedOffered("while the question shows");

            answer(*question, reply);
            if (juce::String(reply) == ProgramFileSave::cancelAnswer || *entry == setAsDefault)
            {
                expectLoadedOffered("answered");
                EXPECT_EQ(target.existsAsFile(), juce::String(reply) == ProgramFileSave::saveAnswer);
            }
            else
            {
                const auto saved = SafeXml::parseFile(target);
                ASSERT_NE(saved, nullptr);
                EXPECT_EQ(
                    saved->getChildByName("programs")->getChildElement(0)->getStringAttribute("programname"),
                    "Other")
                    << "the file carries the new name";
                EXPECT_EQ(presettest::ProgramAsSaved::of(*core),
                          (presettest::ProgramAsSaved{"Other", target.getFullPathName(), true, false}));
                EXPECT_EQ(PresetBrowser::saveOfferFor(*core).file.getFullPathName(),
                          target.getFullPathName());
            }
            target.deleteFile();
        }
}

// The program changes while the question is open: the answer does not cut the new program's texts
// unasked.
TEST_F(SaveTexts, AnAnswerCutsOnlyTheTextsItWasAskedAbout)
{
    const auto file =
        writeBytes(presets / "Tabs.quendel", documentFromAnotherTool({{"description", tooManyTabs}}));
    const auto other =
        writeBytes(presets / "Other.quendel", documentFromAnotherTool({{"author", tooManyTabs}}));
    ASSERT_TRUE(core->loadPresetByFile(file, true, false));
    const auto before = bytesOf(file);

    saveThrough(savePreset, file);
    auto* first = questionOf(savePreset);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->message.contains("description")) << first->message;

    // A program change meanwhile.
    ASSERT_TRUE(core->loadPresetByFile(other, true, false));
    answer(*first, ProgramFileSave::saveAnswer);
    EXPECT_EQ(bytesOf(file), before) << "not written with the author cut";

    auto* second = questionOf(savePreset);
    ASSERT_NE(second, nullptr) << "asked again, about the author";
    EXPECT_TRUE(second->message.contains("author") && !second->message.contains("description"))
        << second->message;
    answer(*second, ProgramFileSave::saveAnswer);
    const auto saved = SafeXml::parseFile(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(
        mismatch(saved->getStringAttribute(AuthorXmlName), tooManyTabs.substring(0, SafeXml::maxTextLength)),
        "");
    EXPECT_FALSE(saved->hasAttribute(DescriptionXmlName));
}

// With no editor to ask over, nothing is cut: the save is not made, and the preset field says so.
TEST_F(SaveTexts, WithNoPanelToAskOverATextIsNotCut)
{
    const auto file =
        writeBytes(presets / "default.quendel", documentFromAnotherTool({{"description", tooManyTabs}}));
    ASSERT_TRUE(core->loadPresetByFile(file, true, false));
    const auto before = bytesOf(file);

    PresetChooser alone;
    alone.core = core.get();
    PresetChooser::optionsMenuStaticCallback(PresetChooser::setDefaultPresetId, &alone);
    EXPECT_EQ(alone.notice, PresetChooser::defaultNotSavedNotice);
    EXPECT_EQ(bytesOf(file), before);

    alone.presetDialogs.saveChosenFile(*core, file);
    EXPECT_EQ(alone.notice, PresetChooser::presetNotSavedNotice);
    EXPECT_EQ(bytesOf(file), before);
    alone.core = nullptr;
}

// A host's state carries the texts whole where it can, so that a restored session saves its preset
// as loaded, and always reads back.
TEST_F(SaveTexts, AHostsStateKeepsTheTextsWholeWhereItCanAndAlwaysReadsBack)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, juce::String>> texts;
        juce::String restoredDescription;
    };
    const auto description = longText(5000);
    const Case cases[] = {
        {"texts of 5,000 characters",
         {{"description", description}, {"author", longText(4500)}, {"tags", longTags(5000)}},
         description},
        {"a description whole past the reader's bounds",
         {{"description", tooManyTabs}},
         tooManyTabs.substring(0, SafeXml::maxTextLength)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto file = writeBytes(presets / "Long.quendel", documentFromAnotherTool(c.texts));
        ASSERT_TRUE(core->loadPresetByFile(file, true, false));
        juce::MemoryBlock state;
        core->getStateInformation(state);
        ASSERT_NE(SafeXml::fromBinary(state.getData(), (int)state.getSize()), nullptr)
            << "the state reads back";

        ZarnCore restored;
        restored.setStateInformation(state.getData(), (int)state.getSize());
        const auto copy = presets / "Restored.quendel";
        PresetBrowser dialogs;
        dialogs.saveChosenFile(restored, copy);
        const auto saved = SafeXml::parseFile(copy);
        ASSERT_NE(saved, nullptr) << "saved without a question";
        EXPECT_EQ(mismatch(saved->getStringAttribute(DescriptionXmlName), c.restoredDescription), "");
        for (const auto& [attribute, text] : c.texts)
        {
            if (attribute != DescriptionXmlName)
            {
                EXPECT_EQ(mismatch(saved->getStringAttribute(attribute), text), "") << attribute;
            }
        }
    }
}

// No long text outlives the sound it came with, whatever brings the next sound.
TEST_F(SaveTexts, NoLongTextOutlivesItsSound)
{
    const auto plain = writeBytes(presets / "Plain.quendel", documentFromAnotherTool({}));
    juce::MemoryBlock plainState;
    {
        ZarnCore fresh;
        ASSERT_TRUE(fresh.loadPresetByFile(plain, true, false));
        fresh.getStateInformation(plainState);
    }
    struct Case
    {
        const char* what;
        std::function<void()> next;
    };
    const Case cases[] = {
        {"a preset load", [&] { ASSERT_TRUE(core->loadPresetByFile(plain, true, false)); }},
        {"a load from the browser or the arrows", [&] { core->loadPreset(plain.getFullPathName()); }},
        {"a sequencer-only load", [&] { ASSERT_TRUE(core->loadPresetByFile(plain, true, true)); }},
        {"a host's state",
         [&] { core->setStateInformation(plainState.getData(), (int)plainState.getSize()); }},
    };
    const auto longFile =
        writeBytes(presets / "Long.quendel", documentFromAnotherTool({{"description", longText(5000)},
                                                                      {"author", longText(5000)},
                                                                      {"soundbank", longText(5000)},
                                                                      {"tags", longTags(5000)}}));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(core->loadPresetByFile(longFile, true, false));
        c.next();
        const auto copy = presets / "Next.quendel";
        saveThrough(saveIcon, copy);
        const auto saved = SafeXml::parseFile(copy);
        ASSERT_NE(saved, nullptr);
        for (const auto& attribute : {AuthorXmlName, DescriptionXmlName, SoundbankXmlName, TagsXmlName})
            EXPECT_FALSE(saved->hasAttribute(attribute)) << attribute;
    }
}

// The browser's edit of the loaded preset's tags reloads it: its long description stays whole for
// the next save of the program.
class SaveTextsAfterBrowserEdit : public presettest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        panel.setSize(1192, 722);
        panel.addToDesktop(0);
        panel.setVisible(true);
    }
    void TearDown() override
    {
        browser.reset();
        panel.removeFromDesktop();
        ProcessorFixture::TearDown();
    }

    juce::Component panel;
    std::unique_ptr<ZarnPresetBrowserComponent> browser;
};

TEST_F(SaveTextsAfterBrowserEdit, KeepsTheLoadedPresetsLongDescriptionWhole)
{
    const auto description = longText(5000);
    const auto file = writeBytes(presets / "Bass/Acid.quendel",
                                 documentFromAnotherTool({{"description", description}, {"tags", "Dark"}}));
    browser = std::make_unique<ZarnPresetBrowserComponent>(panel, *core, properties(),
                                                           core->getDefaultPresetDirectory());
    browser->setBounds(panel.getLocalBounds());
    browser->openInPanel();
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (browser->listBox->isScanPending() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages(5);
    ASSERT_FALSE(browser->listBox->isScanPending());
    browser->timerCallback();
    pumpMessages();
    browser->listBox->selectRowOfPath(file.getFullPathName());
    pumpMessages();
    ASSERT_EQ(browser->listBox->getSelectedRecord().path, file.getFullPathName());
    ASSERT_TRUE(browser->presetInfo->descriptionIsCut()) << "the field shows the beginning";

    browser->presetInfo->tagsEditor.setText("Warm", true);
    pumpMessages();
    click(*browser->saveEditsButton);
    pumpMessages();
    ASSERT_EQ(core->getProgramFullPath(), file.getFullPathName()) << "the edited preset is the program";

    PresetBrowser dialogs;
    dialogs.saveChosenFile(*core, file);
    const auto saved = SafeXml::parseFile(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(mismatch(saved->getStringAttribute(DescriptionXmlName), description), "");
    EXPECT_EQ(saved->getStringAttribute(TagsXmlName), "Warm");
}
} // namespace savetexts
