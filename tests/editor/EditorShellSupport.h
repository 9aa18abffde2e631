#pragma once

#include "editor/ZarnComponent.h"
#include "editor/ZarnScalableComponent.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// A processor with a settings file of the test's choosing, and editors opened on it the way a host
// opens them.
namespace EditorShell
{
inline juce::File settingsFile()
{
    static const juce::File file = []
    {
        ZarnProperties properties;
        return properties.getUserSettings()->getFile();
    }();
    return file;
}

class EditorTest : public ::testing::Test
{
protected:
    // Starts from no settings at all, then stores the given ones before the processor is built.
    void SetUp() override { startWith({}); }

    void startWith(std::initializer_list<std::pair<juce::String, juce::String>> values)
    {
        editor.reset();
        core.reset();
        settingsFile().deleteFile();
        core = std::make_unique<ZarnCore>();
        for (const auto& [key, value] : values)
            settings().setValue(key, value);
        core->getProperties().saveSettings();
    }

    juce::PropertiesFile& settings() { return *core->getProperties().getUserSettings(); }

    // The settings as written to disk.
    juce::String storedSetting(const juce::String& key)
    {
        core->getProperties().saveSettings();
        if (auto xml = juce::parseXML(settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
                if (value->getStringAttribute("name").equalsIgnoreCase(key))
                    return value->getStringAttribute("val");
        return "<missing>";
    }

    ZarnComponent& open()
    {
        editor.reset(dynamic_cast<ZarnComponent*>(core->createEditor()));
        return *editor;
    }

    ZarnScalableComponent& panel() { return *editor->panel; }

    void TearDown() override
    {
        editor.reset();
        core.reset();
    }

    std::unique_ptr<ZarnCore> core;
    std::unique_ptr<ZarnComponent> editor;
};

// A click of the mouse on a visible button (press and release at one point).
inline void click(juce::Component& button)
{
    const bool wasVisible = button.isVisible();
    button.setVisible(true); // the framework only presses visible buttons
    button.mouseDown(ControlsTest::mouseAt(button, {3.0f, 3.0f}));
    button.mouseUp(ControlsTest::mouseAt(button, {3.0f, 3.0f}));
    button.setVisible(wasVisible);
}

inline std::string describe(juce::Rectangle<int> r)
{
    return r.toString().toStdString();
}
} // namespace EditorShell
