// A name that is not UTF-8 keeps its bytes, each such byte reading as a value from U+DC80 to U+DCFF
// that no font has a glyph for. Wherever text is drawn (our own drawing with each embedded face, and
// JUCE's own text fields and labels, which show names in the file chooser and the browser), such a
// byte is drawn as U+FFFD, exactly as the same text holding U+FFFD is: not as the font's
// missing-glyph box, nor as nothing.

#include "LookTestSupport.h"
#include "support/ImageHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const juce::String replacement = juce::String::charToString(0xfffd);

// "Café à la carte" in Latin-1, as a folder listing gives it, a bad byte of each kind at start,
// middle and end, and the text as it should look.
const juce::String bytesName = juce::String::fromUTF8("\xe0 Caf\xe9 \xc0\x80 la carte\xff");
const juce::String shownName =
    replacement + " Caf" + replacement + " " + replacement + replacement + " la carte" + replacement;
const juce::String withoutTheBytes = juce::String::fromUTF8(" Caf  la carte");

struct Drawing
{
    const char* name;
    std::function<juce::Image(const juce::String&)> draw;
};

juce::Image drawText(const juce::Font& font, const juce::String& text)
{
    return ImageHarness::paintWith(
        260, 30,
        [&](juce::Graphics& g)
        {
            g.setColour(juce::Colours::black);
            g.setFont(font);
            g.drawText(text, 0, 0, 260, 30, juce::Justification::centredLeft, false);
        },
        juce::Colours::white);
}

template <typename ComponentType> juce::Image drawComponent(const juce::String& text)
{
    ComponentType component;
    component.setSize(260, 30);
    if constexpr (std::is_same_v<ComponentType, juce::TextEditor>)
        component.setText(text, false);
    else
        component.setText(text, juce::dontSendNotification);
    return ImageHarness::paintComponent(component);
}

const std::vector<Drawing>& drawings()
{
    // The names the editor's look maps to each embedded face (tests/look/typeface_mapping_test.cpp).
    static const std::vector<Drawing> table = {
        {"drawText, narrow face",
         [](const juce::String& t) { return drawText(juce::Font("arial", 16.0f, 0), t); }},
        {"drawText, heavy face",
         [](const juce::String& t) { return drawText(juce::Font("arialbolt", 16.0f, juce::Font::bold), t); }},
        {"drawText, DejaVu Sans Bold",
         [](const juce::String& t) { return drawText(juce::Font("Verdana", 16.0f, juce::Font::bold), t); }},
        {"drawText, DejaVu Sans",
         [](const juce::String& t) { return drawText(juce::Font("default", 16.0f, 0), t); }},
        {"juce::TextEditor", [](const juce::String& t) { return drawComponent<juce::TextEditor>(t); }},
        {"juce::Label", [](const juce::String& t) { return drawComponent<juce::Label>(t); }},
    };
    return table;
}
} // namespace

TEST(ReplacementGlyph, BytesThatAreNotUtf8AreDrawnAsTheReplacementCharacter)
{
    installEditorLook();
    for (const auto& drawing : drawings())
    {
        SCOPED_TRACE(drawing.name);
        const auto drawnBytes = drawing.draw(bytesName);
        EXPECT_TRUE(ImageHarness::samePixels(drawnBytes, drawing.draw(shownName)))
            << "drawn as the text with U+FFFD in their place";
        EXPECT_FALSE(ImageHarness::samePixels(drawnBytes, drawing.draw(withoutTheBytes)))
            << "something is drawn in their place";
    }
}

// Laid out as wide as U+FFFD, so that text fields, list rows and fitted text measure what they draw.
TEST(ReplacementGlyph, BytesThatAreNotUtf8MeasureAsTheReplacementCharacter)
{
    installEditorLook();
    for (const auto* name : {"arial", "arialbolt", "Verdana", "default"})
    {
        const juce::Font font(name, 16.0f, 0);
        EXPECT_EQ(font.getStringWidthFloat(bytesName), font.getStringWidthFloat(shownName)) << name;
        juce::GlyphArrangement bytesGlyphs, shownGlyphs;
        bytesGlyphs.addLineOfText(font, bytesName, 0.0f, 0.0f);
        shownGlyphs.addLineOfText(font, shownName, 0.0f, 0.0f);
        ASSERT_EQ(bytesGlyphs.getNumGlyphs(), shownGlyphs.getNumGlyphs()) << name;
        for (int i = 0; i < bytesGlyphs.getNumGlyphs(); ++i)
        {
            juce::Path bytesOutline, shownOutline;
            bytesGlyphs.getGlyph(i).createPath(bytesOutline);
            shownGlyphs.getGlyph(i).createPath(shownOutline);
            EXPECT_EQ(bytesOutline.toString(), shownOutline.toString()) << name << ", glyph " << i;
            EXPECT_EQ(bytesGlyphs.getGlyph(i).getRight(), shownGlyphs.getGlyph(i).getRight())
                << name << ", glyph " << i;
        }
    }
}
