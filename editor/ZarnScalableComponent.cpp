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

#include <utility>

namespace
{
using Tree = juce::AudioProcessorValueTreeState;

// A binding of the control table: the framework's (or our) attachment object together with what
// it binds, so the table can be read back.
template <typename Binding> struct BoundControl : ZarnScalableComponent::Attachment
{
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

enum CapColour
{
    orange = 0,
    green = 1,
    yellow = 2
};

constexpr int faderWidth = 40;
constexpr int faderHeight = 127;
constexpr int faderTravel = 77;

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
    parameterDisplay.setBounds(33, 324, 192, 80);
    keyboardVisible = false;
    createMpeSettingsPanel(processor);
    createSequencerEditor(processor);
    setSize(designWidth, designHeightWithKeyboard);
    initialize(processor, editor);
}

ZarnScalableComponent::~ZarnScalableComponent()
{
    // The attachments go first, while every control they are bound to still exists.
    for (auto& attachment : attachments)
        attachment.reset();
    stopTimer();
}

//==============================================================================
void ZarnScalableComponent::initialize(ZarnCore* processor, juce::Component* editor)
{
    core = processor;

    noiseImage = juce::ImageFileFormat::loadFrom(BinaryData::noise_png, (size_t)BinaryData::noise_pngSize);

    auto* look = ZarnLookAndFeel::singletonHolder.get();
    for (const auto& [id, colour] : frameworkColours)
        look->setColour(id, juce::Colour(colour));
    look->makeDefault();

    initializePresetStrip(editor);
    createPresetBrowser();
    setUpControls();

    logoPanel.setUp(LogoPanel::loadSplashImage(), this);
    logoPanel.setCentrePosition(LogoPanel::centreX, LogoPanel::centreY);

    logoHotspotButton.initialize("XX", 1);
    logoHotspotButton.invisible = true;
    logoHotspotButton.setBounds(0, 0, 240, 40);
    logoHotspotButton.setToggleState(false, juce::dontSendNotification);
    logoHotspotButton.setColour(100, juce::Colour(0x00646464));
    logoHotspotButton.setColour(99, juce::Colour(0x00646464));
    logoHotspotButton.addListener(this);
    addAndMakeVisible(logoHotspotButton);

    setUpBarSlider(arpseqshuffle);

    setUpLogos();

    colourTheme = core->getProperties().getUserSettings()->getIntValue(backgroundColourTypeProperty, 0);
    setLookAndFeelColours();

    showSequencerEditor();
    repaint();

    makeAttachments();

    initializeKeyboardStrip();
    startTimer(statusTimerMs);
}

//==============================================================================
// The control table, in the order the panel sets its controls up.
void ZarnScalableComponent::setUpControls()
{
    const auto knob = [this](FilmStripKnob& k, int x, int y, int steps)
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
    };
    const auto threeWaySwitch = [this](FilmStripKnobHorizontal& s, int x, int y)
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
    };
    const auto fader = [this](ImageSlider& f, int x, int y, int positions, int cap, int dragSteps = 0)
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
    };
    const auto toggle = [this](ImageToggleButton& t, int x, int y, bool compact)
    {
        t.setBounds(x, y, compact ? 30 : 50, compact ? 26 : 45);
        t.momentary = false;
        t.ledOnly = compact;
        t.setClickingTogglesState(true);
        t.setWantsKeyboardFocus(false);
        addAndMakeVisible(t);
        t.addListener(this);
    };
    enum Listen
    {
        quiet,
        listened
    };
    const auto captionButton = [this](ZarnButtonComponent& b, const char* caption, int momentary,
                                      juce::Rectangle<int> bounds, bool switchOff, Listen listen)
    {
        b.initialize(caption, momentary);
        if (!bounds.isEmpty())
            b.setBounds(bounds);
        if (switchOff)
            b.setToggleState(false, juce::dontSendNotification);
        addAndMakeVisible(b);
        if (listen == listened)
            b.addListener(this);
    };
    const auto label =
        [this](juce::Label& l, juce::Rectangle<int> bounds, juce::uint32 outline, const char* text)
    {
        if (!bounds.isEmpty())
            l.setBounds(bounds);
        l.setJustificationType(juce::Justification::centred);
        l.setColour(juce::Label::outlineColourId, juce::Colour(outline));
        l.setFont(juce::Font(11.0f, juce::Font::bold));
        l.setText(text, juce::dontSendNotification);
        addAndMakeVisible(l);
    };
    const auto comboBox = [this](ZarnComboBox& c, juce::Rectangle<int> bounds,
                                 std::initializer_list<std::pair<int, const char*>> items)
    {
        setUpComboBox(c, bounds);
        for (const auto& [id, text] : items)
            c.addItem(text, id);
    };
    const auto iconButton = [this](std::unique_ptr<ZarnIconButtonComponent>& icon, const char* svg,
                                   int svgSize, juce::Rectangle<int> bounds)
    {
        icon = std::make_unique<ZarnIconButtonComponent>(resourceText(svg, svgSize), juce::Colour(0xff797979),
                                                         juce::Colour(0xffaaaaaa), true);
        icon->setBounds(bounds);
        icon->addListener(this);
        addAndMakeVisible(*icon);
    };

    const auto display = parameterDisplay.getBounds();
    const auto strip = presetComponent.getBounds();

    knob(masterfinetune, 44, 152, 1000);
    label(fineTuneLabel, {44, 206, 45, 17}, 0xcc323232, "0");

    captionButton(mpeEnabled, "MPE", 0, {strip.getX() - 45, strip.getY(), 40, 28}, true, quiet);
    mpePanelButton.initialize("MPE", 0);
    mpePanelButton.setBounds(mpeEnabled.getBounds());
    mpePanelButton.onClick = [this] { mpeAreaClicked(); };
    mpePanelButton.setAlpha(0.0f);
    addAndMakeVisible(mpePanelButton);

    iconButton(browserButton, BinaryData::insert_drive_file24px_svg,
               BinaryData::insert_drive_file24px_svgSize, {strip.getRight() + 5, 14, 24, 26});
    iconButton(saveButton, BinaryData::save24px_svg, BinaryData::save24px_svgSize,
               {browserButton->getRight(), browserButton->getY() - 1, 24, 29});
    iconButton(undoButton, BinaryData::undo24px_svg, BinaryData::undo24px_svgSize,
               {saveButton->getRight() + 7, browserButton->getY(), 20, 26});
    iconButton(redoButton, BinaryData::redo24px_svg, BinaryData::redo24px_svgSize,
               {undoButton->getRight() + 3, browserButton->getY(), 20, 26});

    captionButton(midilearn, "MIDI LEARN", 0, {redoButton->getRight() + 5, strip.getY(), 70, 28}, false,
                  quiet);
    captionButton(midilearndelete, "CLEAR", 1, {midilearn.getRight() + 5, strip.getY(), 40, 28}, false,
                  quiet);
    captionButton(midilock, "LOCK", 0, {midilearndelete.getRight() + 5, strip.getY(), 40, 28}, false, quiet);
    captionButton(colorButton, "COLOR", 1, {getWidth() - 84, strip.getY(), 60, 28}, true, listened);

    knob(volume, 44, 525, 1000);
    threeWaySwitch(octavetranspose, 43, 606);
    threeWaySwitch(portamentomode, 112, 606);
    knob(portamentointensity, 114, 525, 1000);
    knob(distortionamount, 114, 525, 1000);
    captionButton(portamentolinear, "LINEAR", 0,
                  {portamentomode.getRight() + 14, portamentomode.getY() + 13, 50, 24}, false, quiet);
    captionButton(polymode, "POLY", 0, {display.getX(), display.getBottom() + 5, 80, 24}, false, listened);
    captionButton(noisefloor, "NOISE FLOOR", 0, {display.getX(), polymode.getBottom() + 5, 80, 24}, false,
                  quiet);
    comboBox(mainsyncmode, {display.getX(), noisefloor.getBottom() + 5, 80, 24},
             {{1, "TRIGGER"}, {2, "HOST"}, {3, "MIDI CLK"}, {4, "EXT 16"}});
    captionButton(panic, "PANIC", 1, {display.getRight() - 60, display.getBottom() + 5, 60, 45}, false,
                  quiet);

    fader(lforate, 121, 110, 0, orange);
    knob(lfowaveform, 166, 152, 4);
    toggle(lfosync, 113, 227, false);
    toggle(lfotrigger, 149, 227, false);
    toggle(lfoinverted, 185, 227, false);
    label(lfoRateLabel, {167, 206, 45, 17}, 0xcc323232, "-");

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

    fader(dcolfovalue, 247, 110, 0, orange);
    fader(dcopwmvalue, 358, 110, 0, green);
    knob(dcorange, 293, 152, 4);
    fader(dcopwmmode, 393, 110, 3, orange);
    toggle(dcolfovaluesnap, 247, 251, true);

    fader(pulsevolume, 462, 110, 0, orange);
    fader(sawvolume, 486, 110, 0, orange);
    fader(suboscvolume, 510, 110, 0, orange);
    fader(suboscmode, 543, 110, 3, green);
    fader(noisevolume, 609, 110, 0, orange);
    toggle(fmpulse, 463, 230, true);
    toggle(fmsaw, 487, 230, true);
    toggle(fmsubosc, 511, 230, true);
    toggle(fmnoise, 610, 230, true);

    setUpBarSlider(fmintensity);

    toggle(whitenoiseenabled, 610, 251, true);

    fader(filtercutoff, 664, 110, 0, orange);
    fader(filterresonance, 688, 110, 0, orange);
    fader(filterenvelopevalue, 732, 110, 0, yellow);
    fader(filtermodulationvalue, 755, 110, 0, yellow);
    fader(filterkeyboardvalue, 780, 110, 0, yellow);
    toggle(filterenvelopevaluefullrange, 732, 251, true);
    toggle(filtervolumecorrection, 664, 251, true);

    fader(vcamode, 840, 110, 2, green);
    fader(adsrmode, 895, 110, 3, green);
    fader(adsrattack, 929, 110, 0, orange);
    fader(adsrdecay, 952, 110, 0, orange);
    fader(adsrsustain, 977, 110, 0, orange);
    fader(adsrrelease, 1000, 110, 0, orange);
    toggle(adsrdecklick, 891, 251, true);

    fader(controlbenderdco, 247, 340, 0, green, 12);
    fader(controlbenderfilter, 271, 340, 0, green);
    fader(controlbendermodulation, 295, 340, 0, green);
    fader(controlvelocityenvelope, 349, 340, 0, yellow);
    fader(controlvelocityvolume, 372, 340, 0, yellow);

    captionButton(arpseqlock, "LOCK", 0, {}, false, quiet);
    captionButton(arpseqhold, "HOLD", 0, {}, false, quiet);
    captionButton(filter12db, "12 dB", 0, {}, false, quiet);
    toggle(arpseqsyncenabled, 479, 320, false);
    knob(arpseqtempo, 421, 345, 1000);
    label(arpRateLabel, {}, 0x00323232, "-");
    label(arpStepsLabel, {}, 0x00b4b4b4, "-");
    knob(arpseqlength, 529, 345, 1000);
    toggle(arpenabled, 425, 419, false);
    comboBox(arpmode, {475, 396, 50, 24},
             {{1, "UP"}, {2, "U&D"}, {3, "U&D II"}, {4, "DOWN"}, {7, "AS PL"}, {5, "AS PL R"}, {6, "RND"}});
    toggle(seqenabled, 532, 419, false);
    captionButton(resetseq, "RESET", 1, {}, true, listened);
    captionButton(seqrecord, "REC", 0, {}, true, quiet);
    captionButton(seqpauserecord, "PAUSE", 1, {}, true, quiet);
    initializeSequencerMembers(); // "LOAD", the note-length button and the MIDI drag-out label

    tuningStatusLabel.setBounds(320, 492, 500, 20);
    tuningStatusLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(tuningStatusLabel);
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
    const auto makeLogo = [this](std::unique_ptr<juce::Drawable>& logo, const char* svg, int svgSize,
                                 juce::Rectangle<int> bounds, juce::Rectangle<float> fitInto)
    {
        logo.reset();
        if (auto xml = juce::XmlDocument::parse(resourceText(svg, svgSize)))
            logo = juce::Drawable::createFromSVG(*xml);
        if (logo == nullptr)
            return; // the embedded documents always parse; a broken build just shows no logo
        logo->setBounds(bounds);
        logo->replaceColour(juce::Colour(0xffed1f24), juce::Colour(0xaa000000));
        logo->setTransformToFit(fitInto, juce::RectanglePlacement::centred);
        addAndMakeVisible(*logo);
    };
    makeLogo(makerLogo, BinaryData::zarn_svg, BinaryData::zarn_svgSize, {25, 20, 109, 100}, {0, 0, 100, 32});
    makeLogo(productLogo, BinaryData::quendel_svg, BinaryData::quendel_svgSize,
             {makerLogo != nullptr ? makerLogo->getRight() - 6 : 128, 20, 220, 100}, {0, 0, 280, 32});
}

//==============================================================================
void ZarnScalableComponent::makeAttachments()
{
    auto& tree = *core->getParams().hostTree;
    int next = 0;
    const auto store = [this, &next](std::unique_ptr<Attachment> attachment)
    {
        jassert(next < numAttachments);
        attachments[(size_t)next++] = std::move(attachment);
    };
    const auto bindSlider = [&](const juce::String& id, juce::Slider& control)
    {
        store(std::make_unique<BoundControl<ZarnSliderAttachment>>(id, control, Attachment::slider, tree, id,
                                                                   control, &parameterDisplay));
    };
    const auto bindButton = [&](const juce::String& id, juce::Button& control)
    {
        store(std::make_unique<BoundControl<Tree::ButtonAttachment>>(id, control, Attachment::button, tree,
                                                                     id, control));
    };
    const auto bindComboBox = [&](const juce::String& id, juce::ComboBox& control)
    {
        store(std::make_unique<BoundControl<Tree::ComboBoxAttachment>>(id, control, Attachment::comboBox,
                                                                       tree, id, control));
    };

    attachingControls = true;

    bindSlider(paramVolume, volume);
    bindSlider(paramMasterFineTune, masterfinetune);
    bindSlider(paramOctaveTranspose, octavetranspose);
    bindSlider(paramPortamentoIntensity, portamentointensity);
    bindSlider(paramDistortionAmount, distortionamount);
    bindSlider(paramPortamentoMode, portamentomode);
    bindButton(paramPortamentoLinear, portamentolinear);
    bindButton(paramMidiLearn, midilearn);
    bindButton(paramMidiLock, midilock);
    bindButton(paramMidiLearnDelete, midilearndelete);
    bindButton(paramPolymode, polymode);
    bindButton(paramPanic, panic);
    bindSlider(paramLfoRate, lforate);
    bindSlider(paramLfoWaveform, lfowaveform);
    bindButton(paramLfoTrigger, lfotrigger);
    bindButton(paramLfoSync, lfosync);
    bindButton(paramLfoInverted, lfoinverted);
    bindSlider(paramDcoLfoValue, dcolfovalue);
    bindSlider(paramDcoPwmValue, dcopwmvalue);
    bindSlider(paramDcoPwmMode, dcopwmmode);
    bindSlider(paramDcoRange, dcorange);
    bindButton(paramDcoLfoValueSnap, dcolfovaluesnap);
    bindSlider(paramPulseVolume, pulsevolume);
    bindSlider(paramSawVolume, sawvolume);
    bindSlider(paramSubOscVolume, suboscvolume);
    bindSlider(paramSubOscMode, suboscmode);
    bindSlider(paramNoiseVolume, noisevolume);
    bindButton(paramWhiteNoiseEnabled, whitenoiseenabled);
    bindSlider(paramFilterCutoff, filtercutoff);
    bindSlider(paramFilterResonance, filterresonance);
    bindSlider(paramFilterEnvelopeValue, filterenvelopevalue);
    bindSlider(paramFilterModulationValue, filtermodulationvalue);
    bindSlider(paramFilterKeyboardValue, filterkeyboardvalue);
    bindButton(paramFilterEnvelopeValueFullRange, filterenvelopevaluefullrange);
    bindButton(paramFilterVolumeCorrection, filtervolumecorrection);
    bindSlider(paramVcaMode, vcamode);
    bindSlider(paramAdsrMode, adsrmode);
    bindSlider(paramAdsrAttack, adsrattack);
    bindSlider(paramAdsrDecay, adsrdecay);
    bindSlider(paramAdsrSustain, adsrsustain);
    bindSlider(paramAdsrRelease, adsrrelease);
    bindButton(paramAdsrDeclick, adsrdecklick);
    bindSlider(paramControlBenderFilter, controlbenderfilter);
    bindSlider(paramControlBenderDco, controlbenderdco);
    bindSlider(paramControlBenderModulation, controlbendermodulation);
    bindSlider(paramControlVelocityVolume, controlvelocityvolume);
    bindSlider(paramControlVelocityEnvelope, controlvelocityenvelope);
    bindButton(paramArpSeqLock, arpseqlock);
    bindButton(paramArpSeqHold, arpseqhold);
    bindButton(paramFilter12dB, filter12db);
    bindButton(paramArpSeqSyncEnabled, arpseqsyncenabled);
    bindSlider(paramArpSeqTempo, arpseqtempo);
    bindSlider(paramArpSeqLength, arpseqlength);
    bindSlider(paramArpSeqShuffle, arpseqshuffle);
    bindButton(paramArpEnabled, arpenabled);
    bindComboBox(paramArpMode, arpmode);
    bindButton(paramSeqEnabled, seqenabled);
    bindButton(paramResetSeq, resetseq);
    bindButton(paramSeqRecord, seqrecord);
    bindButton(paramSeqPauseRecord, seqpauserecord);
    bindComboBox(paramMainSyncMode, mainsyncmode);
    bindButton(paramNoiseFloor, noisefloor);
    bindButton(paramFmPulse, fmpulse);
    bindButton(paramFmSaw, fmsaw);
    bindButton(paramFmSubOsc, fmsubosc);
    bindButton(paramFmNoise, fmnoise);
    bindSlider(paramFmIntensity, fmintensity);
    bindButton(paramMpeEnabled, mpeEnabled);
    jassert(next == numAttachments);

    // On the message thread every attachment has shown its parameter by now. Made from another
    // thread (a VST3 host's view on Linux is created under the message manager's lock), their
    // first updates are messages already queued; the guard ends with a message queued behind them.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        attachingControls = false;
    else
        juce::MessageManager::callAsync(
            [panel = juce::Component::SafePointer<ZarnScalableComponent>(this)]
            {
                if (panel != nullptr)
                    panel->attachingControls = false;
            });
}
