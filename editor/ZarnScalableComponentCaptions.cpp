// Everything on the panel that is not a control, painted in code under the cached shadows:
// the background, section frames, value scales, captions and symbols.
//
// Most places are fixed design coordinates; the rest follow the current bounds of a control, read
// here when drawing, so the drawing follows the keyboard-dependent layout. paint() shows it from a
// layer that it draws again whenever a colour, the layout or the strip's visibility has changed.

#include "editor/ZarnScalableComponent.h"

#include "look/GraphicHelper.h"
#include "look/ZarnLookAndFeel.h"

namespace
{
using Just = juce::Justification;

juce::Font captionFont()
{
    return juce::Font("Verdana", 11.0f, juce::Font::bold).withHorizontalScale(0.8f);
}

juce::Font smallCaptionFont()
{
    return juce::Font("Verdana", 10.0f, juce::Font::bold).withHorizontalScale(0.8f);
}

void text(juce::Graphics& g, const juce::String& s, int x, int y, int w, int h, Just justification)
{
    g.drawText(s, x, y, w, h, justification, true);
}

// Lines drawn here directly share the glyphs' pen: 1.5 wide, mitred, flat ends.
void strokeLine(juce::Graphics& g, std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    bool first = true;
    for (auto point : points)
    {
        if (first)
            path.startNewSubPath(point);
        else
            path.lineTo(point);
        first = false;
    }
    g.strokePath(path, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Point<float> at(int x, int y)
{
    return {(float)x, (float)y};
}

// The vertical centre of the three-way branch glyphs; the glyph spreads its branches around it.
constexpr float optionGlyphCentre = 172.5f;

// A caption over a fader: a box at x - 38 of a fader is centred on the fader's track.
void aboveFader(juce::Graphics& g, const char* s, const juce::Component& fader, int y)
{
    text(g, s, fader.getX() - 38, y, 100, 20, Just::centredTop);
}

// Two lines beside one of the small toggles of the toggle row.
void besideToggle(juce::Graphics& g, const juce::Component& toggle, const char* first, const char* second)
{
    text(g, first, toggle.getX() + 24, 250, 100, 20, Just::topLeft);
    text(g, second, toggle.getX() + 24, 258, 100, 20, Just::topLeft);
}

void label(juce::Graphics& g, const char* s, int x, int y)
{
    text(g, s, x, y, 100, 20, Just::topLeft);
}

// The captions of a switch's positions, one under the other.
void column(juce::Graphics& g, int x, int w, std::initializer_list<std::pair<const char*, int>> rows,
            Just justification)
{
    for (const auto& [s, y] : rows)
        text(g, s, x, y, w, 20, justification);
}

struct Frame
{
    const char* title;
    int x, y, w, h;
    bool bottomBar, openRight, openLeft, filledTitle;
    int barThickness;
};

// The sections, left to right along the top row, then the bottom row.
constexpr Frame sectionFrames[] = {
    {"", 27, 53, 78, 235, false, false, true, true, 4},
    {"MODULATOR", 105, 53, 126, 235, false, false, false, true, 4},
    {"VCO", 231, 53, 224, 235, false, false, false, true, 4},
    {"SOURCE MIXER", 455, 53, 222, 235, false, false, false, true, 4},
    {"VCF", 677, 53, 204, 235, false, false, false, true, 4},
    {"VCA", 881, 53, 58, 235, false, false, false, true, 4},
    {"ENV", 939, 53, 226, 235, false, true, false, true, 4},
    {"", 27, 284, 204, 238, true, false, true, true, 4},
    {"PITCH / MOD", 231, 284, 120, 238, true, false, false, true, 4},
    {"VELOCITY", 351, 284, 92, 238, true, false, false, true, 4},
    {"ARPEGGIATOR / SEQUENCER", 443, 284, 722, 238, true, true, false, true, 4},
};
constexpr Frame keyboardFrame{"", 27, 460, 204, 252, true, true, true, false, 32};
} // namespace

ZarnScalableComponent::ArtworkColours ZarnScalableComponent::artworkColours() const
{
    // From the look, which every open editor shares: the panel sets none of these itself.
    auto& look = getLookAndFeel();
    ArtworkColours c;
    c.background = look.findColour(ZarnLookAndFeel::panelColourId);
    c.frame = look.findColour(ZarnLookAndFeel::frameColourId);
    c.caption = look.findColour(ZarnLookAndFeel::foregroundColourId);
    return c;
}

void ZarnScalableComponent::drawText(juce::Graphics& g)
{
    const auto colours = artworkColours();
    drawBackground(g, colours);
    drawSectionFrames(g, colours);
    drawScales(g, colours);
    drawCaptions(g, colours);
    drawToggleRow(g, colours);
    drawSwitchPositions(g, colours);
    drawSignalLines(g);
}

void ZarnScalableComponent::drawBackground(juce::Graphics& g, const ArtworkColours& colours)
{
    const auto darker = colours.background.darker(0.1f);
    const auto brighter = colours.background.brighter(0.06f);
    backgroundGradient = juce::ColourGradient(darker, 100.0f, 50.0f, darker, (float)getWidth() - 200.0f,
                                              (float)getHeight() - 50.0f, false);
    backgroundGradient.addColour(0.5, brighter);
    g.setGradientFill(backgroundGradient);
    g.fillAll();
}

void ZarnScalableComponent::drawSectionFrames(juce::Graphics& g, const ArtworkColours& colours)
{
    const auto drawFrame = [&](const Frame& f)
    {
        GraphicHelper::drawBorder(g, colours.frame, colours.background, colours.frame, f.title, (float)f.x,
                                  (float)f.y, (float)f.w, (float)f.h, f.bottomBar, f.openRight, f.openLeft,
                                  f.filledTitle, (float)f.barThickness);
    };
    for (const auto& f : sectionFrames)
        drawFrame(f);
    if (keyboardVisible)
        drawFrame(keyboardFrame);
}

void ZarnScalableComponent::drawScales(juce::Graphics& g, const ArtworkColours& colours)
{
    auto captionSoft = colours.caption.withAlpha((juce::uint8)0xcc);
    auto captionOpaque = colours.caption.withAlpha((juce::uint8)0xff);
    auto captionColour = colours.caption;

    // Beside the faders: one per fader group, spanning from its first to its last fader.
    const auto faderScale = [&](juce::Component& first, juce::Component& last)
    { GraphicHelper::drawScale(g, captionSoft, captionOpaque, first, last, "10", "5", "0"); };
    faderScale(lforate, lforate);
    faderScale(dcolfovalue, dcolfovalue);
    faderScale(dcopwmvalue, dcopwmvalue);
    faderScale(pulsevolume, suboscvolume);
    faderScale(noisevolume, noisevolume);
    faderScale(filtercutoff, filterresonance);
    faderScale(filterenvelopevalue, filterkeyboardvalue);
    faderScale(adsrattack, adsrrelease);
    faderScale(controlbenderdco, controlbendermodulation);
    faderScale(controlvelocityenvelope, controlvelocityvolume);

    // Around the knobs.
    for (auto* knob : {&volume, &portamentointensity, &distortionamount, &arpseqtempo, &arpseqlength})
        GraphicHelper::drawScale(g, knob, captionColour, 12);
    GraphicHelper::drawScale(g, &lfowaveform, captionColour, 4);
    GraphicHelper::drawScale(g, &dcorange, captionColour, 4);
    GraphicHelper::drawScale(g, &masterfinetune, captionColour, 2);
}

void ZarnScalableComponent::drawCaptions(juce::Graphics& g, const ArtworkColours& colours)
{
    g.setFont(captionFont());
    g.setColour(colours.caption);

    const auto sync = mainsyncmode.getBounds();
    text(g, "ARPEGGIATOR / SEQ", sync.getRight() + 10, sync.getY() + 2, 200, 20, Just::topLeft);
    text(g, "SYNC MODE", sync.getRight() + 10, sync.getY() + 12, 200, 20, Just::topLeft);
    text(g, "TUNE", 54, 94, 100, 20, Just::topLeft);
    text(g, "LFO/CLK", 112, 89, 100, 20, Just::topLeft);
    text(g, "RATE", 112, 98, 100, 20, Just::topLeft);
    text(g, "WAVEFORM", 162, 94, 100, 20, Just::topLeft);
    aboveFader(g, "MOD", dcolfovalue, 94);
    text(g, "RANGE", 299, 94, 100, 20, Just::topLeft);
    aboveFader(g, "PW", dcopwmvalue, 94);
    text(g, "SUB OSC", suboscvolume.getX() - 20, 94, 100, 20, Just::centredTop);
    aboveFader(g, "NOISE", noisevolume, 94);
    aboveFader(g, "FREQ", filtercutoff, 94);
    aboveFader(g, "RES", filterresonance, 94);
    aboveFader(g, "ENV", filterenvelopevalue, 94);
    aboveFader(g, "MOD", filtermodulationvalue, 94);
    aboveFader(g, "KYB", filterkeyboardvalue, 94);
    aboveFader(g, "A", adsrattack, 94);
    aboveFader(g, "D", adsrdecay, 94);
    aboveFader(g, "S", adsrsustain, 94);
    aboveFader(g, "R", adsrrelease, 94);

    const int benderCaptionY = controlbenderdco.getY() - 14;
    const int mpeCaptionY = controlbenderdco.getY() - 22;
    aboveFader(g, "VCO", controlbenderdco, benderCaptionY);
    aboveFader(g, "MPE 1", controlbenderfilter, mpeCaptionY);
    aboveFader(g, "VCF", controlbenderfilter, benderCaptionY);
    aboveFader(g, "MOD", controlbendermodulation, benderCaptionY);
    aboveFader(g, "ENV", controlvelocityenvelope, benderCaptionY);
    aboveFader(g, "MPE 2", controlvelocityvolume, mpeCaptionY);
    aboveFader(g, "VOL", controlvelocityvolume, benderCaptionY);
    text(g, "TEMPO", arpseqtempo.getX(), 480, arpseqtempo.getWidth(), 20, Just::centredTop);

    // Captions tied to a control (a negative offset puts them above it).
    auto& look = *ZarnLookAndFeel::singletonHolder.get();
    const auto tied = [&](juce::Component& control, const char* s, int dy, int dx)
    { look.drawButtonBottomText(g, control, s, dy, dx); };
    tied(arpseqsyncenabled, "SYNC", -53, -4);
    tied(arpseqtempo, "RATE", -52, 0);
    tied(arpseqlength, "STEPS", -52, 0);
    tied(arpenabled, "ARP", -48, -4);
    tied(seqenabled, "SEQ", -53, -4);
    tied(lfosync, "SYNC", 0, -4);
    tied(lfotrigger, "TRIG", 0, -4);
    tied(lfoinverted, "INV", 0, -4);
    tied(volume, "VOLUME", -52, 0);
    tied(portamentointensity, "PORTAMENTO", -52, 0);
    tied(distortionamount, "DISTORTION", -52, 0);
    tied(octavetranspose, "L    N    H", -22, 0);
    tied(portamentomode, "AUTO OFF  ON", -22, 0);
    tied(octavetranspose, "TRANSPOSE", 12, 0);
    tied(portamentomode, "PORTAMENTO", 12, 0);
}

// A darker band with two-line captions beside the small toggles, and the bars' captions.
void ZarnScalableComponent::drawToggleRow(juce::Graphics& g, const ArtworkColours& colours)
{
    g.setFont(smallCaptionFont());
    g.setColour(colours.background.darker(0.1f));
    g.fillRect(232, 245, 932, 39);
    g.setColour(colours.caption);
    besideToggle(g, dcolfovaluesnap, "SNAP TO", "NOTE");
    g.drawText("FILTER FM", fmintensity.getBounds(), Just::centred, true);
    besideToggle(g, whitenoiseenabled, "WHITE", "NOISE");
    besideToggle(g, filtervolumecorrection, "VOLUME", "COMP");
    besideToggle(g, filterenvelopevaluefullrange, "FULL RANGE", "ENVELOPE");
    besideToggle(g, adsrdecklick, "DE-CLICK", "ATTACK / RELEASE");
    // The shuffle bar is filled in the caption colour, so its caption takes the panel's.
    g.setColour(colours.background);
    g.drawText("SWING", arpseqshuffle.getBounds(), Just::centred, true);
}

// The captions and waveform symbols of the knobs' and switches' positions.
void ZarnScalableComponent::drawSwitchPositions(juce::Graphics& g, const ArtworkColours& colours)
{
    g.setFont(smallCaptionFont());
    g.setColour(colours.caption);

    GraphicHelper::drawTri(g, 159.0f, 153.0f, 5.0f);
    GraphicHelper::drawRect(g, 173.0f, 144.0f, 5.0f);
    label(g, "RANDOM", 192, 141);
    label(g, "NOISE", 202, 151);
    label(g, "16'", 286, 150);
    label(g, "8'", 304, 140);
    label(g, "4'", 320, 140);
    label(g, "2'", 336, 150);

    // Pulse-width source: LFO, manual, envelope from top to bottom.
    const auto pwm = dcopwmmode.getBounds();
    GraphicHelper::drawPulse(g, (float)pwm.getX() + 4.0f, 96.0f, true);
    GraphicHelper::drawOption3(g, (float)pwm.getRight() - 18.0f, optionGlyphCentre, false);
    column(g, pwm.getRight() - 6, 20, {{"LFO", 138}, {"MAN", 168}, {"ENV", 197}}, Just::topLeft);
    GraphicHelper::drawTri(g, 427.0f, 149.0f, 7.0f);
    GraphicHelper::drawEnv(g, 427.0f, 215.0f);

    // Sub oscillator: one octave down, two down, two down with the pulse form.
    const auto sub = suboscmode.getBounds();
    GraphicHelper::drawOption3(g, (float)sub.getRight() - 18.0f, optionGlyphCentre, false);
    column(g, sub.getRight() - 6, 30, {{"1 OCT", 138}, {"2 OCT", 168}, {"2 OCT", 197}}, Just::topLeft);
    GraphicHelper::drawRect(g, 602.0f, 149.0f, 7.0f);
    GraphicHelper::drawRect(g, 602.0f, 178.0f, 7.0f);
    GraphicHelper::drawPulse(g, 602.0f, 208.0f, false);

    GraphicHelper::drawPulse(g, (float)pulsevolume.getX() + 4.0f, 96.0f, false);
    const int saw = sawvolume.getX();
    strokeLine(g, {at(saw + 4, 103), at(saw + 18, 96), at(saw + 18, 103)});
    strokeLine(g, {at(369, 229), at(369, 237), at(404, 237), at(404, 229)});

    // Amplifier: envelope or gate.
    const int vca = vcamode.getX();
    column(g, vca - 18, 20, {{"ENV", 150}, {"GATE", 173}}, Just::topLeft);
    GraphicHelper::drawEnv(g, (float)vca - 18.0f, 169.0f);
    strokeLine(g, {at(vca - 18, 192), at(vca - 15, 192), at(vca - 15, 185), at(vca - 5, 185),
                   at(vca - 5, 192), at(vca - 2, 192)});

    // Envelope mode: gate plus trigger (three lines), gate, LFO.
    const int adsr = adsrmode.getX();
    GraphicHelper::drawOption3(g, (float)adsr + 2.0f, optionGlyphCentre, true);
    column(g, adsr - 40, 30, {{"GATE", 131}, {"+   ", 138}, {"TRIG", 145}, {"GATE", 168}, {"LFO", 197}},
           Just::topRight);
}

// Lines that join controls acting together, in the colour and font left by the symbols.
void ZarnScalableComponent::drawSignalLines(juce::Graphics& g)
{
    // Filter FM routing: the four source toggles joined, and led into the intensity bar.
    const int fmY = fmnoise.getY() + 8;
    strokeLine(g, {at(fmpulse.getX() + 22, fmY), at(fmsaw.getX() - 1, fmY)});
    strokeLine(g, {at(fmsaw.getX() + 22, fmY), at(fmsubosc.getX() - 1, fmY)});
    strokeLine(g, {at(fmsubosc.getX() + 22, fmY), at(fmnoise.getX() - 1, fmY)});
    const int fmDrop = fmsubosc.getRight() + 20;
    const int fmBarY = fmintensity.getBounds().getCentreY();
    strokeLine(g, {at(fmDrop, fmY), at(fmDrop, fmBarY), at(fmintensity.getRight() + 2, fmBarY)});

    // Portamento knob down to its mode switch, with a bracket over the switch.
    const int portamentoX = portamentointensity.getX() + portamentointensity.getWidth() / 2;
    const int barY = portamentomode.getY() - 20;
    strokeLine(g, {at(portamentoX, portamentointensity.getBottom() + 2), at(portamentoX, barY)});
    strokeLine(g, {at(portamentoX - 20, barY + 4), at(portamentoX - 20, barY), at(portamentoX + 20, barY),
                   at(portamentoX + 20, barY + 4)});

    // Arpeggiator toggle across to its mode menu.
    const int arpY = arpenabled.getY() - 6;
    const int arpModeX = arpmode.getBounds().getCentreX();
    strokeLine(g, {at(arpenabled.getX() + 6 + arpenabled.getWidth() / 2, arpY), at(arpModeX, arpY),
                   at(arpModeX, arpmode.getY() - 2)});
}
