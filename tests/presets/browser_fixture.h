#pragma once

#include "catalogue_fixture.h"

#include "presets/ZarnPresetBrowserComponent.h"
#include "processor/api/IZarnLoadPresetBrowser.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnPropertiesBase.h"

#include <map>

// The processor as the browser sees it: records the loads and takes name and path from the file.
struct RecordingLoader : IZarnLoadPresetBrowser
{
    juce::StringArray loads;
    juce::String path;
    juce::String name{"Startup"};

    void loadPreset(juce::String p) override
    {
        loads.add(p);
        path = p;
        name = juce::File(p).getFileNameWithoutExtension();
    }
    void savePreset(juce::String) override {}
    juce::String getProgramFullPath() override { return path; }
    juce::String getProgramNameInternal() override { return name; }
    void setProgramFullPath(juce::String p) override { path = p; }
    void setProgramNameInternal(juce::String n) override { name = n; }
};

// User settings held in memory; counts the stores of each key.
struct MemorySettings : ZarnPropertiesBase
{
    MemorySettings() : ZarnPropertiesBase(Setup{}) {}
    std::map<juce::String, juce::String> values;
    int stores = 0;

    void setProperty(juce::String key, juce::String value) override
    {
        values[key] = value;
        ++stores;
    }
    juce::String getProperty(juce::String key, juce::String defaultValue) override
    {
        const auto found = values.find(key);
        return found == values.end() ? defaultValue : found->second;
    }
};

// A mouse event on `component` at `position` (left button).
inline juce::MouseEvent mouseOn(juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, position, now, clicks, false);
}

inline void click(juce::Component& component, juce::Point<float> position = {3.0f, 3.0f})
{
    component.mouseDown(mouseOn(component, position));
    component.mouseUp(mouseOn(component, position));
}

inline void pumpMessages(int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// A browser over a panel on the desktop (which counts as showing without a display), on its own
// preset folder.
class BrowserFixture : public PresetFolderFixture
{
protected:
    juce::Component panel;
    RecordingLoader loader;
    MemorySettings settings;
    std::unique_ptr<ZarnPresetBrowserComponent> browser;

    void SetUp() override
    {
        PresetFolderFixture::SetUp();
        panel.setSize(1192, 722);
        panel.addToDesktop(0);
        panel.setVisible(true);
    }

    void TearDown() override
    {
        browser.reset();
        panel.removeFromDesktop();
        PresetFolderFixture::TearDown();
    }

    ZarnPresetBrowserComponent& makeBrowser()
    {
        browser = std::make_unique<ZarnPresetBrowserComponent>(panel, loader, settings, rootPath());
        browser->setBounds(0, 0, panel.getWidth(), panel.getHeight());
        return *browser;
    }

    ZarnPresetListBox& table() { return *browser->listBox; }

    // Waits for the scan's rows and lets the browser's timer take them over (the running timer may
    // have done so already).
    void finishScan()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (table().isScanPending() && juce::Time::getMillisecondCounter() < deadline)
            pumpMessages(5);
        ASSERT_FALSE(table().isScanPending()) << "the scan finishes";
        browser->timerCallback();
        pumpMessages();
        ASSERT_FALSE(browser->readPending.load());
    }

    void open()
    {
        browser->openInPanel();
        pumpMessages();
    }

    juce::StringArray shownNames()
    {
        juce::StringArray names;
        for (const auto& row : table().shownRows)
            names.add(row.name);
        return names;
    }

    int rowOf(const juce::String& name) { return shownNames().indexOf(name); }

    juce::Component& rowComponent(int row)
    {
        table().table.scrollToEnsureRowIsOnscreen(row);
        auto* component = table().table.getComponentForRowNumber(row);
        EXPECT_NE(component, nullptr) << "row " << row;
        return component != nullptr ? *component : table().table;
    }

    // A click in the given column of a shown row, as the mouse makes it.
    void clickRow(int row, int columnId = PresetCatalogue::nameColumn, int clicks = 1)
    {
        auto& rowComp = rowComponent(row);
        const auto x = (float)table()
                           .table.getHeader()
                           .getColumnPosition(table().table.getHeader().getIndexOfColumnId(columnId, true))
                           .getCentreX();
        const juce::Point<float> at(x, 3.0f);
        rowComp.mouseDown(mouseOn(rowComp, at, clicks));
        rowComp.mouseUp(mouseOn(rowComp, at, clicks));
        if (clicks == 2)
            rowComp.mouseDoubleClick(mouseOn(rowComp, at, 2));
        pumpMessages();
    }
};
