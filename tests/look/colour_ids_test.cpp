/*
 * Checks the editor look's theme colour ids: their fixed numbers, that an id never written reads
 * as opaque black, that each id keeps its own colour and is found through components that use the
 * look or fall back to the default editor look, and the colour tables of the base and browser
 * looks against fixed ARGB values. Each test that attaches a look to a component detaches it again
 * before it ends.
 */
#include "LookTestSupport.h"
#include "look/ZarnBrowserLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Pairs a theme id with a name that appears only in failure messages.
struct ThemeId
{
    int id;
    const char* name;
};

// The loops below walk these six ids in this order, so a value written for the third entry is the
// value expected back for the third entry.
const ThemeId themeIds[] = {{ZarnLookAndFeel::panelColourId, "panel"},
                            {ZarnLookAndFeel::frameColourId, "frame"},
                            {ZarnLookAndFeel::foregroundColourId, "foreground"},
                            {ZarnLookAndFeel::stepTextColourId, "step text"},
                            {ZarnLookAndFeel::stepLengthColourId, "step length"},
                            {ZarnLookAndFeel::stepVelocityColourId, "step velocity"}};
} // namespace

TEST(ThemeColourIds, HaveTheValuesTheColourThemesWrite)
{
    // The test name ties these exact numbers to what the colour themes write, so a theme only
    // lands on the right slot if none of them changes.
    EXPECT_EQ(ZarnLookAndFeel::panelColourId, 105);
    EXPECT_EQ(ZarnLookAndFeel::frameColourId, 106);
    EXPECT_EQ(ZarnLookAndFeel::foregroundColourId, 107);
    EXPECT_EQ(ZarnLookAndFeel::stepTextColourId, 112);
    EXPECT_EQ(ZarnLookAndFeel::stepLengthColourId, 117);
    EXPECT_EQ(ZarnLookAndFeel::stepVelocityColourId, 118);
}

TEST(ThemeColourIds, UnwrittenIdsReadAsOpaqueBlack)
{
    ZarnLookAndFeel look;
    juce::Component component;
    component.setLookAndFeel(&look);

    for (const auto& t : themeIds)
    {
        // A fresh look has had none of these ids set, so both the look and a component using it
        // return opaque black.
        EXPECT_EQ(look.findColour(t.id), juce::Colour(0xff000000)) << t.name;
        EXPECT_EQ(component.findColour(t.id), juce::Colour(0xff000000)) << t.name << " through a component";
    }
    component.setLookAndFeel(nullptr);
}

TEST(ThemeColourIds, EachIdIsWrittenAndReadBackIndependently)
{
    ZarnLookAndFeel look;
    juce::Component parent, child;
    parent.addChildComponent(child);
    parent.setLookAndFeel(&look);

    // Distinct values, some translucent, written one after another: each id keeps its own.
    juce::uint32 value = 0x10203040;
    // Each id gets 0x11111111 more than the one before: 0x10203040, 0x21314151, up to 0x65758595
    // for the sixth, so every alpha is below 0xff and no sum overflows.
    for (const auto& t : themeIds)
    {
        look.setColour(t.id, juce::Colour(value));
        value += 0x11111111;
    }

    // Starting again from the same seed rebuilds the sequence the write loop used.
    value = 0x10203040;
    for (const auto& t : themeIds)
    {
        EXPECT_EQ(look.findColour(t.id).getARGB(), value) << t.name;
        // The child has no look of its own, so its lookup reaches the parent's look.
        EXPECT_EQ(child.findColour(t.id).getARGB(), value)
            << t.name << " through a child of a component using the look";
        value += 0x11111111;
    }

    // A new theme overwrites the old values.
    look.setColour(ZarnLookAndFeel::panelColourId, juce::Colour(0xff5c5c5c));
    EXPECT_EQ(child.findColour(ZarnLookAndFeel::panelColourId), juce::Colour(0xff5c5c5c));
    parent.setLookAndFeel(nullptr);
}

TEST(ThemeColourIds, ComponentsWithoutALookReadTheDefaultEditorLook)
{
    auto& look = installEditorLook();
    // The editor look is a shared singleton, so the colour is saved here and put back at the end
    // for the tests that follow.
    const auto saved = look.findColour(ZarnLookAndFeel::stepVelocityColourId);

    look.setColour(ZarnLookAndFeel::stepVelocityColourId, juce::Colour(0xff11aa22));
    juce::Component component;
    // A component with no look set reads the default look, which installEditorLook made the editor
    // look.
    EXPECT_EQ(component.findColour(ZarnLookAndFeel::stepVelocityColourId), juce::Colour(0xff11aa22));

    // A colour set on the component itself wins over the look.
    component.setColour(ZarnLookAndFeel::stepVelocityColourId, juce::Colour(0xff000080));
    EXPECT_EQ(component.findColour(ZarnLookAndFeel::stepVelocityColourId), juce::Colour(0xff000080));

    look.setColour(ZarnLookAndFeel::stepVelocityColourId, saved);
}

TEST(LookColourTables, BaseAndBrowserLooksHoldTheirColours)
{
    ZarnLookAndFeelBase base;
    ZarnBrowserLookAndFeel browser;
    juce::LookAndFeel_V4 framework;

    struct Row
    {
        int id;
        const char* what;
        // A signed 64-bit field lets -1 mark rows left at the framework value while every real
        // ARGB value still fits.
        juce::int64 baseValue; // -1: the framework's own value
        juce::uint32 browserValue;
    };
    const Row rows[] = {
        {0x1003830, "table header highlight", 0xff262323, 0xff242424},
        {0x1003800, "table header text", 0xffaaaaaa, 0xffcccccc},
        {0x1003820, "table header outline", 0x00aaaaaa, 0x00aaaaaa},
        {0x1003810, "table header background", -1, 0xff181818},
        {0x1002810, "list box outline", 0x00aaaaaa, 0x00aaaaaa},
        {0x1002800, "list box background", 0x00ff1212, 0x00ff1212},
        {0x1002820, "list box text", 0xffaaaaaa, 0xffcccccc},
        {0x1000900, "popup menu highlighted background", 0xff465e6d, 0xff465e6d},
        {0x1000600, "popup menu text", 0xffd5dada, 0xffcccccc},
        {0x1000700, "popup menu background", 0xff454545, 0xff181818},
        {0x1000300, "scroll bar background", 0xff434343, 0xff434343},
        {0x1000400, "scroll bar thumb", 0xff242424, 0xff242424},
        {0x1000401, "scroll bar track", 0xff121212, 0xff121212},
        {0x1000281, "label text", -1, 0xffcccccc},
        {0x1000200, "text editor background", -1, 0x00000000},
        {0x1000201, "text editor text", -1, 0xffcccccc},
        {0x1000202, "text editor highlight", -1, 0xff303030},
        {0x1000203, "text editor highlighted text", -1, 0xffcccccc},
        {0x1000206, "text editor focused outline", -1, 0x22aaaaaa},
    };

    for (const auto& r : rows)
    {
        // For rows marked -1 the expected colour is whatever a plain LookAndFeel_V4 gives for that
        // id.
        const auto expectedBase =
            r.baseValue < 0 ? framework.findColour(r.id) : juce::Colour((juce::uint32)r.baseValue);
        EXPECT_EQ(base.findColour(r.id), expectedBase) << "base look, " << r.what;
        EXPECT_EQ(browser.findColour(r.id), juce::Colour(r.browserValue)) << "browser look, " << r.what;
    }

    // Both looks, used through the shared interface, give the same text and background colours for
    // any component.
    for (IZarnLookAndFeel* look :
         {static_cast<IZarnLookAndFeel*>(&base), static_cast<IZarnLookAndFeel*>(&browser)})
    {
        juce::Label anyComponent;
        EXPECT_EQ(look->getActualTextColour(anyComponent), juce::Colour(0xffaaaaaa));
        EXPECT_EQ(look->getActualBackgroundColour(anyComponent), juce::Colour(0xff424141));
    }
}
