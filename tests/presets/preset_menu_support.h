#pragma once

// Fixtures shared by the preset menu, dialog and tuning-file tests: a processor whose preset folder
// is a fresh temporary folder, small file helpers and a readable dump of a built PopupMenu.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/ParamHelper.h"
#include "engine/AutoVoiceController.h"
#include "engine/SequencerStepController.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceController.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include <memory>
#include <ostream>
#include <string>

namespace presettest
{
// A folder that is deleted with the object.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        folder = juce::File::createTempFile("quendel-presets");
        folder.createDirectory();
    }
    ~TemporaryFolder() { folder.deleteRecursively(false); }
    const juce::File& get() const { return folder; }
    juce::File operator/(const juce::String& relative) const { return folder.getChildFile(relative); }

private:
    juce::File folder;
};

// Creates a file (and its folders) holding `text` as it is (line feeds stay line feeds).
inline juce::File touch(const juce::File& file, const juce::String& text = "x")
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(file.replaceWithText(text, false, false, nullptr)) << file.getFullPathName();
    return file;
}

// One line per entry: "id text", "[x]" for a tick, "(off)" for a disabled entry, "----" for a
// separator; submenus as "> text" with their entries indented below.
inline std::string describe(const juce::PopupMenu& menu, int depth = 0)
{
    std::string out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        out += std::string((size_t)depth * 2, ' ');
        if (item.isSeparator)
            out += "----";
        else if (item.subMenu != nullptr)
            out += "> " + item.text.toStdString();
        else
            out += std::to_string(item.itemID) + " " + item.text.toStdString();
        if (item.isTicked)
            out += " [x]";
        if (!item.isEnabled && !item.isSeparator)
            out += " (off)";
        out += "\n";
        if (item.subMenu != nullptr)
            out += describe(*item.subMenu, depth + 1);
    }
    return out;
}

// The entries of a menu from the first one whose text is `text` (or "" when there is none).
inline std::string describeFrom(const juce::PopupMenu& menu, const std::string& marker)
{
    const auto all = describe(menu);
    const auto at = all.find(marker);
    return at == std::string::npos ? std::string() : all.substr(at);
}

// The processor as the plug-in creates it, with its preset folder pointed at a fresh folder.
class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = std::make_unique<ZarnCore>();
        core->getProperties().setProperty("specialPresetsDirectory", presets.get().getFullPathName());
        ASSERT_EQ(core->getDefaultPresetDirectory(), presets.get().getFullPathName() + "/");
    }
    void TearDown() override { core.reset(); }

    ZarnProperties& properties() { return core->getProperties(); }
    ParamHelper& helper() { return *core->getSynthEngine().paramHelper; }
    SequencerStepController& steps()
    {
        return core->getSynthEngine().voiceController->autoController->getStepController();
    }
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* p = core->getParams().getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }

    // The settings file as it is on disk.
    juce::String storedSetting(const juce::String& key)
    {
        auto xml = juce::parseXML(properties().getUserSettings()->getFile());
        if (xml == nullptr)
            return "<no settings file>";
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute("name").equalsIgnoreCase(key))
                return value->getStringAttribute("val");
        return "<missing>";
    }

    TemporaryFolder presets;
    std::unique_ptr<ZarnCore> core;
};

// The program as Save Preset... finds it (PresetBrowser::saveOfferFor): its name, its file and
// where each came from.
struct ProgramAsSaved
{
    juce::String name, path;
    bool nameFromFile = false, pathFromDocument = false;

    static ProgramAsSaved of(ZarnCore& core)
    {
        const auto& params = core.getParams();
        return {core.getProgramNameInternal(), core.getProgramFullPath(), params.isProgramNameFromFile(),
                params.isProgramPathFromDocument()};
    }
    bool operator==(const ProgramAsSaved& other) const
    {
        return name == other.name && path == other.path && nameFromFile == other.nameFromFile &&
               pathFromDocument == other.pathFromDocument;
    }
    friend void PrintTo(const ProgramAsSaved& program, std::ostream* out)
    {
        *out << "\"" << program.name << "\" at \"" << program.path << "\""
             << (program.nameFromFile ? ", named from the file" : "")
             << (program.pathFromDocument ? ", the path from a document" : "");
    }
};

// Bytes of a preset file as the program writes them: an XML declaration first, every line ended
// by CR LF, no bare line feed.
inline void expectPresetFileLayout(const juce::File& file)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes)) << file.getFullPathName();
    const auto text = bytes.toString();
    EXPECT_TRUE(text.startsWith("<?xml")) << text.substring(0, 40);
    EXPECT_TRUE(text.contains("\r\n"));
    const auto* data = static_cast<const char*>(bytes.getData());
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == '\n')
        {
            ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }
}
} // namespace presettest
