/*
 * Builds the synth's main editor panel and binds its controls to the host parameter tree. The
 * constructor places the parameter display, then creates the MPE panel and the sequencer editor,
 * sizes the panel and calls `initialize`. `initialize` writes framework colours into the shared
 * look, then sets up the preset strip, the browser, every control, the logos and the theme, and
 * attaches parameters before starting the status timer. The controls are described once, in
 * `controlTable`, and that table is read twice. `setUpControls` runs each row's set-up in table
 * order, and `makeAttachments` binds the bound rows in their numbered binding order. The
 * destructor drops every attachment before any control it binds goes away.
 */
#include "editor/ZarnScalableComponent.h"

#include "BinaryData.h"
#include "editor/ZarnSliderAttachment.h"
#include "look/ZarnLookAndFeel.h"
#include "processor/Params.h"
#include "processor/api/ZarnConstants.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include "engine/LfoHandler.h"
#include "engine/SynthEngine.h"

#include <functional>
#include <utility>
#include <vector>

namespace
{
using Tree = juce::AudioProcessorValueTreeState;

// A binding of the control table: the framework's (or our) attachment object together with what
// it binds, so the table can be read back.
template <typename Binding> struct BoundControl : ZarnScalableComponent::Attachment
{
    // The first three arguments go to the `Attachment` base, which records what is bound so the
    // table can be read back. All remaining arguments are forwarded unchanged to construct
    // `binding`.
    template <typename... Args>
    BoundControl(const juce::String& id, juce::Component& control, Kind kind, Args&&... args)
        : Attachment(id, control, kind), binding(std::forward<Args>(args)...)
    {
    }
    Binding binding;
};

// The framework colours every editor writes into the editor look.
const std::pair<int, juce::uint32> frameworkColours[] = {
    {0x1000900, 0x80646464}, // popup menu: highlighted item background
    {0x1000281, 0x99a0a0a0}, // label: text (the theme replaces it)
    {0x1003830, 0xff262323}, // table header: highlight
    {0x1003800, 0xffaaaaaa}, // table header: text
    {0x1002800, 0xff121212}, // list box: background
    {0x1002820, 0xffaaaaaa}, // list box: text
    {0x1000103, 0xffaaffaa}, // text button: text when on
    {0x1000102, 0xffaaaaaa}, // text button: text when off
    {0x1000100, 0xff888888}, // text button: button
    {0x1000101, 0xff888888}, // text button: button when on
    {0x1000200, 0x00000000}, // text editor: background
    {0x1000201, 0xffaaaaaa}, // text editor: text
    {0x1000202, 0x00262323}, // text editor: highlight
    {0x1000203, 0xffaaaaaa}, // text editor: highlighted text
    {0x1000206, 0x22aaaaaa}, // text editor: focused outline
};

// Passed as the `cap` argument of a fader and stored in its `indicatorColour`.
enum CapColour
{
    orange = 0,
    green = 1,
    yellow = 2
};

// Every fader is 40 by 127 pixels with 77 pixels of travel.
constexpr int faderWidth = 40;
constexpr int faderHeight = 127;
constexpr int faderTravel = 77;

// Reads exactly `size` bytes as UTF-8, so the embedded resource does not need a terminating zero.
juce::String resourceText(const char* data, int size)
{
    return juce::String::fromUTF8(data, size);
}
} // namespace

//==============================================================================
ZarnScalableComponent::ZarnScalableComponent(ZarnCore* processor, juce::Component* editor)
    : parameterDisplay(processor),
      keyboardStrip(processor->getKeyboardState(), processor->getMpeProcessor(),
                    processor->getKeyboardBridge(), *processor->getParams().noHostTree, &parameterDisplay)
{
    tempoLed.setOpaque(true);

    addAndMakeVisible(parameterDisplay);
    // `controlTable` derives the places of the poly, noise floor, sync mode and panic controls
    // from these bounds, so they must be set before `initialize` runs.
    parameterDisplay.setBounds(33, 324, 192, 80);
    keyboardVisible = false;
    createMpeSettingsPanel(processor);
    createSequencerEditor(processor);
    // The size is set before `initialize` because the COLOR button is placed at `getWidth() - 84`.
    setSize(designWidth, designHeightWithKeyboard);
    initialize(processor, editor);
}

ZarnScalableComponent::~ZarnScalableComponent()
{
    // The attachments go first, while every control they are bound to still exists.
    for (auto& attachment : attachments)
        attachment.reset();
    // The timer stops only after the attachments are gone.
    stopTimer();
}

//==============================================================================
void ZarnScalableComponent::initialize(ZarnCore* processor, juce::Component* editor)
{
    // `core` must be set first, because the tempo LED set-up, the theme lookup and
    // `makeAttachments` all read it.
    core = processor;

    noiseImage = juce::ImageFileFormat::loadFrom(BinaryData::noise_png, (size_t)BinaryData::noise_pngSize);

    auto* look = ZarnLookAndFeel::singletonHolder.get();
    for (const auto& [id, colour] : frameworkColours)
        look->setColour(id, juce::Colour(colour));
    // Making the look the default after writing the colours means components without a look of
    // their own draw with these values.
    look->makeDefault();

    initializePresetStrip(editor);
    createPresetBrowser();
    // `controlTable` reads `presetComponent`'s bounds to place the icon buttons and the MIDI learn
    // buttons, so the preset strip is initialised first.
    setUpControls();

    // This runs after the controls, so the logos are added, and stacked, above them.
    setUpLogos();

    // A theme missing from the user settings falls back to 0.
    colourTheme = core->getProperties().getUserSettings()->getIntValue(backgroundColourTypeProperty, 0);
    setLookAndFeelColours();

    showSequencerEditor();
    repaint();

    // The attachments bind to controls that `setUpControls` has already created and configured.
    // `iconButton` rows only get their component inside set-up.
    makeAttachments();

    initializeKeyboardStrip();
    startTimer(statusTimerMs);
}

//==============================================================================
// One row of the control table: the control, how it is set up and, for a control that follows a
// parameter, which one and its place in the order the bindings are made. The set-up walks the rows
// in their order, which is also the order the controls are stacked in; the bindings are made in
// their own order, the order in which the stored parameters first reach their controls.
struct ZarnScalableComponent::ControlRow
{
    // `bindable` says whether the control may take a parameter, and `kind` picks the attachment
    // type used to bind it. Rows built by `label`, `iconButton` and `own` are not bindable.
    struct Control
    {
        juce::Component* component = nullptr; // null for one its own set-up creates
        bool bindable = false;
        Attachment::Kind kind = Attachment::slider;
        std::function<void()> setUp;
    };
    struct Binding
    {
        // Points at a parameter id string that must outlive the table, because the table is
        // rebuilt and read again in `makeAttachments`.
        const juce::String* parameterId = nullptr;
        int place = 0; // counted from 1
    };

    ControlRow(Control c) : control(std::move(c)) {}
    // Giving a binding to a control that can't take one trips the assertion in debug builds.
    ControlRow(Control c, Binding b) : control(std::move(c)), binding(b) { jassert(control.bindable); }
    bool isBound() const { return binding.parameterId != nullptr; }

    Control control;
    Binding binding;
};

// The control table, in the order the panel sets its controls up.
std::vector<ZarnScalableComponent::ControlRow> ZarnScalableComponent::controlTable()
{
    using Control = ControlRow::Control;
    // A 44-pixel rotary knob. With `steps` equal to 4, it gets drag sensitivity 100 and ends with
    // a 0.2 interval instead of 0.001. Only the volume and master fine-tune knobs reset to 0.5 on
    // double-click.
    const auto knob = [this](FilmStripKnob& k, int x, int y, int steps) -> Control
    {
        return {&k, true, Attachment::slider,
                [this, &k, x, y, steps]
                {
                    k.setBounds(x, y, 44, 44);
                    k.stepCount = steps;
                    k.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                    k.setSliderStyle(juce::Slider::RotaryVerticalDrag);
                    k.setRange(0.0, 1.0, 0.001);
                    if (steps == 4)
                        k.setMouseDragSensitivity(100);
                    k.setWantsKeyboardFocus(false);
                    addAndMakeVisible(k);
                    k.addListener(this);
                    if (&k == &volume || &k == &masterfinetune)
                        k.setDoubleClickReturnValue(true, 0.5);
                    if (steps == 4)
                        k.setRange(0.0, 1.0, 0.2);
                }};
    };
    // The range and style are set twice. The final calls make the switch a horizontal linear
    // slider with a 0.2 interval, keeping whatever minimum and maximum it already had.
    const auto threeWaySwitch = [this](FilmStripKnobHorizontal& s, int x, int y) -> Control
    {
        return {&s, true, Attachment::slider,
                [this, &s, x, y]
                {
                    s.setBounds(x, y, 44, 14);
                    s.stepCount = 3;
                    s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                    s.setSliderStyle(juce::Slider::RotaryVerticalDrag);
                    s.setRange(s.getMinimum(), s.getMaximum(), 0.001);
                    s.setWantsKeyboardFocus(false);
                    addAndMakeVisible(s);
                    s.addListener(this);
                    s.setSliderStyle(juce::Slider::LinearHorizontal);
                    s.setRange(s.getMinimum(), s.getMaximum(), 0.2);
                }};
    };
    // A fader with `positions > 0` is stepped: 0.333 interval and drag sensitivity 30. A fader
    // with zero positions is continuous: 0.0001 interval and sensitivity 90. `dragSteps` defaults
    // to 0 and goes to `snapSteps`; in the table, only the DCO bender fader passes 12.
    const auto fader = [this](ImageSlider& f, int x, int y, int positions, int cap,
                              int dragSteps = 0) -> Control
    {
        return {&f, true, Attachment::slider,
                [this, &f, x, y, positions, cap, dragSteps]
                {
                    f.setBounds(x, y, faderWidth, faderHeight);
                    f.positionCount = positions;
                    f.travel = faderTravel;
                    f.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
                    f.indicatorColour = cap;
                    f.setSliderStyle(juce::Slider::LinearVertical);
                    f.setRange(f.getMinimum(), f.getMaximum(), 0.0001);
                    f.setMouseDragSensitivity(positions > 0 ? 30 : 90);
                    f.setSliderSnapsToMousePosition(false);
                    f.setWantsKeyboardFocus(false);
                    addAndMakeVisible(f);
                    f.addListener(this);
                    if (positions > 0)
                        f.setRange(f.getMinimum(), f.getMaximum(), 0.333);
                    f.snapSteps = dragSteps;
                }};
    };
    const auto barSlider = [this](BoxedSimpleSlider& bar) -> Control {
        return {&bar, true, Attachment::slider, [this, &bar] { setUpBarSlider(bar); }};
    };
    // A compact toggle is a 30 x 26 LED-only button, and the full-size one is 50 x 45. Every
    // toggle latches on click.
    const auto toggle = [this](ImageToggleButton& t, int x, int y, bool compact) -> Control
    {
        return {&t, true, Attachment::button,
                [this, &t, x, y, compact]
                {
                    t.setBounds(x, y, compact ? 30 : 50, compact ? 26 : 45);
                    t.momentary = false;
                    t.ledOnly = compact;
                    t.setClickingTogglesState(true);
                    t.setWantsKeyboardFocus(false);
                    addAndMakeVisible(t);
                    t.addListener(this);
                }};
    };
    // Says whether the panel registers itself as a listener on a caption button.
    enum Listen
    {
        quiet,
        listened
    };
    // Empty bounds leave the button's position alone here. `switchOff` clears the toggle state
    // without sending a notification, so no listener or parameter hears about it.
    const auto captionButton = [this](ZarnButtonComponent& b, const char* caption, int momentary,
                                      juce::Rectangle<int> bounds, bool switchOff, Listen listen) -> Control
    {
        return {&b, true, Attachment::button,
                [this, &b, caption, momentary, bounds, switchOff, listen]
                {
                    b.initialize(caption, momentary);
                    if (!bounds.isEmpty())
                        b.setBounds(bounds);
                    if (switchOff)
                        b.setToggleState(false, juce::dontSendNotification);
                    addAndMakeVisible(b);
                    if (listen == listened)
                        b.addListener(this);
                }};
    };
    // Labels are never bound. The outline colour and text are fixed at set-up, and empty bounds
    // are left unset.
    const auto label = [this](juce::Label& l, juce::Rectangle<int> bounds, juce::uint32 outline,
                              const char* text) -> Control
    {
        return {&l, false, Attachment::slider,
                [this, &l, bounds, outline, text]
                {
                    if (!bounds.isEmpty())
                        l.setBounds(bounds);
                    l.setJustificationType(juce::Justification::centred);
                    l.setColour(juce::Label::outlineColourId, juce::Colour(outline));
                    l.setFont(juce::Font(11.0f, juce::Font::bold));
                    l.setText(text, juce::dontSendNotification);
                    addAndMakeVisible(l);
                }};
    };
    // Items are added in list order with the given ids. In the arp mode list, the ids don't follow
    // the display order, because an item's id, not its position, is what the box reports as its
    // selection.
    const auto comboBox = [this](ZarnComboBox& c, juce::Rectangle<int> bounds,
                                 std::vector<std::pair<int, const char*>> items) -> Control
    {
        return {&c, true, Attachment::comboBox,
                [this, &c, bounds, items]
                {
                    setUpComboBox(c, bounds);
                    for (const auto& [id, text] : items)
                        c.addItem(text, id);
                }};
    };
    // The button is only created when the set-up runs, so its row has no component and can't be
    // bound. The `unique_ptr` is captured by reference so the set-up can fill it.
    const auto iconButton = [this](std::unique_ptr<ZarnIconButtonComponent>& icon, const char* svg,
                                   int svgSize, juce::Rectangle<int> bounds) -> Control
    {
        return {nullptr, false, Attachment::slider,
                [this, &icon, svg, svgSize, bounds]
                {
                    icon = std::make_unique<ZarnIconButtonComponent>(
                        resourceText(svg, svgSize), juce::Colour(0xff797979), juce::Colour(0xffaaaaaa), true);
                    icon->setBounds(bounds);
                    icon->addListener(this);
                    addAndMakeVisible(*icon);
                }};
    };
    // A control with a set-up of its own.
    const auto own = [this](juce::Component& c, void (ZarnScalableComponent::*setUp)()) -> Control {
        return {&c, false, Attachment::slider, [this, setUp] { (this->*setUp)(); }};
    };
    // Only the address of `id` is kept, so the id string must outlive every later read of the
    // table.
    const auto bound = [](const juce::String& id, int place) { return ControlRow::Binding{&id, place}; };

    // Places that follow from the strip, the parameter display and the controls before them.
    const auto display = parameterDisplay.getBounds();
    const auto strip = presetComponent.getBounds();
    // Each icon is placed from the right edge of the one before it. For example, save starts
    // exactly at browser's right edge, one pixel higher and 29 tall, and undo starts 7 pixels
    // after save.
    const juce::Rectangle<int> browserIcon{strip.getRight() + 5, 14, 24, 26};
    const juce::Rectangle<int> saveIcon{browserIcon.getRight(), browserIcon.getY() - 1, 24, 29};
    const juce::Rectangle<int> undoIcon{saveIcon.getRight() + 7, browserIcon.getY(), 20, 26};
    const juce::Rectangle<int> redoIcon{undoIcon.getRight() + 3, browserIcon.getY(), 20, 26};
    const juce::Rectangle<int> learn{redoIcon.getRight() + 5, strip.getY(), 70, 28};
    const juce::Rectangle<int> clear{learn.getRight() + 5, strip.getY(), 40, 28};
    const juce::Rectangle<int> lock{clear.getRight() + 5, strip.getY(), 40, 28};
    const juce::Rectangle<int> portamentoSwitch{112, 606, 44, 14};
    const juce::Rectangle<int> poly{display.getX(), display.getBottom() + 5, 80, 24};
    const juce::Rectangle<int> noiseFloor{display.getX(), poly.getBottom() + 5, 80, 24};

    using namespace BinaryData;
    // Rows are set up, and so stacked, in this order. `bound(id, n)` gives the row slot n - 1 of
    // the attachments array, whatever its position in the list. `mpePanelButton` follows
    // `mpeEnabled`, so it can copy that button's bounds and sit above it.
    return {
        {knob(masterfinetune, 44, 152, 1000), bound(paramMasterFineTune, 2)},
        {label(fineTuneLabel, {44, 206, 45, 17}, 0xcc323232, "0")},
        {captionButton(mpeEnabled, "MPE", 0, {strip.getX() - 45, strip.getY(), 40, 28}, true, quiet),
         bound(paramMpeEnabled, 68)},
        {own(mpePanelButton, &ZarnScalableComponent::setUpMpePanelButton)},
        {iconButton(browserButton, insert_drive_file24px_svg, insert_drive_file24px_svgSize, browserIcon)},
        {iconButton(saveButton, save24px_svg, save24px_svgSize, saveIcon)},
        {iconButton(undoButton, undo24px_svg, undo24px_svgSize, undoIcon)},
        {iconButton(redoButton, redo24px_svg, redo24px_svgSize, redoIcon)},
        {captionButton(midilearn, "MIDI LEARN", 0, learn, false, quiet), bound(paramMidiLearn, 8)},
        {captionButton(midilearndelete, "CLEAR", 1, clear, false, quiet), bound(paramMidiLearnDelete, 10)},
        {captionButton(midilock, "LOCK", 0, lock, false, quiet), bound(paramMidiLock, 9)},
        {captionButton(colorButton, "COLOR", 1, {getWidth() - 84, strip.getY(), 60, 28}, true, listened)},
        {knob(volume, 44, 525, 1000), bound(paramVolume, 1)},
        {threeWaySwitch(octavetranspose, 43, 606), bound(paramOctaveTranspose, 3)},
        {threeWaySwitch(portamentomode, portamentoSwitch.getX(), portamentoSwitch.getY()),
         bound(paramPortamentoMode, 6)},
        {knob(portamentointensity, 114, 525, 1000), bound(paramPortamentoIntensity, 4)},
        {knob(distortionamount, 114, 525, 1000), bound(paramDistortionAmount, 5)},
        {captionButton(portamentolinear, "LINEAR", 0,
                       {portamentoSwitch.getRight() + 14, portamentoSwitch.getY() + 13, 50, 24}, false,
                       quiet),
         bound(paramPortamentoLinear, 7)},
        {captionButton(polymode, "POLY", 0, poly, false, listened), bound(paramPolymode, 11)},
        {captionButton(noisefloor, "NOISE FLOOR", 0, noiseFloor, false, quiet), bound(paramNoiseFloor, 62)},
        {comboBox(mainsyncmode, {display.getX(), noiseFloor.getBottom() + 5, 80, 24},
                  {{1, "TRIGGER"}, {2, "HOST"}, {3, "MIDI CLK"}, {4, "EXT 16"}}),
         bound(paramMainSyncMode, 61)},
        {captionButton(panic, "PANIC", 1, {display.getRight() - 60, display.getBottom() + 5, 60, 45}, false,
                       quiet),
         bound(paramPanic, 12)},

        {fader(lforate, 121, 110, 0, orange), bound(paramLfoRate, 13)},
        {knob(lfowaveform, 166, 152, 4), bound(paramLfoWaveform, 14)},
        {toggle(lfosync, 113, 227, false), bound(paramLfoSync, 16)},
        {toggle(lfotrigger, 149, 227, false), bound(paramLfoTrigger, 15)},
        {toggle(lfoinverted, 185, 227, false), bound(paramLfoInverted, 17)},
        {label(lfoRateLabel, {167, 206, 45, 17}, 0xcc323232, "-")},
        {own(tempoLed, &ZarnScalableComponent::setUpTempoLed)},

        {fader(dcolfovalue, 247, 110, 0, orange), bound(paramDcoLfoValue, 18)},
        {fader(dcopwmvalue, 358, 110, 0, green), bound(paramDcoPwmValue, 19)},
        {knob(dcorange, 293, 152, 4), bound(paramDcoRange, 21)},
        {fader(dcopwmmode, 393, 110, 3, orange), bound(paramDcoPwmMode, 20)},
        {toggle(dcolfovaluesnap, 247, 251, true), bound(paramDcoLfoValueSnap, 22)},

        {fader(pulsevolume, 462, 110, 0, orange), bound(paramPulseVolume, 23)},
        {fader(sawvolume, 486, 110, 0, orange), bound(paramSawVolume, 24)},
        {fader(suboscvolume, 510, 110, 0, orange), bound(paramSubOscVolume, 25)},
        {fader(suboscmode, 543, 110, 3, green), bound(paramSubOscMode, 26)},
        {fader(noisevolume, 609, 110, 0, orange), bound(paramNoiseVolume, 27)},
        {toggle(fmpulse, 463, 230, true), bound(paramFmPulse, 63)},
        {toggle(fmsaw, 487, 230, true), bound(paramFmSaw, 64)},
        {toggle(fmsubosc, 511, 230, true), bound(paramFmSubOsc, 65)},
        {toggle(fmnoise, 610, 230, true), bound(paramFmNoise, 66)},
        {barSlider(fmintensity), bound(paramFmIntensity, 67)},
        {toggle(whitenoiseenabled, 610, 251, true), bound(paramWhiteNoiseEnabled, 28)},

        {fader(filtercutoff, 664, 110, 0, orange), bound(paramFilterCutoff, 29)},
        {fader(filterresonance, 688, 110, 0, orange), bound(paramFilterResonance, 30)},
        {fader(filterenvelopevalue, 732, 110, 0, yellow), bound(paramFilterEnvelopeValue, 31)},
        {fader(filtermodulationvalue, 755, 110, 0, yellow), bound(paramFilterModulationValue, 32)},
        {fader(filterkeyboardvalue, 780, 110, 0, yellow), bound(paramFilterKeyboardValue, 33)},
        {toggle(filterenvelopevaluefullrange, 732, 251, true), bound(paramFilterEnvelopeValueFullRange, 34)},
        {toggle(filtervolumecorrection, 664, 251, true), bound(paramFilterVolumeCorrection, 35)},

        {fader(vcamode, 840, 110, 2, green), bound(paramVcaMode, 36)},
        {fader(adsrmode, 895, 110, 3, green), bound(paramAdsrMode, 37)},
        {fader(adsrattack, 929, 110, 0, orange), bound(paramAdsrAttack, 38)},
        {fader(adsrdecay, 952, 110, 0, orange), bound(paramAdsrDecay, 39)},
        {fader(adsrsustain, 977, 110, 0, orange), bound(paramAdsrSustain, 40)},
        {fader(adsrrelease, 1000, 110, 0, orange), bound(paramAdsrRelease, 41)},
        {toggle(adsrdecklick, 891, 251, true), bound(paramAdsrDeclick, 42)},

        {fader(controlbenderdco, 247, 340, 0, green, 12), bound(paramControlBenderDco, 44)},
        {fader(controlbenderfilter, 271, 340, 0, green), bound(paramControlBenderFilter, 43)},
        {fader(controlbendermodulation, 295, 340, 0, green), bound(paramControlBenderModulation, 45)},
        {fader(controlvelocityenvelope, 349, 340, 0, yellow), bound(paramControlVelocityEnvelope, 47)},
        {fader(controlvelocityvolume, 372, 340, 0, yellow), bound(paramControlVelocityVolume, 46)},

        {captionButton(arpseqlock, "LOCK", 0, {}, false, quiet), bound(paramArpSeqLock, 48)},
        {captionButton(arpseqhold, "HOLD", 0, {}, false, quiet), bound(paramArpSeqHold, 49)},
        {captionButton(filter12db, "12 dB", 0, {}, false, quiet), bound(paramFilter12dB, 50)},
        {toggle(arpseqsyncenabled, 479, 320, false), bound(paramArpSeqSyncEnabled, 51)},
        {knob(arpseqtempo, 421, 345, 1000), bound(paramArpSeqTempo, 52)},
        {label(arpRateLabel, {}, 0x00323232, "-")},
        {label(arpStepsLabel, {}, 0x00b4b4b4, "-")},
        {knob(arpseqlength, 529, 345, 1000), bound(paramArpSeqLength, 53)},
        {toggle(arpenabled, 425, 419, false), bound(paramArpEnabled, 55)},
        {comboBox(
             arpmode, {475, 396, 50, 24},
             {{1, "UP"}, {2, "U&D"}, {3, "U&D II"}, {4, "DOWN"}, {7, "AS PL"}, {5, "AS PL R"}, {6, "RND"}}),
         bound(paramArpMode, 56)},
        {toggle(seqenabled, 532, 419, false), bound(paramSeqEnabled, 57)},
        {captionButton(resetseq, "RESET", 1, {}, true, listened), bound(paramResetSeq, 58)},
        {captionButton(seqrecord, "REC", 0, {}, true, quiet), bound(paramSeqRecord, 59)},
        {captionButton(seqpauserecord, "PAUSE", 1, {}, true, quiet), bound(paramSeqPauseRecord, 60)},
        // "LOAD", the note-length button and the MIDI drag-out label
        {own(loadSequencerButton, &ZarnScalableComponent::initializeSequencerMembers)},

        {own(tuningStatusLabel, &ZarnScalableComponent::setUpTuningStatusLabel)},
        {own(logoPanel, &ZarnScalableComponent::setUpLogoPanel)},
        {own(logoHotspotButton, &ZarnScalableComponent::setUpLogoHotspot)},
        {barSlider(arpseqshuffle), bound(paramArpSeqShuffle, 54)},
    };
}

void ZarnScalableComponent::setUpControls()
{
    // Each call rebuilds the table, so the bounds worked out from the strip and the display are
    // the ones current at this moment.
    for (const auto& row : controlTable())
        row.control.setUp();
}

// A transparent button with the same bounds as the MPE switch, stacked above it, so clicks there
// reach `mpeAreaClicked` instead of the switch.
void ZarnScalableComponent::setUpMpePanelButton()
{
    mpePanelButton.initialize("MPE", 0);
    mpePanelButton.setBounds(mpeEnabled.getBounds());
    mpePanelButton.onClick = [this] { mpeAreaClicked(); };
    mpePanelButton.setAlpha(0.0f);
    addAndMakeVisible(mpePanelButton);
}

void ZarnScalableComponent::setUpTempoLed()
{
    // The LED reads the engine's LFO handler through `core`, polls at its own interval, and holds
    // a latching LED button at its top-left corner.
    tempoLed.setBounds(177, 116, 22, 20);
    tempoLed.setLfo(*core->getSynthEngine().lfoHandler);
    tempoLed.ledOn = false;
    tempoLed.startTimer(ZarnTempoLed::pollIntervalMs);
    tempoLed.ledButton.setBounds(0, 0, 18, 11);
    tempoLed.ledButton.ledOnly = true;
    tempoLed.ledButton.setClickingTogglesState(true);
    tempoLed.ledButton.setWantsKeyboardFocus(false);
    tempoLed.addAndMakeVisible(tempoLed.ledButton);
    addAndMakeVisible(tempoLed);
}

void ZarnScalableComponent::setUpTuningStatusLabel()
{
    tuningStatusLabel.setBounds(320, 492, 500, 20);
    tuningStatusLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(tuningStatusLabel);
}

void ZarnScalableComponent::setUpLogoPanel()
{
    logoPanel.setUp(LogoPanel::loadSplashImage(), this);
    logoPanel.setCentrePosition(LogoPanel::centreX, LogoPanel::centreY);
}

// An invisible 240 x 40 button over the top-left corner of the panel. It is switched off without
// notification, and the two colour ids it sets are both made fully transparent.
void ZarnScalableComponent::setUpLogoHotspot()
{
    logoHotspotButton.initialize("XX", 1);
    logoHotspotButton.invisible = true;
    logoHotspotButton.setBounds(0, 0, 240, 40);
    logoHotspotButton.setToggleState(false, juce::dontSendNotification);
    logoHotspotButton.setColour(100, juce::Colour(0x00646464));
    logoHotspotButton.setColour(99, juce::Colour(0x00646464));
    logoHotspotButton.addListener(this);
    addAndMakeVisible(logoHotspotButton);
}

//==============================================================================
void ZarnScalableComponent::setUpBarSlider(BoxedSimpleSlider& bar)
{
    bar.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    bar.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    bar.setRange(0.0, 1.0, 0.01);
    bar.setMouseDragSensitivity(100);
    bar.setSliderSnapsToMousePosition(false);
    bar.fillColour = juce::Colour(0xff787878);
    bar.setWantsKeyboardFocus(false);
    bar.addListener(this);
    addAndMakeVisible(bar);
}

// The box paints its own text and frame, so the framework's text and outline are made invisible;
// keyboard focus is switched off after the non-editable set-up, which would allow it again.
void ZarnScalableComponent::setUpComboBox(ZarnComboBox& box, juce::Rectangle<int> bounds)
{
    box.setEditableText(false);
    box.setColour(juce::ComboBox::textColourId, juce::Colour(0x00000000));
    box.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
    box.setWantsKeyboardFocus(false);
    addAndMakeVisible(box);
    box.setBounds(bounds);
}

//==============================================================================
void ZarnScalableComponent::setUpLogos()
{
    // Any earlier logo is dropped first. If the SVG text fails to parse, or no drawable comes
    // back, the logo stays null and the function returns.
    const auto makeLogo = [this](std::unique_ptr<juce::Drawable>& logo, const char* svg, int svgSize,
                                 juce::Rectangle<int> bounds, juce::Rectangle<float> fitInto)
    {
        logo.reset();
        if (auto xml = juce::XmlDocument::parse(resourceText(svg, svgSize)))
            logo = juce::Drawable::createFromSVG(*xml);
        if (logo == nullptr)
            return; // the embedded documents always parse; a broken build just shows no logo
        logo->setBounds(bounds);
        // One fixed colour in the artwork is swapped for another before the drawing is scaled to
        // fit `fitInto`.
        logo->replaceColour(juce::Colour(0xffed1f24), juce::Colour(0xaa000000));
        logo->setTransformToFit(fitInto, juce::RectanglePlacement::centred);
        addAndMakeVisible(*logo);
    };
    makeLogo(makerLogo, BinaryData::zarn_svg, BinaryData::zarn_svgSize, {25, 20, 109, 100}, {0, 0, 100, 32});
    // The fallback of 128 equals what the maker logo's bounds give: 25 + 109 - 6.
    makeLogo(productLogo, BinaryData::quendel_svg, BinaryData::quendel_svgSize,
             {makerLogo != nullptr ? makerLogo->getRight() - 6 : 128, 20, 220, 100}, {0, 0, 280, 32});
}

//==============================================================================
void ZarnScalableComponent::makeAttachments()
{
    auto& tree = *core->getParams().hostTree;
    const auto table = controlTable();
    // One slot per binding place, all null at the start. Each bound row fills exactly one slot.
    std::array<const ControlRow*, numAttachments> inBindingOrder{};
    for (const auto& row : table)
        if (row.isBound())
        {
            // Places count from 1, so place 1 goes to slot 0. A place that is out of range or
            // already taken trips the assertion.
            const auto place = (size_t)row.binding.place - 1;
            jassert(place < inBindingOrder.size() && inBindingOrder[place] == nullptr);
            inBindingOrder[place] = &row;
        }

    // The row's `kind` decides both the attachment type and the cast of its component. A slider
    // row gets `ZarnSliderAttachment`, which also reports to the parameter display.
    const auto bind = [&](const ControlRow& row) -> std::unique_ptr<Attachment>
    {
        const auto& id = *row.binding.parameterId;
        auto& control = *row.control.component;
        switch (row.control.kind)
        {
        case Attachment::slider:
            return std::make_unique<BoundControl<ZarnSliderAttachment>>(
                id, control, Attachment::slider, tree, id, static_cast<juce::Slider&>(control),
                &parameterDisplay);
        case Attachment::button:
            return std::make_unique<BoundControl<Tree::ButtonAttachment>>(
                id, control, Attachment::button, tree, id, static_cast<juce::Button&>(control));
        case Attachment::comboBox:
            return std::make_unique<BoundControl<Tree::ComboBoxAttachment>>(
                id, control, Attachment::comboBox, tree, id, static_cast<juce::ComboBox&>(control));
        }
        // Only reached for a kind the switch does not handle.
        jassertfalse;
        return nullptr;
    };

    // Raised before any attachment exists, so callbacks caused by an attachment's first update can
    // tell they come from binding and not from the user.
    attachingControls = true;

    for (size_t i = 0; i < inBindingOrder.size(); ++i)
    {
        // Every slot must be filled by some row. A gap in the places trips the assertion here.
        jassert(inBindingOrder[i] != nullptr);
        attachments[i] = bind(*inBindingOrder[i]);
    }

    // On the message thread every attachment has shown its parameter by now. Made from another
    // thread (a VST3 host's view on Linux is created under the message manager's lock), their
    // first updates are messages already queued; the guard ends with a message queued behind them.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        attachingControls = false;
    else
        juce::MessageManager::callAsync(
            [panel = juce::Component::SafePointer<ZarnScalableComponent>(this)]
            {
                // The `SafePointer` is null if the panel was deleted before the queued message
                // ran, and then the flag is left alone.
                if (panel != nullptr)
                    panel->attachingControls = false;
            });
}
