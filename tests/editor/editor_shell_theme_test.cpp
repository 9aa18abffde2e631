/*
 * Checks the colour themes: a table gives, for each of five theme indexes, the ARGB values the
 * look must hold and the colours of the icons. expectTheme compares the colours of the shared
 * look-and-feel singleton with that row. It also checks each editor's own parts: its icon buttons,
 * label outlines, bar fills and the colours used inside both logos. The tests open editors with a
 * stored theme index, press the colour button to cycle, feed indexes outside the table, and run
 * two editors against the one look.
 */
#include "EditorShellSupport.h"

#include "look/ZarnLookAndFeel.h"

#include <set>

using EditorShell::EditorTest;

namespace
{
// Each field is named for the look colour id it sets, except icons, which is the off colour of the
// icon buttons.
struct ThemeCase
{
    int index;
    juce::uint32 c105, c106, c107, icons, c113, c117, c118;
};

const ThemeCase themeCases[] = {
    {0, 0xff919090, 0xff424141, 0xff333232, 0xff333232, 0xff222222, 0xff000066, 0xff660000},
    {1, 0xff383333, 0xffb2b2b2, 0xffa9a8a8, 0xffb9b8b8, 0xffbbbbbb, 0xff8888ff, 0xffbbbbbb},
    {2, 0xff871714, 0xffb2b2b2, 0xffa9a8a8, 0xffb9b8b8, 0xaa999999, 0xaa999999, 0xaaaa9999},
    {3, 0xff174782, 0xffb2b2b2, 0xffa9a8a8, 0xffb9b8b8, 0xaa999999, 0xaa999999, 0xaaaa9999},
    {4, 0xff34a838, 0xff323131, 0xff232323, 0xff232323, 0xff222222, 0xff000066, 0xff660000},
};

juce::Colour lookColour(int id)
{
    // Reads from the module-wide singleton look, not from any editor's component tree.
    return ZarnLookAndFeel::singletonHolder.get()->findColour(id);
}

// Every solid colour a drawable fills or strokes with, through all its parts.
void collectColours(const juce::Drawable& drawable, std::set<juce::uint32>& colours)
{
    // Only shapes count, transparent colours are skipped, and a stroke counts only when it has a
    // thickness.
    if (auto* shape = dynamic_cast<const juce::DrawableShape*>(&drawable))
    {
        if (shape->getFill().isColour() && !shape->getFill().colour.isTransparent())
            colours.insert(shape->getFill().colour.getARGB());
        if (shape->getStrokeType().getStrokeThickness() > 0.0f && shape->getStrokeFill().isColour() &&
            !shape->getStrokeFill().colour.isTransparent())
            colours.insert(shape->getStrokeFill().colour.getARGB());
    }
    // Walks every child drawable so nested groups in the logos are included.
    for (auto* child : drawable.getChildren())
        if (auto* d = dynamic_cast<const juce::Drawable*>(child))
            collectColours(*d, colours);
}

// Collects the colours from both logos into one set, so a single expected colour means both logos
// use only that colour.
std::set<juce::uint32> logoColours(ZarnScalableComponent& p)
{
    std::set<juce::uint32> colours;
    collectColours(*p.makerLogo, colours);
    collectColours(*p.productLogo, colours);
    return colours;
}

void expectTheme(ZarnScalableComponent& p, const ThemeCase& t)
{
    SCOPED_TRACE("theme " + std::to_string(t.index));
    const juce::Colour c105(t.c105), c106(t.c106), c107(t.c107);
    struct Expected
    {
        int id;
        juce::Colour colour;
    };
    // Several ids copy a base colour: 100 and 102 follow 105, and 99, 101, 103, 110 and 112 follow
    // 107. Ids 104, 114, 115 and 116 hold the same values in every theme.
    const Expected look[] = {
        {105, c105},
        {106, c106},
        {107, c107},
        {113, juce::Colour(t.c113)},
        {117, juce::Colour(t.c117)},
        {118, juce::Colour(t.c118)},
        {100, c105},
        {99, c107},
        {juce::Label::textColourId, c107},
        {juce::ComboBox::backgroundColourId, c105},
        {juce::ComboBox::buttonColourId, c107},
        {101, c107},
        {102, c105},
        {103, c107},
        {104, juce::Colour(0x00000000)},
        {110, c107},
        {112, c107},
        {114, juce::Colour(0xcc141414)},
        {115, juce::Colour(0xcc000000)},
        {116, juce::Colour(0x000a0a0a)},
    };
    for (const auto& e : look)
        EXPECT_EQ(lookColour(e.id), e.colour) << "colour id 0x" << std::hex << e.id;
    // Id 108 must never be set on the look by any theme.
    EXPECT_FALSE(ZarnLookAndFeel::singletonHolder.get()->isColourSpecified(108));

    for (auto* icon : {p.browserButton.get(), p.saveButton.get(), p.undoButton.get(), p.redoButton.get()})
        EXPECT_EQ(icon->offColour, juce::Colour(t.icons));
    EXPECT_EQ(p.lfoRateLabel.findColour(juce::Label::outlineColourId), c107);
    EXPECT_EQ(p.fineTuneLabel.findColour(juce::Label::outlineColourId), c107);
    EXPECT_EQ(p.fmintensity.fillColour, c106);
    // This bar keeps the same grey in every theme.
    EXPECT_EQ(p.arpseqshuffle.fillColour, juce::Colour(0xff787878));
    EXPECT_EQ(logoColours(p), std::set<juce::uint32>{t.c106});
}
} // namespace

TEST_F(EditorTest, EachStoredThemeColoursLookIconsLabelsBarAndLogos)
{
    for (const auto& t : themeCases)
    {
        startWith({{backgroundColourTypeProperty, juce::String(t.index)}});
        open();
        EXPECT_EQ(panel().colourTheme, t.index);
        expectTheme(panel(), t);
    }
}

TEST_F(EditorTest, FirstStartUsesTheGreyTheme)
{
    open();
    EXPECT_EQ(panel().colourTheme, 0);
    expectTheme(panel(), themeCases[0]);
    // The framework colours every editor writes.
    EXPECT_EQ(lookColour(0x1000900), juce::Colour(0x80646464));
    EXPECT_EQ(lookColour(0x1002800), juce::Colour(0xff121212));
    EXPECT_EQ(lookColour(0x1000206), juce::Colour(0x22aaaaaa));
    // While an editor is open, the framework's default look is the module's singleton.
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), ZarnLookAndFeel::singletonHolder.get());
}

TEST_F(EditorTest, ColorButtonCyclesThroughAllThemesAndStoresEach)
{
    open();
    for (int press = 1; press <= 6; ++press)
    {
        // After five presses the cycle wraps, so press 5 brings back theme 0 and press 6 brings
        // back theme 1.
        const auto& t = themeCases[press % 5];
        panel().colorButton.mouseDown(ControlsTest::mouseAt(panel().colorButton, {5.0f, 5.0f}));
        panel().colorButton.mouseUp(ControlsTest::mouseAt(panel().colorButton, {5.0f, 5.0f}));
        EXPECT_EQ(panel().colourTheme, t.index) << "press " << press << " acts once";
        EXPECT_EQ(settings().getIntValue(backgroundColourTypeProperty, -1), t.index);
        expectTheme(panel(), t);
    }
}

// The stored index is applied modulo 5, made non-negative: "7" applies theme 2 and "-3" also
// applies 2. A press adds one to the raw index, so -3 becomes -2, while the colours then come from
// theme 3.
TEST_F(EditorTest, ThemeIndexOutsideTheTableIsTakenRoundIt)
{
    struct Case
    {
        const char* stored;
        int applied, afterPress, appliedAfterPress;
    };
    for (const auto& c : {Case{"7", 2, 3, 3}, Case{"-3", 2, -2, 3}, Case{"5", 0, 1, 1}})
    {
        SCOPED_TRACE(c.stored);
        // A fresh look would answer unset theme colours with black; clear what earlier tests wrote.
        for (int id : {105, 106, 107})
            ZarnLookAndFeel::singletonHolder.get()->setColour(id, juce::Colour(0xff000000));
        startWith({{backgroundColourTypeProperty, c.stored}});
        open();
        expectTheme(panel(), themeCases[c.applied]);
        EditorShell::click(panel().colorButton);
        EXPECT_EQ(panel().colourTheme, c.afterPress);
        expectTheme(panel(), themeCases[c.appliedAfterPress]);
    }
}

// Both editors write into the one singleton look, but icons, bar fills and logos are set per
// editor only when that editor applies a theme.
TEST_F(EditorTest, TwoEditorsShareTheLookButKeepTheirOwnParts)
{
    open();
    auto otherCore = std::make_unique<ZarnCore>();
    std::unique_ptr<ZarnComponent> other(dynamic_cast<ZarnComponent*>(otherCore->createEditor()));
    expectTheme(*other->panel, themeCases[0]);

    EditorShell::click(other->panel->colorButton);
    EXPECT_EQ(lookColour(105), juce::Colour(themeCases[1].c105)) << "the look is the module's";
    EXPECT_EQ(panel().findColour(105), juce::Colour(themeCases[1].c105)) << "the first editor paints with it";
    // The first editor's own parts keep its last theme until it applies one itself.
    EXPECT_EQ(panel().browserButton->offColour, juce::Colour(themeCases[0].icons));
    EXPECT_EQ(panel().fmintensity.fillColour, juce::Colour(themeCases[0].c106));
    EXPECT_EQ(logoColours(panel()), std::set<juce::uint32>{themeCases[0].c106});
    EXPECT_EQ(logoColours(*other->panel), std::set<juce::uint32>{themeCases[1].c106});

    other.reset();
    // The singleton keeps the last theme's colours after the second editor and its processor are
    // gone.
    otherCore.reset();
    EXPECT_EQ(lookColour(105), juce::Colour(themeCases[1].c105)) << "the look outlives the editors";
}
