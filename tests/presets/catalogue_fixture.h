#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// A preset folder of its own for each test, deleted afterwards, with helpers that write small
// preset documents into it.
class PresetFolderFixture : public ::testing::Test
{
protected:
    juce::TemporaryFile folderHolder{"", juce::TemporaryFile::useHiddenFile};
    juce::File root = folderHolder.getFile();

    void SetUp() override { ASSERT_TRUE(root.createDirectory()); }
    void TearDown() override { root.deleteRecursively(false); }

    // Writes a preset document at `relativePath` (folders created) with the given root attributes
    // ("name=value" pairs); returns the file.
    juce::File writePreset(const juce::String& relativePath, const juce::StringPairArray& attributes = {})
    {
        juce::XmlElement document("zarn");
        for (const auto& key : attributes.getAllKeys())
            document.setAttribute(key, attributes[key]);
        document.createNewChildElement("programs")
            ->createNewChildElement("program")
            ->setAttribute("programname", "x");
        return writeText(relativePath, document.toString());
    }

    juce::File writeText(const juce::String& relativePath, const juce::String& text)
    {
        const auto file = root.getChildFile(relativePath);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(text, false, false, nullptr));
        return file;
    }

    juce::String rootPath() const { return root.getFullPathName() + juce::File::getSeparatorString(); }
};

inline juce::StringPairArray attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::StringPairArray result(false);
    for (const auto& [key, value] : pairs)
        result.set(key, value);
    return result;
}
