// How a factory preset is auditioned: the phrase every preset plays, its render through the
// processor, and the print that tells two sounds apart. The bank's sound test and the levelling
// tool (quendel-bank-audition) share it, so the levels the tool reports are the ones the test sees.

#pragma once

#include "processor/ZarnCore.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace BankAudition
{
constexpr double renderRate = 44100.0;
constexpr int blockSize = 256;

// A short phrase that every kind of preset answers: a held chord (pads, chords, arpeggios), a
// held low note (sequences, basses) and a few single notes (leads, drums), then release. It starts
// after a short pause, as notes follow a preset load in a session.
inline juce::MidiBuffer phraseEvents(int& totalSamples)
{
    juce::MidiBuffer events;
    const auto at = [](double seconds) { return (int)((seconds + 0.2) * renderRate); };
    for (int note : {48, 52, 55})
        events.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), at(0.0));
    for (int note : {48, 52, 55})
        events.addEvent(juce::MidiMessage::noteOff(1, note), at(0.9));
    events.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8)110), at(1.0));
    events.addEvent(juce::MidiMessage::noteOff(1, 36), at(1.5));
    const int singles[] = {60, 63, 67};
    for (int i = 0; i < 3; ++i)
    {
        events.addEvent(juce::MidiMessage::noteOn(1, singles[i], (juce::uint8)90), at(1.6 + 0.2 * i));
        events.addEvent(juce::MidiMessage::noteOff(1, singles[i]), at(1.75 + 0.2 * i));
    }
    totalSamples = at(2.5);
    return events;
}

// The left channel of a processor that already holds a preset, playing the given events.
inline std::vector<float> render(ZarnCore& core, const juce::MidiBuffer& events, int totalSamples)
{
    core.setRateAndBufferSizeDetails(renderRate, blockSize);
    core.prepareToPlay(renderRate, blockSize);

    std::vector<float> out;
    out.reserve((size_t)totalSamples);
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        juce::MidiBuffer midi;
        midi.addEvents(events, start, blockSize, -start);
        buffer.clear();
        core.processBlock(buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back(buffer.getSample(0, i));
    }
    return out;
}

// The phrase, played by a processor that already holds the preset.
inline std::vector<float> render(ZarnCore& core)
{
    int total = 0;
    const auto events = phraseEvents(total);
    return render(core, events, total);
}

// Every preset document played through its own processor, playing the given events. The
// processors are built on the calling thread (construction reaches the settings file and the
// message thread's timers); the renders run on every core, a batch at a time, since each is
// independent of the others.
inline std::vector<std::vector<float>> renderEach(const std::vector<juce::XmlElement*>& presets,
                                                  const juce::MidiBuffer& events, int totalSamples)
{
    std::vector<std::vector<float>> results(presets.size());
    const auto threads = std::max(1u, std::thread::hardware_concurrency());
    for (size_t first = 0; first < presets.size(); first += threads)
    {
        const auto last = std::min(presets.size(), first + threads);
        std::vector<std::unique_ptr<ZarnCore>> cores;
        for (auto i = first; i < last; ++i)
        {
            cores.push_back(std::make_unique<ZarnCore>());
            cores.back()->setStateInformationFromXml(*presets[i], false);
        }
        std::vector<std::thread> workers;
        for (auto i = first; i < last; ++i)
            workers.emplace_back([&, i] { results[i] = render(*cores[i - first], events, totalSamples); });
        for (auto& worker : workers)
            worker.join();
    }
    return results;
}

// Every preset document playing the phrase.
inline std::vector<std::vector<float>> renderEach(const std::vector<juce::XmlElement*>& presets)
{
    int total = 0;
    const auto events = phraseEvents(total);
    return renderEach(presets, events, total);
}

// What a listener tells presets apart by, insensitive to the engine's analogue pitch drift and noise:
// the loudness and the brightness (zero crossings) of every 20 ms, over the whole phrase.
struct SoundPrint
{
    std::vector<float> loudness, brightness;

    explicit SoundPrint(const std::vector<float>& samples)
    {
        const size_t frame = 882;
        for (size_t start = 0; start + frame <= samples.size(); start += frame)
        {
            double sum = 0.0;
            int crossings = 0;
            for (size_t i = start; i < start + frame; ++i)
            {
                sum += (double)samples[i] * samples[i];
                if (i > start)
                    crossings += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
            }
            loudness.push_back((float)std::sqrt(sum / (double)frame));
            brightness.push_back((float)crossings / (float)frame);
        }
    }

    // 0 for the same sound, also at another level: differences of the loudness contour (in dB around
    // each sound's own mean, 6 dB counting 1) and of the brightness, averaged over the frames.
    static double distance(const SoundPrint& a, const SoundPrint& b)
    {
        const auto contour = [](const SoundPrint& p)
        {
            std::vector<double> db;
            double mean = 0.0;
            for (auto l : p.loudness)
                mean += db.emplace_back(20.0 * std::log10(l + 1.0e-4));
            mean /= (double)db.size();
            for (auto& v : db)
                v -= mean;
            return db;
        };
        const auto da = contour(a), db = contour(b);
        double total = 0.0;
        for (size_t i = 0; i < da.size(); ++i)
            total += std::abs(da[i] - db[i]) / 6.0 + std::abs(a.brightness[i] - b.brightness[i]) * 20.0;
        return total / (double)da.size();
    }

    // The level a listener sets a sound by: the power mean of its loudest tenth of frames, so a
    // short drum hit and a held pad that sound equally loud read alike, and pauses do not count.
    double playingLevel() const
    {
        auto sorted = loudness;
        std::sort(sorted.begin(), sorted.end(), [](float x, float y) { return x > y; });
        const auto count = std::max<size_t>(1, sorted.size() / 10);
        double power = 0.0;
        for (size_t i = 0; i < count; ++i)
            power += (double)sorted[i] * sorted[i];
        return std::sqrt(power / (double)count);
    }
};
} // namespace BankAudition
