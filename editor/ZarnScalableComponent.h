#pragma once

#include "editor/BoxedSimpleSlider.h"
#include "editor/PanelBrowserSeam.h"
#include "editor/PanelKeyboardSeam.h"
#include "editor/PanelPresetSeam.h"
#include "editor/PanelSequencerSeam.h"
#include "editor/ZarnDisplay.h"
#include "look/FilmStripKnob.h"
#include "look/FilmStripKnobHorizontal.h"
#include "look/ImageSlider.h"
#include "look/ImageToggleButton.h"
#include "look/LogoPanel.h"
#include "look/PixelExactLayer.h"
#include "look/ZarnButtonComponent.h"
#include "look/ZarnComboBox.h"
#include "look/ZarnIconButtonComponent.h"
#include "look/ZarnTempoLed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class ZarnCore;

// The editor's panel: one component of fixed design size (1192 wide, 722 high with the keyboard
// strip and 556 without) that holds every control, label and sub-panel as a member and is scaled
// as a whole by the editor, so nothing in here ever deals with window pixels.
//
// Controls bound to a parameter are named by their parameter id. The code is split by concern:
//   ZarnScalableComponent.cpp          construction, the control table, the attachments, teardown
//   ZarnScalableComponentLayout.cpp    resized(), paint(), the cached background and artwork layer
//   ZarnScalableComponentCaptions.cpp  the artwork: frames, scales, captions and symbols
//   ZarnScalableComponentThemes.cpp    the five colour themes
//   ZarnScalableComponentBehaviour.cpp button and slider reactions, the 200 ms status timer
//   ZarnScalableComponentSequencer.cpp, ...Presets.cpp, ...Browser.cpp, ...Keyboard.cpp
//                                      the sub-panels, each behind the member types of its seam header
class ZarnScalableComponent : public juce::Component,
                              public juce::Slider::Listener,
                              public juce::Button::Listener,
                              public juce::Timer,
                              public juce::DragAndDropContainer
{
public:
    static constexpr int designWidth = 1192;
    static constexpr int designHeightWithKeyboard = 722;
    static constexpr int designHeightWithoutKeyboard = 556;
    static constexpr int numThemes = 5;
    static constexpr int numAttachments = 68;
    static constexpr int statusTimerMs = 200;

    ZarnScalableComponent(ZarnCore* processor, juce::Component* editor);
    ~ZarnScalableComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The artwork follows the places of the controls.
    void childBoundsChanged(juce::Component* child) override;
    void childrenChanged() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;

    void initialize(ZarnCore* processor, juce::Component* editor);
    void setLookAndFeelColours();
    // The panel's background, frames, scales, captions and symbols, under the cached shadows,
    // drawn straight into g (paint() copies them from a layer drawn with this).
    void drawText(juce::Graphics& g);
    void updateInfo(juce::Component* changed);

    // The set-up every bar slider and every menu box of the panel gets.
    void setUpBarSlider(BoxedSimpleSlider& bar);
    void setUpComboBox(ZarnComboBox& box, juce::Rectangle<int> bounds);

    // One parameter binding of the control table: which control, which parameter, which kind.
    struct Attachment
    {
        enum Kind
        {
            slider,
            button,
            comboBox
        };
        Attachment(const juce::String& id, juce::Component& boundControl, Kind bindingKind)
            : parameterId(id), control(boundControl), kind(bindingKind)
        {
        }
        virtual ~Attachment() = default;
        const juce::String& parameterId;
        juce::Component& control;
        const Kind kind;
    };

    //==============================================================================
    // Members in construction order.
    juce::ColourGradient backgroundGradient;
    LogoPanel logoPanel;
    ZarnButtonComponent logoHotspotButton;
    ZarnButtonComponent colorButton;
    FilmStripKnob volume;
    FilmStripKnobHorizontal octavetranspose;
    FilmStripKnob portamentointensity;
    FilmStripKnob distortionamount;
    FilmStripKnobHorizontal portamentomode;
    ZarnButtonComponent portamentolinear;
    FilmStripKnob masterfinetune;
    juce::Label fineTuneLabel;
    ZarnButtonComponent midilearn, midilearndelete, midilock, polymode, panic, noisefloor;
    ImageSlider lforate;
    FilmStripKnob lfowaveform;
    ImageToggleButton lfotrigger, lfosync, lfoinverted;
    juce::Label lfoRateLabel;
    ZarnTempoLed tempoLed;
    ImageSlider dcolfovalue, dcopwmvalue, dcopwmmode;
    FilmStripKnob dcorange;
    ImageToggleButton dcolfovaluesnap;
    ImageSlider pulsevolume, sawvolume, suboscvolume, suboscmode, noisevolume;
    ImageToggleButton whitenoiseenabled;
    ImageSlider filtercutoff, filterresonance, filterenvelopevalue, filtermodulationvalue,
        filterkeyboardvalue;
    ImageToggleButton filterenvelopevaluefullrange, filtervolumecorrection;
    ZarnButtonComponent filter12db;
    ImageSlider vcamode, adsrmode, adsrattack, adsrdecay, adsrsustain, adsrrelease;
    ImageToggleButton adsrdecklick;
    ImageSlider controlbenderfilter, controlbenderdco, controlbendermodulation, controlvelocityvolume,
        controlvelocityenvelope;
    ZarnButtonComponent arpseqlock, arpseqhold;
    ImageToggleButton arpseqsyncenabled;
    FilmStripKnob arpseqtempo;
    juce::Label arpRateLabel;
    FilmStripKnob arpseqlength;
    juce::Label arpStepsLabel;
    PanelLoadSequencerButton loadSequencerButton;
    ZarnButtonComponent editNoteLengthButton;
    BoxedSimpleSlider arpseqshuffle;
    ImageToggleButton arpenabled;
    ZarnComboBox arpmode;
    ImageToggleButton seqenabled;
    ZarnButtonComponent resetseq, seqrecord, seqpauserecord;
    std::unique_ptr<PanelSequencerEditor> sequencerEditor;
    PanelMidiExportLabel midiExportLabel;
    PanelPresetComponent presetComponent;
    std::unique_ptr<PanelPresetBrowser> presetBrowser;
    std::unique_ptr<ZarnIconButtonComponent> browserButton, saveButton, undoButton, redoButton;
    ZarnComboBox mainsyncmode;
    ImageToggleButton fmpulse, fmsaw, fmsubosc, fmnoise;
    BoxedSimpleSlider fmintensity;
    ZarnButtonComponent mpeEnabled;
    ZarnButtonComponent mpePanelButton;
    std::unique_ptr<PanelMpeSettingsPanel> mpeSettingsPanel;
    std::array<std::unique_ptr<Attachment>, numAttachments> attachments;
    juce::Label tuningStatusLabel;
    std::unique_ptr<juce::Drawable> makerLogo, productLogo;
    juce::TooltipWindow tooltipWindow{nullptr, 700};
    int colourTheme = 0;
    ZarnCore* core = nullptr; // not owned
    // Declared before the keyboard strip, whose wheels report to it, so it outlives them.
    ZarnDisplay parameterDisplay;
    PanelKeyboardStrip keyboardStrip;
    std::unique_ptr<juce::Image> backgroundImage;
    bool keyboardVisible = false;
    PanelPresetDialogs presetDialogs;
    juce::Image noiseImage;

private:
    // Set while the attachments are made and until their first updates have arrived: a button that
    // an attachment switches on then only shows the stored state, and the panel's button groups
    // must not answer it by writing parameters.
    bool attachingControls = false;
    // Drags in progress on the panel's sliders: an undo step is not cut in the middle of a gesture.
    int slidersBeingDragged = 0;

    void startUndoStep();

    // The panel's controls, one row each: the set-up walks the rows in their order, the attachments
    // walk them in the binding order their rows give.
    struct ControlRow;
    std::vector<ControlRow> controlTable();
    void setUpControls();
    void makeAttachments();
    void setUpMpePanelButton();
    void setUpTempoLed();
    void setUpTuningStatusLabel();
    void setUpLogoPanel();
    void setUpLogoHotspot();
    void setUpLogos();
    void rebuildBackgroundImage();

    // The artwork and the shadows above it, as paint() shows them under the controls.
    void paintArtwork(juce::Graphics& g);
    // The parts of drawText(), in the order they are drawn.
    struct ArtworkColours
    {
        juce::Colour background, frame, caption;
    };
    ArtworkColours artworkColours() const;
    void drawBackground(juce::Graphics& g, const ArtworkColours& colours);
    void drawSectionFrames(juce::Graphics& g, const ArtworkColours& colours);
    void drawScales(juce::Graphics& g, const ArtworkColours& colours);
    void drawCaptions(juce::Graphics& g, const ArtworkColours& colours);
    void drawToggleRow(juce::Graphics& g, const ArtworkColours& colours);
    void drawSwitchPositions(juce::Graphics& g, const ArtworkColours& colours);
    void drawSignalLines(juce::Graphics& g);
    // What the artwork reads besides the places of the controls (which invalidate the layer as
    // they change): the theme colours in the look, which another editor may change, the strip's
    // visibility and the shadow image.
    struct ArtworkInputs
    {
        ArtworkColours colours;
        bool keyboard = false;
        const juce::Image* shadows = nullptr;
        bool operator==(const ArtworkInputs& other) const;
    };
    ArtworkInputs readArtworkInputs() const;
    // The artwork drawn once and copied on every paint until one of its inputs changes: a moving
    // control then costs a copy of its own area, not the whole artwork clipped to it.
    PixelExactLayer artworkLayer;
    ArtworkInputs artworkDrawnFrom;

    // Sub-panels (one file each, see above).
    void createMpeSettingsPanel(ZarnCore* processor);
    void initializeKeyboardStrip();
    void mpeAreaClicked();
    void applyKeyboardStripColours(juce::Colour accent, juce::Colour background);

    void createSequencerEditor(ZarnCore* processor);
    void initializeSequencerMembers();
    void showSequencerEditor();
    void editNoteLengthClicked();
    void refreshSequencerColours();

    void initializePresetStrip(juce::Component* editor);
    void saveIconPressed();
    void refreshPresetField();

    void createPresetBrowser();
    void browserIconPressed();

    friend class ZarnComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZarnScalableComponent)
};
