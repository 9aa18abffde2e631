/*
 * Checks which embedded typeface the editor's look returns for each requested font name and style,
 * both when asked directly and when fonts resolve anywhere after the look is installed. Face names
 * the four embedded fonts, and nameOf gives readable names for failure messages. identityOf turns
 * a face or a typeface into a "family / style" string, so faces are compared by what they report
 * rather than by pointer. mappingCases is the table of requests and expected faces shared by two
 * tests; the remaining tests cover the look being one shared default and
 * ZarnLookAndFeelBase::getFont.
 */
#include "LookTestSupport.h"
#include "look/ZarnLookAndFeelBase.h"
#include "support/ImageHarness.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
enum class Face
{
    narrow,
    heavy,
    sansBold,
    sans
};

// Used only in failure messages; "?" covers values outside the four enumerators.
const char* nameOf(Face face)
{
    switch (face)
    {
    case Face::narrow:
        return "narrow";
    case Face::heavy:
        return "heavy";
    case Face::sansBold:
        return "DejaVu Sans Bold";
    case Face::sans:
        return "DejaVu Sans";
    }
    return "?";
}

// What a face built from the embedded bytes calls itself (family and style).
juce::String identityOf(juce::Typeface::Ptr typeface)
{
    return typeface == nullptr ? juce::String("<none>") : typeface->getName() + " / " + typeface->getStyle();
}

juce::String identityOf(Face face)
{
    // Loads a fresh typeface from each embedded font's bytes and reports its identity, which is
    // compared with what the look returns.
    switch (face)
    {
    case Face::narrow:
        return identityOf(
            juce::Typeface::createSystemTypefaceFor(BinaryData::LiberationSansNarrowRegular_ttf,
                                                    (size_t)BinaryData::LiberationSansNarrowRegular_ttfSize));
    case Face::heavy:
        return identityOf(juce::Typeface::createSystemTypefaceFor(BinaryData::LatoBlack_ttf,
                                                                  (size_t)BinaryData::LatoBlack_ttfSize));
    case Face::sansBold:
        return identityOf(juce::Typeface::createSystemTypefaceFor(
            BinaryData::DejaVuSansBold_ttf, (size_t)BinaryData::DejaVuSansBold_ttfSize));
    case Face::sans:
        return identityOf(juce::Typeface::createSystemTypefaceFor(BinaryData::DejaVuSans_ttf,
                                                                  (size_t)BinaryData::DejaVuSans_ttfSize));
    }
    return {};
}

// One request: font name, style flags, and the face expected back.
struct MappingCase
{
    const char* name;
    int style;
    Face face;
};

// Names are matched exactly as the drawing code spells them; only "dejavubold" ignores case, and
// the style never matters.
const MappingCase mappingCases[] = {
    {"arial", juce::Font::plain, Face::narrow},
    {"arial", juce::Font::bold, Face::narrow},
    {"Arial", juce::Font::plain, Face::sans},
    {"ARIAL", juce::Font::bold, Face::sans},
    {"arial ", juce::Font::plain, Face::sans},
    {"arialbolt", juce::Font::bold, Face::heavy},
    {"arialbolt", juce::Font::plain, Face::heavy},
    {"Arialbolt", juce::Font::bold, Face::sans},
    {"arialbold", juce::Font::bold, Face::sans},
    {"Verdana", juce::Font::bold, Face::sansBold},
    {"Verdana", juce::Font::plain, Face::sansBold},
    {"Verdana", juce::Font::italic, Face::sansBold},
    {"verdana", juce::Font::bold, Face::sans},
    {"VERDANA", juce::Font::plain, Face::sans},
    {"dejavubold", juce::Font::plain, Face::sansBold},
    {"DejaVuBold", juce::Font::bold, Face::sansBold},
    {"DEJAVUBOLD", juce::Font::plain, Face::sansBold},
    {"dejaVUbold", juce::Font::italic, Face::sansBold},
    {"dejavu bold", juce::Font::plain, Face::sans},
    {"default", juce::Font::bold, Face::sans},
    {"default", juce::Font::plain, Face::sans},
    {"<Sans-Serif>", juce::Font::plain, Face::sans},
    {"<Sans-Serif>", juce::Font::bold, Face::sans},
    {"<Monospaced>", juce::Font::plain, Face::sans},
    {"Liberation Sans Narrow", juce::Font::plain, Face::sans},
    {"Helvetica", juce::Font::bold, Face::sans},
};
} // namespace

TEST(TypefaceMapping, EachRequestedNameAndStyleGetsItsEmbeddedFace)
{
    // A local instance suffices here because getTypefaceForFont is called on it directly, without
    // installing it.
    ZarnLookAndFeel look;

    // The four faces really are four different faces.
    juce::StringArray identities;
    for (auto face : {Face::narrow, Face::heavy, Face::sansBold, Face::sans})
        identities.addIfNotAlreadyThere(identityOf(face));
    // If two faces reported the same family and style, the mapping checks below could pass for the
    // wrong face, so the test stops here.
    ASSERT_EQ(identities.size(), 4) << identities.joinIntoString(", ");

    for (const auto& c : mappingCases)
    {
        const juce::Font font(c.name, 14.0f, c.style);
        EXPECT_EQ(identityOf(look.getTypefaceForFont(font)), identityOf(c.face))
            << "\"" << c.name << "\" style " << c.style << " should give " << nameOf(c.face);
    }

    // An empty name must fall back to the plain sans face.
    EXPECT_EQ(identityOf(look.getTypefaceForFont(juce::Font(juce::String(), 14.0f, juce::Font::plain))),
              identityOf(Face::sans))
        << "the empty name";
}

TEST(TypefaceMapping, FontsDrawnAnywhereResolveThroughTheDefaultLookEvenIfResolvedBefore)
{
    // Resolve a few names under the framework's own look first, so the framework's typeface cache
    // (keyed by name and style, a handful of entries) holds its answers; installing the editor look
    // must not leave those in use.
    const MappingCase resolvedBefore[] = {{"Verdana", juce::Font::bold, Face::sansBold},
                                          {"arial", juce::Font::plain, Face::narrow},
                                          {"arialbolt", juce::Font::bold, Face::heavy},
                                          {"default", juce::Font::plain, Face::sans}};

    // The framework look is made default and the cache emptied, so the four lookups below fill the
    // cache with the framework's answers.
    juce::LookAndFeel_V4 frameworkLook;
    juce::LookAndFeel::setDefaultLookAndFeel(&frameworkLook);
    juce::Typeface::clearTypefaceCache();
    for (const auto& c : resolvedBefore)
        juce::Font(c.name, 14.0f, c.style).getTypefacePtr();

    // After installEditorLook the same names must resolve to the editor's faces, not to the
    // entries cached under the framework look.
    installEditorLook();

    for (const auto& c : resolvedBefore)
    {
        const juce::Font font(c.name, 14.0f, c.style);
        EXPECT_EQ(identityOf(font.getTypefacePtr()), identityOf(c.face))
            << "\"" << c.name << "\" style " << c.style << " should give " << nameOf(c.face);
    }

    // And every other name once the look is in force.
    for (const auto& c : mappingCases)
    {
        const juce::Font font(c.name, 14.0f, c.style);
        EXPECT_EQ(identityOf(font.getTypefacePtr()), identityOf(c.face))
            << "\"" << c.name << "\" style " << c.style << " should give " << nameOf(c.face);
    }

    // Asked for bold under the default font name, getFont must still give the plain sans face.
    const auto browserFont = ZarnLookAndFeelBase::getFont(12.0f, juce::Font::bold, ZarnDefaultFontName);
    EXPECT_EQ(identityOf(browserFont.getTypefacePtr()), identityOf(Face::sans));
}

TEST(TypefaceMapping, TheLookIsOnePerDeliverableAndBecomesTheDefault)
{
    // get() must hand out the same non-null instance on every call.
    auto* first = ZarnLookAndFeel::singletonHolder.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZarnLookAndFeel::singletonHolder.get(), first) << "a second editor gets the same look";

    // makeDefault must install that instance as the framework's default look.
    first->makeDefault();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), first);

    // Components without a look of their own now draw and find colours with it.
    juce::Component component;
    EXPECT_EQ(&component.getLookAndFeel(), first);
}

TEST(FontFactory, GetFontIsAlwaysPlainAtTheRequestedPointHeight)
{
    installEditorLook();

    struct Case
    {
        float height;
        juce::Font::FontStyleFlags style;
    };
    // Four styles at three heights; the style argument must be ignored every time.
    for (const auto& c : {Case{12.0f, juce::Font::bold}, Case{12.0f, juce::Font::plain},
                          Case{9.5f, juce::Font::italic}, Case{30.0f, juce::Font::underlined}})
    {
        const auto font = ZarnLookAndFeelBase::getFont(c.height, c.style, ZarnDefaultFontName);
        EXPECT_EQ(font.getStyleFlags(), (int)juce::Font::plain) << "style " << (int)c.style;
        EXPECT_EQ(font.getTypefaceName(), "default");
        // The font's height times the typeface's height-to-points factor must give back the
        // requested point height, within 0.001.
        EXPECT_NEAR(font.getHeight() * font.getTypefacePtr()->getHeightToPointsFactor(), c.height, 1e-3)
            << "height " << c.height;
    }
    EXPECT_EQ(ZarnDefaultFontName, "default");
    // Any other name passes through unchanged.
    EXPECT_EQ(ZarnLookAndFeelBase::getFont(10.0f, juce::Font::plain, "Verdana").getTypefaceName(), "Verdana");
}

TEST(TypefaceMapping, DrawnTextShowsTheMappedFaces)
{
    installEditorLook();

    struct Ink
    {
        int width = 0;
        int amount = 0;
    };
    // Paints the same string in white at 24 and returns its ink width from alphaBounds(image, 64)
    // and the alpha summed over the whole 400 x 40 image.
    const auto inkOf = [](const juce::String& name, int style)
    {
        const auto image = ImageHarness::paintWith(400, 40,
                                                   [&](juce::Graphics& g)
                                                   {
                                                       g.setColour(juce::Colours::white);
                                                       g.setFont(juce::Font(name, 24.0f, style));
                                                       g.drawSingleLineText("HAMBURGEFONTS", 4, 30);
                                                   });
        Ink ink;
        ink.width = ImageHarness::alphaBounds(image, 64).getWidth();
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink.amount += image.getPixelAt(x, y).getAlpha();
        return ink;
    };

    const auto narrow = inkOf("arial", juce::Font::plain);
    const auto heavy = inkOf("arialbolt", juce::Font::bold);
    const auto sans = inkOf("default", juce::Font::bold);
    const auto sansBold = inkOf("Verdana", juce::Font::plain);
    const auto capitalArial = inkOf("Arial", juce::Font::plain);

    // Integer division rounds each threshold down: a sans width of 300 needs the narrow face under
    // 270, and the bold and heavy checks need 120% and 150% of the ink.
    EXPECT_LT(narrow.width, sans.width * 9 / 10) << "the narrow face is narrower";
    // Capital "Arial" maps to sans, so its width must match exactly.
    EXPECT_EQ(capitalArial.width, sans.width) << "\"Arial\" is not the narrow face";
    EXPECT_GT(sansBold.amount, sans.amount * 6 / 5) << "\"Verdana\" is drawn bold";
    EXPECT_GT(heavy.amount, narrow.amount * 3 / 2) << "the heavy face carries more ink";
}
