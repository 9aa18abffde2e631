// The panel's layout of the oscillator, filter and envelope rows, the arpeggiator and sequencer
// section and the bender and velocity row, and the cached background drawn under the controls.

#include "editor/ZarnScalableComponent.h"

#include "look/GraphicHelper.h"
#include "look/ZarnLookAndFeel.h"

// Lays out every row from a few anchors and fixed coordinates, then redraws the cached background
// for the new layout.
void ZarnScalableComponent::resized()
{
    // The fader rows hang off the pulse-width fader: moving that anchor moves them all.
    const auto anchor = dcopwmvalue.getBounds();
    // dx is the step between left edges, not the gap: a 32-pixel step leaves room for the fader
    // width plus its gap.
    const auto nextTo = [](const juce::Component& previous, int dx) { return previous.getX() + dx; };
    // Every fader in these rows takes the pulse-width fader's size, so changing the anchor's size
    // resizes them all.
    const auto placeFader = [&anchor](ImageSlider& fader, int x, int y)
    { fader.setBounds(x, y, anchor.getWidth(), anchor.getHeight()); };

    // With the first fader at 472 the row runs 472, 504, 536, 568. The larger steps of 68, 56 and
    // 52 open the wider gaps between the oscillator, filter, amplifier and envelope groups; for
    // example, noise sits at 568 + 68 = 636.
    placeFader(pulsevolume, 472, anchor.getY());
    placeFader(sawvolume, nextTo(pulsevolume, 32), anchor.getY());
    placeFader(suboscvolume, nextTo(sawvolume, 32), anchor.getY());
    placeFader(suboscmode, nextTo(suboscvolume, 32), anchor.getY());
    placeFader(noisevolume, nextTo(suboscmode, 68), anchor.getY());
    placeFader(filtercutoff, nextTo(noisevolume, 56), anchor.getY());
    placeFader(filterresonance, nextTo(filtercutoff, 32), anchor.getY());
    placeFader(filterenvelopevalue, nextTo(filterresonance, 52), anchor.getY());
    placeFader(filtermodulationvalue, nextTo(filterenvelopevalue, 32), anchor.getY());
    placeFader(filterkeyboardvalue, nextTo(filtermodulationvalue, 32), anchor.getY());
    placeFader(vcamode, nextTo(filterkeyboardvalue, 68), anchor.getY());
    placeFader(adsrmode, nextTo(vcamode, 68), anchor.getY());
    placeFader(adsrattack, nextTo(adsrmode, 52), anchor.getY());
    placeFader(adsrdecay, nextTo(adsrattack, 32), anchor.getY());
    placeFader(adsrsustain, nextTo(adsrdecay, 32), anchor.getY());
    placeFader(adsrrelease, nextTo(adsrsustain, 32), anchor.getY());

    // The arpeggiator column hangs off the tempo knob at (452, 343); the sync button sits 10
    // pixels to its right.
    arpseqtempo.setBounds(452, 343, 44, 44);
    arpseqsyncenabled.setBounds(arpseqtempo.getRight() + 10, arpseqtempo.getY(), 50, 45);
    // The rate label overlaps the bottom 12 pixels of the sync button and is 10 pixels narrower.
    arpRateLabel.setBounds(arpseqsyncenabled.getX(), arpseqsyncenabled.getBottom() - 12,
                           arpseqsyncenabled.getWidth() - 10, 17);
    // The arpeggiator and sequencer switches stack under the tempo knob with 16-pixel gaps:
    // arpenabled at y 343 + 44 + 16 = 403, seqenabled at 403 + 45 + 16 = 464.
    arpenabled.setBounds(arpseqtempo.getX(), arpseqtempo.getBottom() + 16, 50, 45);
    arpmode.setBounds(arpseqsyncenabled.getX() - 8, arpenabled.getY() + 8, 58, 24);
    seqenabled.setBounds(arpenabled.getX(), arpenabled.getBottom() + 16, 50, 45);
    arpseqlength.setBounds(arpseqsyncenabled.getX(), seqenabled.getY(), 44, 44);

    // The step editor is placed only when it exists; the same rectangle is built again below so
    // that the button row is placed either way.
    if (sequencerEditor != nullptr)
        sequencerEditor->setBounds(arpseqtempo.getX() + 116, 325, 588, 150);
    // With the tempo knob at x 452, this area spans x 568 to 1156 and y 325 to 475, so the buttons
    // sit at y 481.
    const juce::Rectangle<int> sequencerArea(arpseqtempo.getX() + 116, 325, 588, 150);
    const int buttonRowY = sequencerArea.getBottom() + 6;
    // Four 60-pixel buttons on a 64-pixel pitch start at 1156 - 380 = 776. The export label then
    // fills 1032 to 1156, ending flush with the area's right edge.
    resetseq.setBounds(sequencerArea.getRight() - 380, buttonRowY, 60, 28);
    seqrecord.setBounds(resetseq.getX() + 60 + 4, buttonRowY, 60, 28);
    seqpauserecord.setBounds(seqrecord.getX() + 60 + 4, buttonRowY, 60, 28);
    loadSequencerButton.setBounds(seqpauserecord.getX() + 60 + 4, buttonRowY, 60, 28);
    midiExportLabel.setBounds(loadSequencerButton.getRight() + 4, buttonRowY, 2 * 60 + 4, 28);
    editNoteLengthButton.setBounds(sequencerArea.getX(), buttonRowY, 2 * 60 + 4, 28);
    // The steps label sits 10 pixels right of the 124-pixel note-length button, level with the
    // lower part of the length knob.
    arpStepsLabel.setBounds(editNoteLengthButton.getRight() + 10, arpseqlength.getY() + 22,
                            arpmode.getWidth(), 17);

    // The FM switches sit at y 230 above their oscillator faders; the second row of small switches
    // sits at y 251.
    fmpulse.setBounds(pulsevolume.getX(), 230, 31, 26);
    fmsaw.setBounds(sawvolume.getX(), 230, 31, 26);
    fmsubosc.setBounds(suboscvolume.getX(), 230, 31, 26);
    fmnoise.setBounds(noisevolume.getX(), 230, 31, 26);
    fmintensity.setBounds(pulsevolume.getX(), 251, 100, 28);
    arpseqshuffle.setBounds(1035, 286, 120, 28);
    arpseqlock.setBounds(arpseqtempo.getX(), 288, 40, 24);
    arpseqhold.setBounds(arpseqlock.getRight() + 4, 288, 40, 24);
    filter12db.setBounds(filtercutoff.getX(), filtercutoff.getY() - 53, 40, 24);
    whitenoiseenabled.setBounds(noisevolume.getX(), 251, 31, 26);
    filtervolumecorrection.setBounds(filtercutoff.getX(), 251, 31, 26);
    filterenvelopevaluefullrange.setBounds(filterenvelopevalue.getX(), 251, 31, 26);
    adsrdecklick.setBounds(adsrattack.getX(), 251, 31, 26);

    // The bender and velocity row starts under the LFO fader at y 368. The 56-pixel step separates
    // the bender faders from the velocity faders.
    placeFader(controlbenderdco, dcolfovalue.getX(), 368);
    placeFader(controlbenderfilter, nextTo(controlbenderdco, 32), 368);
    placeFader(controlbendermodulation, nextTo(controlbenderfilter, 32), 368);
    placeFader(controlvelocityenvelope, nextTo(controlbendermodulation, 56), 368);
    placeFader(controlvelocityvolume, nextTo(controlvelocityenvelope, 32), 368);

    // Runs last, so the cached background is drawn for the panel's new size and the controls' new
    // places.
    rebuildBackgroundImage();
}

// Shadows under the controls, a faint darkening towards the top and bottom edges and the noise
// texture, drawn once per size change: blurring 35 shadows on every repaint would be far too slow.
// It holds nothing that depends on the theme, so a theme change keeps it.
void ZarnScalableComponent::rebuildBackgroundImage()
{
    // Kept at least 1 × 1 so a zero-sized panel still gets an image. It is created cleared, so
    // only the shadows, gradient and noise are drawn on it.
    backgroundImage =
        std::make_unique<juce::Image>(juce::Image::ARGB, juce::jmax(1, getWidth()),
                                      juce::jmax(1, getHeight()), true, juce::SoftwareImageType());
    juce::Graphics g(*backgroundImage);

    for (auto* knob : {&volume, &masterfinetune, &portamentointensity, &distortionamount})
        GraphicHelper::drawShadow(g, knob);
    GraphicHelper::drawShadow(g, &lforate);
    GraphicHelper::drawShadow(g, &lfowaveform);
    for (auto* fader : {&dcolfovalue, &dcopwmvalue, &dcopwmmode})
        GraphicHelper::drawShadow(g, fader);
    GraphicHelper::drawShadow(g, &dcorange);
    for (auto* fader : {&pulsevolume,
                        &sawvolume,
                        &suboscvolume,
                        &suboscmode,
                        &noisevolume,
                        &filtercutoff,
                        &filterresonance,
                        &filterenvelopevalue,
                        &filtermodulationvalue,
                        &filterkeyboardvalue,
                        &vcamode,
                        &adsrmode,
                        &adsrattack,
                        &adsrdecay,
                        &adsrsustain,
                        &adsrrelease,
                        &controlbenderfilter,
                        &controlbenderdco,
                        &controlbendermodulation,
                        &controlvelocityvolume,
                        &controlvelocityenvelope})
        GraphicHelper::drawShadow(g, fader);
    GraphicHelper::drawShadow(g, &arpseqtempo);
    GraphicHelper::drawShadow(g, &arpseqlength);
    GraphicHelper::drawShadow(g, &portamentomode);
    GraphicHelper::drawShadow(g, &octavetranspose);

    // The gradient runs from the bottom edge to the top, both ends at a faint black, with full
    // transparency at the midpoint. On a 600-pixel panel it fades to nothing at y 300.
    const auto height = (float)backgroundImage->getHeight();
    juce::ColourGradient edges(juce::Colour(0x11000000), 0.0f, height, juce::Colour(0x11000000), 0.0f, 0.0f,
                               false);
    edges.addColour(0.5, juce::Colour(0x00000000));
    g.setGradientFill(edges);
    g.fillAll();

    // The noise is tiled from the panel's origin and drawn only once an image has been loaded.
    if (noiseImage.isValid())
    {
        g.setTiledImageFill(noiseImage, 0, 0, 1.0f);
        g.fillAll();
    }
}

// The shadow image is compared by pointer. A rebuild creates the new image while the old one still
// exists, so its address differs and the next paint redraws the layer.
bool ZarnScalableComponent::ArtworkInputs::operator==(const ArtworkInputs& other) const
{
    return colours.background == other.colours.background && colours.frame == other.colours.frame &&
           colours.caption == other.colours.caption && keyboard == other.keyboard && shadows == other.shadows;
}

// Snapshot of everything the cached artwork layer is drawn from, compared on each paint.
ZarnScalableComponent::ArtworkInputs ZarnScalableComponent::readArtworkInputs() const
{
    return {artworkColours(), keyboardVisible, backgroundImage.get()};
}

// Any child moved or resized, added or removed, invalidates the cached layer, so the next paint
// redraws it.
void ZarnScalableComponent::childBoundsChanged(juce::Component*)
{
    artworkLayer.invalidate();
}

void ZarnScalableComponent::childrenChanged()
{
    artworkLayer.invalidate();
}

// The text is drawn first and the shadow image over it. Nothing is drawn when the image is missing
// or the clip is empty.
void ZarnScalableComponent::paintArtwork(juce::Graphics& g)
{
    drawText(g);
    if (backgroundImage != nullptr && !g.isClipEmpty())
        g.drawImageAt(*backgroundImage, 0, 0);
}

// The cached layer is redrawn only when its inputs differ from those it was last drawn from. If
// the layer reports it did not draw, the artwork is painted straight into g.
void ZarnScalableComponent::paint(juce::Graphics& g)
{
    const auto inputs = readArtworkInputs();
    if (!(inputs == artworkDrawnFrom))
    {
        artworkLayer.invalidate();
        artworkDrawnFrom = inputs;
    }
    if (!artworkLayer.draw(g, getLocalBounds(), [this](juce::Graphics& layer) { paintArtwork(layer); }))
        paintArtwork(g);
}
