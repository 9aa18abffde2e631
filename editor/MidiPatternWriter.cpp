#include "editor/MidiPatternWriter.h"

#include "engine/SequencerStep.h"
#include "engine/SequencerStepController.h"
#include "processor/api/VerifiedFile.h"

namespace MidiPatternWriter
{
namespace
{
// A sixteenth note at 960 ticks per quarter.
constexpr float ticksPerSixteenth = 240.0f;
// Envelope-slide notes are held a tenth of a step into the next one.
constexpr double slideOverlap = 0.1;
constexpr int channel = 1;
constexpr juce::uint8 noteOffVelocity = 127;

int midiVelocityFor(float velocity)
{
    // The offset of 1.27 keeps a stored 0 audible (1) and lets 1 reach 127.
    return juce::jlimit(0, 127, juce::roundToInt(velocity * 127.0f + 1.27f));
}
} // namespace

juce::MidiMessageSequence buildPatternEvents(const SequencerStepController& steps, float speedFactor)
{
    juce::MidiMessageSequence events;
    if (!(speedFactor > 0.0f))
        return events;

    double t = 0.0;
    for (int j = 0; j < steps.getNumberOfSteps(); ++j)
    {
        const double stepTicks = ticksPerSixteenth / speedFactor;
        const auto& step = steps.getStep(j);
        if (!step.pause)
        {
            // Offsets outside the MIDI range wrap round rather than clip, as the note number is
            // taken modulo 128.
            const int note = (step.noteoffset.load() + 60) & 0x7f;
            const bool slide = step.slideadsr;
            events.addEvent(
                juce::MidiMessage::noteOn(channel, note, (juce::uint8)midiVelocityFor(step.velocity)), t);

            const double duration = stepTicks * (slide ? 1.0 : (double)step.length.load());
            const double off = t + duration + (slide ? slideOverlap * duration : 0.0);
            events.addEvent(juce::MidiMessage::noteOff(channel, note, noteOffVelocity), off);
        }
        t += stepTicks;
    }
    return events;
}

bool writePattern(const SequencerStepController& steps, float speedFactor, juce::OutputStream& out)
{
    if (!(speedFactor > 0.0f))
        return false;

    juce::MidiFile file;
    file.setTicksPerQuarterNote(ticksPerQuarterNote);
    file.addTrack(buildPatternEvents(steps, speedFactor));
    return file.writeTo(out, 1);
}

juce::File writePatternFile(const SequencerStepController& steps, float speedFactor, const juce::File& folder)
{
    if (!(speedFactor > 0.0f))
        return {};

    juce::MemoryOutputStream bytes;
    if (!writePattern(steps, speedFactor, bytes))
        return {};

    const auto target = folder.getChildFile(juce::Uuid().toString() + ".mid");
    VerifiedFile::Options createOnly;
    createOnly.replaceExisting = false;
    if (!VerifiedFile::write(target, bytes.getData(), bytes.getDataSize(), createOnly))
        return {};
    return target;
}
} // namespace MidiPatternWriter
