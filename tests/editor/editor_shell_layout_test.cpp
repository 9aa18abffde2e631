/*
 * Pins every panel control whose place does not depend on the keyboard strip to exact bounds, and
 * checks the settings each kind of control carries. finalBounds reads the live bounds from the
 * opened panel in a fixed order, and expectedBounds is the reference, keyed by the same names. The
 * first test compares the two with the strip hidden, then shows the strip and requires every
 * rectangle to stay where it was. find lets the table treat pointer-held members like the rest.
 * The second test checks step counts, drag sensitivities, fader options, button captions and
 * momentary flags, menu items, and the state of sub-panels and timers right after opening.
 */
#include "EditorShellSupport.h"

#include "look/ImageToggleButton.h"

using EditorShell::EditorTest;

namespace
{
// Looks a member up by name for the tables below.
juce::Component* find(ZarnScalableComponent& p, const juce::String& name)
{
    // Every control of the panel is a child (or the MPE pair, both children); the pointer members
    // are looked up directly.
    if (name == "browserButton")
        return p.browserButton.get();
    if (name == "saveButton")
        return p.saveButton.get();
    if (name == "undoButton")
        return p.undoButton.get();
    if (name == "redoButton")
        return p.redoButton.get();
    if (name == "sequencerEditor")
        return p.sequencerEditor.get();
    // finalBounds asks only for the five names above; any other name gives nullptr.
    return nullptr;
}

// The final layout (with the keyboard strip hidden, as on a first start) of every control whose
// place does not depend on the strip. The first block is the control table's own places, the second
// the panel's layout pass, row by row.
std::vector<std::pair<std::string, juce::Rectangle<int>>> finalBounds(ZarnScalableComponent& p)
{
    // Names must match the expectedBounds keys exactly. The order is kept so the first test can
    // pair the hidden and shown results by index.
    return {
        {"presetComponent", p.presetComponent.getBounds()},
        {"masterfinetune", p.masterfinetune.getBounds()},
        {"fineTuneLabel", p.fineTuneLabel.getBounds()},
        {"mpeEnabled", p.mpeEnabled.getBounds()},
        {"mpePanelButton", p.mpePanelButton.getBounds()},
        {"browserButton", find(p, "browserButton")->getBounds()},
        {"saveButton", find(p, "saveButton")->getBounds()},
        {"undoButton", find(p, "undoButton")->getBounds()},
        {"redoButton", find(p, "redoButton")->getBounds()},
        {"midilearn", p.midilearn.getBounds()},
        {"midilearndelete", p.midilearndelete.getBounds()},
        {"midilock", p.midilock.getBounds()},
        {"colorButton", p.colorButton.getBounds()},
        {"lforate", p.lforate.getBounds()},
        {"lfowaveform", p.lfowaveform.getBounds()},
        {"lfosync", p.lfosync.getBounds()},
        {"lfotrigger", p.lfotrigger.getBounds()},
        {"lfoinverted", p.lfoinverted.getBounds()},
        {"lfoRateLabel", p.lfoRateLabel.getBounds()},
        {"tempoLed", p.tempoLed.getBounds()},
        {"tempoLed lamp", p.tempoLed.ledButton.getBounds()},
        {"dcolfovalue", p.dcolfovalue.getBounds()},
        {"dcopwmvalue", p.dcopwmvalue.getBounds()},
        {"dcorange", p.dcorange.getBounds()},
        {"dcopwmmode", p.dcopwmmode.getBounds()},
        {"dcolfovaluesnap", p.dcolfovaluesnap.getBounds()},
        {"logoHotspotButton", p.logoHotspotButton.getBounds()},
        // The layout pass.
        {"pulsevolume", p.pulsevolume.getBounds()},
        {"sawvolume", p.sawvolume.getBounds()},
        {"suboscvolume", p.suboscvolume.getBounds()},
        {"suboscmode", p.suboscmode.getBounds()},
        {"noisevolume", p.noisevolume.getBounds()},
        {"filtercutoff", p.filtercutoff.getBounds()},
        {"filterresonance", p.filterresonance.getBounds()},
        {"filterenvelopevalue", p.filterenvelopevalue.getBounds()},
        {"filtermodulationvalue", p.filtermodulationvalue.getBounds()},
        {"filterkeyboardvalue", p.filterkeyboardvalue.getBounds()},
        {"vcamode", p.vcamode.getBounds()},
        {"adsrmode", p.adsrmode.getBounds()},
        {"adsrattack", p.adsrattack.getBounds()},
        {"adsrdecay", p.adsrdecay.getBounds()},
        {"adsrsustain", p.adsrsustain.getBounds()},
        {"adsrrelease", p.adsrrelease.getBounds()},
        {"arpseqtempo", p.arpseqtempo.getBounds()},
        {"arpseqsyncenabled", p.arpseqsyncenabled.getBounds()},
        {"arpRateLabel", p.arpRateLabel.getBounds()},
        {"arpenabled", p.arpenabled.getBounds()},
        {"arpmode", p.arpmode.getBounds()},
        {"seqenabled", p.seqenabled.getBounds()},
        {"arpseqlength", p.arpseqlength.getBounds()},
        {"sequencerEditor", find(p, "sequencerEditor")->getBounds()},
        {"resetseq", p.resetseq.getBounds()},
        {"seqrecord", p.seqrecord.getBounds()},
        {"seqpauserecord", p.seqpauserecord.getBounds()},
        {"loadSequencerButton", p.loadSequencerButton.getBounds()},
        {"midiExportLabel", p.midiExportLabel.getBounds()},
        {"editNoteLengthButton", p.editNoteLengthButton.getBounds()},
        {"arpStepsLabel", p.arpStepsLabel.getBounds()},
        {"fmpulse", p.fmpulse.getBounds()},
        {"fmsaw", p.fmsaw.getBounds()},
        {"fmsubosc", p.fmsubosc.getBounds()},
        {"fmnoise", p.fmnoise.getBounds()},
        {"fmintensity", p.fmintensity.getBounds()},
        {"arpseqshuffle", p.arpseqshuffle.getBounds()},
        {"arpseqlock", p.arpseqlock.getBounds()},
        {"arpseqhold", p.arpseqhold.getBounds()},
        {"filter12db", p.filter12db.getBounds()},
        {"whitenoiseenabled", p.whitenoiseenabled.getBounds()},
        {"filtervolumecorrection", p.filtervolumecorrection.getBounds()},
        {"filterenvelopevaluefullrange", p.filterenvelopevaluefullrange.getBounds()},
        {"adsrdecklick", p.adsrdecklick.getBounds()},
        {"controlbenderdco", p.controlbenderdco.getBounds()},
        {"controlbenderfilter", p.controlbenderfilter.getBounds()},
        {"controlbendermodulation", p.controlbendermodulation.getBounds()},
        {"controlvelocityenvelope", p.controlvelocityenvelope.getBounds()},
        {"controlvelocityvolume", p.controlvelocityvolume.getBounds()},
    };
}

// x, y, w, h as the panel must show them.
const std::map<std::string, juce::Rectangle<int>> expectedBounds = {
    {"presetComponent", {466, 13, 300, 28}},
    {"masterfinetune", {44, 152, 44, 44}},
    {"fineTuneLabel", {44, 206, 45, 17}},
    {"mpeEnabled", {421, 13, 40, 28}},
    {"mpePanelButton", {421, 13, 40, 28}},
    {"browserButton", {771, 14, 24, 26}},
    {"saveButton", {795, 13, 24, 29}},
    {"undoButton", {826, 14, 20, 26}},
    {"redoButton", {849, 14, 20, 26}},
    {"midilearn", {874, 13, 70, 28}},
    {"midilearndelete", {949, 13, 40, 28}},
    {"midilock", {994, 13, 40, 28}},
    {"colorButton", {1108, 13, 60, 28}},
    {"lforate", {121, 110, 40, 127}},
    {"lfowaveform", {166, 152, 44, 44}},
    {"lfosync", {113, 227, 50, 45}},
    {"lfotrigger", {149, 227, 50, 45}},
    {"lfoinverted", {185, 227, 50, 45}},
    {"lfoRateLabel", {167, 206, 45, 17}},
    {"tempoLed", {177, 116, 22, 20}},
    {"tempoLed lamp", {0, 0, 18, 11}},
    {"dcolfovalue", {247, 110, 40, 127}},
    {"dcopwmvalue", {358, 110, 40, 127}},
    {"dcorange", {293, 152, 44, 44}},
    {"dcopwmmode", {393, 110, 40, 127}},
    {"dcolfovaluesnap", {247, 251, 30, 26}},
    {"logoHotspotButton", {0, 0, 240, 40}},
    {"pulsevolume", {472, 110, 40, 127}},
    {"sawvolume", {504, 110, 40, 127}},
    {"suboscvolume", {536, 110, 40, 127}},
    {"suboscmode", {568, 110, 40, 127}},
    {"noisevolume", {636, 110, 40, 127}},
    {"filtercutoff", {692, 110, 40, 127}},
    {"filterresonance", {724, 110, 40, 127}},
    {"filterenvelopevalue", {776, 110, 40, 127}},
    {"filtermodulationvalue", {808, 110, 40, 127}},
    {"filterkeyboardvalue", {840, 110, 40, 127}},
    {"vcamode", {908, 110, 40, 127}},
    {"adsrmode", {976, 110, 40, 127}},
    {"adsrattack", {1028, 110, 40, 127}},
    {"adsrdecay", {1060, 110, 40, 127}},
    {"adsrsustain", {1092, 110, 40, 127}},
    {"adsrrelease", {1124, 110, 40, 127}},
    {"arpseqtempo", {452, 343, 44, 44}},
    {"arpseqsyncenabled", {506, 343, 50, 45}},
    {"arpRateLabel", {506, 376, 40, 17}},
    {"arpenabled", {452, 403, 50, 45}},
    {"arpmode", {498, 411, 58, 24}},
    {"seqenabled", {452, 464, 50, 45}},
    {"arpseqlength", {506, 464, 44, 44}},
    {"sequencerEditor", {568, 325, 588, 150}},
    {"resetseq", {776, 481, 60, 28}},
    {"seqrecord", {840, 481, 60, 28}},
    {"seqpauserecord", {904, 481, 60, 28}},
    {"loadSequencerButton", {968, 481, 60, 28}},
    {"midiExportLabel", {1032, 481, 124, 28}},
    {"editNoteLengthButton", {568, 481, 124, 28}},
    {"arpStepsLabel", {702, 486, 58, 17}},
    {"fmpulse", {472, 230, 31, 26}},
    {"fmsaw", {504, 230, 31, 26}},
    {"fmsubosc", {536, 230, 31, 26}},
    {"fmnoise", {636, 230, 31, 26}},
    {"fmintensity", {472, 251, 100, 28}},
    {"arpseqshuffle", {1035, 286, 120, 28}},
    {"arpseqlock", {452, 288, 40, 24}},
    {"arpseqhold", {496, 288, 40, 24}},
    {"filter12db", {692, 57, 40, 24}},
    {"whitenoiseenabled", {636, 251, 31, 26}},
    {"filtervolumecorrection", {692, 251, 31, 26}},
    {"filterenvelopevaluefullrange", {776, 251, 31, 26}},
    {"adsrdecklick", {1028, 251, 31, 26}},
    {"controlbenderdco", {247, 368, 40, 127}},
    {"controlbenderfilter", {279, 368, 40, 127}},
    {"controlbendermodulation", {311, 368, 40, 127}},
    {"controlvelocityenvelope", {367, 368, 40, 127}},
    {"controlvelocityvolume", {399, 368, 40, 127}},
};
} // namespace

TEST_F(EditorTest, EveryControlEndsAtItsPlaceInBothLayouts)
{
    open();
    const auto hidden = finalBounds(panel());
    // Equal sizes make a control added to only one table fail here rather than slip through.
    ASSERT_EQ(hidden.size(), expectedBounds.size());
    for (const auto& [name, bounds] : hidden)
    {
        const auto expected = expectedBounds.find(name);
        ASSERT_NE(expected, expectedBounds.end()) << name;
        // describe prints the actual rectangle, so a failure shows where the control ended up.
        EXPECT_EQ(bounds, expected->second) << name << " is at " << EditorShell::describe(bounds);
    }

    // None of them depends on the strip.
    EditorShell::click(editor->keyboardButton);
    // 722 is the panel height with the strip shown, against 556 hidden. Checking it confirms the
    // click took effect before any bounds are compared.
    ASSERT_EQ(panel().getHeight(), 722);
    const auto shown = finalBounds(panel());
    // Compared by index, which relies on finalBounds returning its entries in the same order on
    // each call.
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].second, hidden[i].second) << shown[i].first;
}

TEST_F(EditorTest, ControlKindsCarryTheirSettings)
{
    open();
    auto& p = panel();
    // Knobs, switches, faders.
    EXPECT_EQ(p.masterfinetune.stepCount, 1000);
    EXPECT_EQ(p.lfowaveform.stepCount, 4);
    EXPECT_EQ(p.dcorange.stepCount, 4);
    EXPECT_EQ(p.octavetranspose.stepCount, 3);
    // The octave switch is a horizontal slider, unlike the rotary knobs.
    EXPECT_EQ(p.octavetranspose.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ(p.volume.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // The stepped waveform knob drags over 100 px and the continuous volume knob over 250 px.
    EXPECT_EQ(p.lfowaveform.getMouseDragSensitivity(), 100);
    EXPECT_EQ(p.volume.getMouseDragSensitivity(), 250);
    struct FaderCase
    {
        const char* name;
        ImageSlider& fader;
        int positions, cap, snap, sensitivity;
    };
    // In this table the stepped faders (positionCount 2 or 3) drag at 30 and the continuous ones
    // (0) at 90. Only the DCO bender snaps, with 12 steps.
    const FaderCase faders[] = {
        {"lforate", p.lforate, 0, 0, 0, 90},
        {"dcopwmvalue", p.dcopwmvalue, 0, 1, 0, 90},
        {"dcopwmmode", p.dcopwmmode, 3, 0, 0, 30},
        {"suboscmode", p.suboscmode, 3, 1, 0, 30},
        {"filterenvelopevalue", p.filterenvelopevalue, 0, 2, 0, 90},
        {"vcamode", p.vcamode, 2, 1, 0, 30},
        {"adsrmode", p.adsrmode, 3, 1, 0, 30},
        {"controlbenderdco", p.controlbenderdco, 0, 1, 12, 90},
        {"controlvelocityvolume", p.controlvelocityvolume, 0, 2, 0, 90},
    };
    for (const auto& f : faders)
    {
        EXPECT_EQ(f.fader.positionCount, f.positions) << f.name;
        EXPECT_EQ(f.fader.indicatorColour, f.cap) << f.name;
        EXPECT_EQ(f.fader.snapSteps, f.snap) << f.name;
        // Every fader in the table travels 77 px, whatever its kind.
        EXPECT_EQ(f.fader.travel, 77) << f.name;
        EXPECT_EQ(f.fader.getMouseDragSensitivity(), f.sensitivity) << f.name;
        EXPECT_EQ(f.fader.getSliderStyle(), juce::Slider::LinearVertical) << f.name;
        EXPECT_FALSE(f.fader.getWantsKeyboardFocus()) << f.name;
    }
    // Toggles: large and compact, never momentary.
    EXPECT_FALSE(p.lfosync.ledOnly);
    EXPECT_TRUE(p.fmpulse.ledOnly);
    // A toggle flips on each click instead of springing back.
    EXPECT_FALSE(p.arpenabled.momentary);
    EXPECT_TRUE(p.arpenabled.getClickingTogglesState());
    // Caption buttons.
    struct ButtonCase
    {
        ZarnButtonComponent& button;
        const char* caption;
        bool momentary;
    };
    // The momentary buttons are CLEAR, COLOR, PANIC, RESET, PAUSE and the logo hotspot. The rest
    // latch.
    const ButtonCase buttons[] = {
        {p.mpeEnabled, "MPE", false},          {p.mpePanelButton, "MPE", false},
        {p.midilearn, "MIDI LEARN", false},    {p.midilearndelete, "CLEAR", true},
        {p.midilock, "LOCK", false},           {p.colorButton, "COLOR", true},
        {p.portamentolinear, "LINEAR", false}, {p.polymode, "POLY", false},
        {p.noisefloor, "NOISE FLOOR", false},  {p.panic, "PANIC", true},
        {p.arpseqlock, "LOCK", false},         {p.arpseqhold, "HOLD", false},
        {p.filter12db, "12 dB", false},        {p.resetseq, "RESET", true},
        {p.seqrecord, "REC", false},           {p.seqpauserecord, "PAUSE", true},
        {p.logoHotspotButton, "XX", true},     {p.editNoteLengthButton, "EDIT NOTE LENGTH", false},
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ(b.button.caption, b.caption);
        EXPECT_EQ(b.button.momentary, b.momentary) << b.caption;
        // Every caption button must be visible, the hotspot included.
        EXPECT_TRUE(b.button.isVisible()) << b.caption;
    }
    // invisible is the button's own flag, apart from isVisible above. The hotspot stays visible
    // and clickable yet paints nothing, as the buttons tests check.
    EXPECT_TRUE(p.logoHotspotButton.invisible);
    // The MPE panel button has the same bounds as the MPE lamp (421, 13, 40 x 28) and is fully
    // transparent, so the lamp shows through it.
    EXPECT_EQ(p.mpePanelButton.getAlpha(), 0.0f);
    EXPECT_GT(p.getIndexOfChildComponent(&p.mpePanelButton), p.getIndexOfChildComponent(&p.mpeEnabled))
        << "the transparent button lies on top and takes the clicks";
    // Menus.
    EXPECT_EQ(p.arpmode.getNumItems(), 7);
    const std::pair<int, const char*> arpItems[] = {{1, "UP"},    {2, "U&D"},     {3, "U&D II"}, {4, "DOWN"},
                                                    {7, "AS PL"}, {5, "AS PL R"}, {6, "RND"}};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(p.arpmode.getItemId(i), arpItems[i].first);
        EXPECT_EQ(p.arpmode.getItemText(i), arpItems[i].second);
    }
    EXPECT_EQ(p.mainsyncmode.getItemText(3), "EXT 16");
    EXPECT_FALSE(p.mainsyncmode.getWantsKeyboardFocus());
    EXPECT_FALSE(p.mainsyncmode.isTextEditable());
    // Fully transparent text, no editing and no focus: the sync menu draws no text of its own.
    EXPECT_EQ(p.mainsyncmode.findColour(juce::ComboBox::textColourId), juce::Colour(0x00000000));
    // Sub-panels: built but not shown; the about panel sized to its image around the area's middle.
    EXPECT_FALSE(p.presetBrowser->isVisible());
    EXPECT_EQ(p.presetBrowser->getParentComponent(), nullptr);
    EXPECT_EQ(p.presetBrowser->getBounds(), p.getLocalBounds()) << "the browser covers the whole panel";
    EXPECT_EQ(p.mpeSettingsPanel->getParentComponent(), nullptr);
    EXPECT_EQ(p.logoPanel.getParentComponent(), nullptr);
    // (596, 278) is the middle of the 1192 x 556 panel with the strip hidden.
    EXPECT_EQ(p.logoPanel.getBounds().getCentre(), juce::Point<int>(596, 278));
    EXPECT_EQ(p.logoPanel.getWidth(), p.logoPanel.splashImage.getWidth());
    EXPECT_TRUE(p.tempoLed.isOpaque());
    // The tempo lamp and the panel both run timers as soon as the editor opens; the panel's ticks
    // every 200 ms.
    EXPECT_TRUE(p.tempoLed.isTimerRunning());
    EXPECT_TRUE(p.isTimerRunning());
    EXPECT_EQ(p.getTimerInterval(), 200);
    // The strip has bounds even while hidden. It reaches y 712 (554 + 158), inside the 722 height
    // the panel takes when the strip is shown.
    EXPECT_EQ(p.keyboardStrip.getBounds(), juce::Rectangle<int>(238, 554, 932, 158));
    // Unlike the preset browser and the MPE settings panel, also held by pointer, the sequencer
    // editor is attached as soon as the editor opens.
    EXPECT_EQ(p.sequencerEditor->getParentComponent(), &p);
}
