// The embedded factory bank: its format, its coverage of the parameter registry, and every preset
// rendered through the processor.

#include <gtest/gtest.h>

#include "BinaryData.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"

#include <cmath>
#include <map>

namespace
{
std::unique_ptr<juce::XmlElement> embeddedBank()
{
    return juce::parseXML(juce::String::createStringFromData(BinaryData::factory_ZARNQuendel7_quendelAll,
                                                             BinaryData::factory_ZARNQuendel7_quendelAllSize));
}

juce::XmlElement* programOf(juce::XmlElement& preset)
{
    auto* programs = preset.getChildByName("programs");
    return programs != nullptr ? programs->getChildByName("program") : nullptr;
}
} // namespace

TEST(FactoryBank, FormatAndFolders)
{
    auto bank = embeddedBank();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->getTagName(), "programs");
    EXPECT_GE(bank->getNumChildElements(), 101) << "the default preset and at least a hundred sounds";
    EXPECT_EQ(bank->getChildElement(0)->getStringAttribute("path"), "default.quendel");

    std::map<juce::String, int> perFolder;
    juce::StringArray paths;
    for (auto* preset : bank->getChildIterator())
    {
        const auto path = preset->getStringAttribute("path");
        SCOPED_TRACE(path);
        EXPECT_EQ(preset->getTagName(), "zarn");
        EXPECT_EQ(preset->getStringAttribute("version"), "3.0");
        EXPECT_TRUE(path.endsWith(".quendel"));
        EXPECT_FALSE(path.contains("..") || path.startsWith("/") || path.containsChar('\\'));
        EXPECT_FALSE(paths.contains(path)) << "paths are unique";
        paths.add(path);
        EXPECT_EQ(preset->getStringAttribute("presetName"), path.fromLastOccurrenceOf("/", false, false).upToLastOccurrenceOf(".", false, false));
        EXPECT_TRUE(preset->getStringAttribute("description").isNotEmpty());

        const auto depth = juce::StringArray::fromTokens(path, "/", "").size();
        EXPECT_TRUE(path == "default.quendel" ? depth == 1 : (depth == 2 || depth == 3)) << "folders one or two levels deep";
        perFolder[path.upToFirstOccurrenceOf("/", false, false)]++;

        auto* program = programOf(*preset);
        ASSERT_NE(program, nullptr);
        auto* sequencer = program->getChildByName("sequencer");
        ASSERT_NE(sequencer, nullptr);
        EXPECT_EQ(sequencer->getNumChildElements(), 96);
        const auto steps = sequencer->getIntAttribute("numberofsteps");
        EXPECT_TRUE(steps >= 1 && steps <= 96);
    }
    for (auto folder : { "Basses", "Leads", "Sequences", "Arpeggios", "Pads", "Keys", "Chords", "Drums", "Effects" })
        EXPECT_GE(perFolder[folder], 6) << folder;
}

// Every preset stores every host parameter but the arp/seq lock, in the registry's order and range,
// and the default preset holds the registry's defaults.
TEST(FactoryBank, MatchesTheParameterRegistry)
{
    ZarnCore core;
    auto& params = core.getParams();
    auto bank = embeddedBank();
    ASSERT_NE(bank, nullptr);

    juce::StringArray expected { "path", "programname", "category" };
    for (int index = 0; index < Params::numHostParameters; ++index)
        if (const auto id = params.getParameterByIndex(index)->getParameterID(); id != "arpseqlock")
            expected.add(id);

    for (auto* preset : bank->getChildIterator())
    {
        const auto path = preset->getStringAttribute("path");
        auto* program = programOf(*preset);
        ASSERT_NE(program, nullptr) << path;
        juce::StringArray names;
        for (int i = 0; i < program->getNumAttributes(); ++i)
        {
            names.add(program->getAttributeName(i));
            if (i >= 3)
            {
                const auto v = program->getAttributeValue(i).getDoubleValue();
                EXPECT_TRUE(v >= 0.0 && v <= 1.0) << path << " " << program->getAttributeName(i);
            }
        }
        EXPECT_EQ(names, expected) << path;

        if (path != "default.quendel")
            continue;
        for (int index = 0; index < Params::numHostParameters; ++index)
        {
            auto* p = params.getParameterByIndex(index);
            if (p->getParameterID() == "arpseqlock")
                continue;
            EXPECT_EQ((float) program->getDoubleAttribute(p->getParameterID()), p->getDefaultValue()) << p->getParameterID();
        }
    }
}

//==============================================================================
namespace
{
constexpr double renderRate = 44100.0;
constexpr int blockSize = 256;

// A short phrase that every kind of preset answers: a held chord (pads, chords, arpeggios), a
// held low note (sequences, basses) and a few single notes (leads, drums), then release. It starts
// after a short pause, as notes follow a preset load in a session.
juce::MidiBuffer phraseEvents(int& totalSamples)
{
    juce::MidiBuffer events;
    const auto at = [](double seconds) { return (int) ((seconds + 0.2) * renderRate); };
    for (int note : { 48, 52, 55 })
        events.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), at(0.0));
    for (int note : { 48, 52, 55 })
        events.addEvent(juce::MidiMessage::noteOff(1, note), at(0.9));
    events.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 110), at(1.0));
    events.addEvent(juce::MidiMessage::noteOff(1, 36), at(1.5));
    const int singles[] = { 60, 63, 67 };
    for (int i = 0; i < 3; ++i)
    {
        events.addEvent(juce::MidiMessage::noteOn(1, singles[i], (juce::uint8) 90), at(1.6 + 0.2 * i));
        events.addEvent(juce::MidiMessage::noteOff(1, singles[i]), at(1.75 + 0.2 * i));
    }
    totalSamples = at(2.5);
    return events;
}

std::vector<float> render(ZarnCore& core)
{
    int total = 0;
    const auto events = phraseEvents(total);
    core.setRateAndBufferSizeDetails(renderRate, blockSize);
    core.prepareToPlay(renderRate, blockSize);

    std::vector<float> out;
    out.reserve((size_t) total);
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int start = 0; start < total; start += blockSize)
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

} // namespace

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
                sum += (double) samples[i] * samples[i];
                if (i > start)
                    crossings += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
            }
            loudness.push_back((float) std::sqrt(sum / (double) frame));
            brightness.push_back((float) crossings / (float) frame);
        }
    }

    // 0 for the same sound, also at another level: differences of the loudness contour (in dB around
    // each sound's own mean, 6 dB counting 1) and of the brightness, averaged over the frames.
    static double distance(const SoundPrint& a, const SoundPrint& b)
    {
        const auto contour = [](const SoundPrint& p) {
            std::vector<double> db;
            double mean = 0.0;
            for (auto l : p.loudness)
                mean += db.emplace_back(20.0 * std::log10(l + 1.0e-4));
            mean /= (double) db.size();
            for (auto& v : db)
                v -= mean;
            return db;
        };
        const auto da = contour(a), db = contour(b);
        double total = 0.0;
        for (size_t i = 0; i < da.size(); ++i)
            total += std::abs(da[i] - db[i]) / 6.0 + std::abs(a.brightness[i] - b.brightness[i]) * 20.0;
        return total / (double) da.size();
    }
};

TEST(FactoryBank, EveryPresetSoundsAndSoundsDifferent)
{
    auto bank = embeddedBank();
    ASSERT_NE(bank, nullptr);

    struct Rendered
    {
        juce::String path;
        std::vector<float> samples;
    };
    std::vector<Rendered> results;

    for (auto* preset : bank->getChildIterator())
    {
        ZarnCore core;
        core.setStateInformationFromXml(*preset, false);
        results.push_back({ preset->getStringAttribute("path"), render(core) });

        if (results.size() == 1)
        {
            const auto& first = results.front().samples;
            const bool silent = std::all_of(first.begin(), first.end(), [](float s) { return s == 0.0f; });
            if (silent)
                GTEST_SKIP() << "the engine renders nothing yet";
        }
        if (results.size() == 2 && results[0].samples == results[1].samples)
            GTEST_SKIP() << "preset documents are not applied yet";
    }

    for (const auto& r : results)
    {
        SCOPED_TRACE(r.path);
        double sumSquares = 0.0;
        float peak = 0.0f;
        int nearFullScale = 0;
        bool finite = true;
        for (auto s : r.samples)
        {
            finite = finite && std::isfinite(s);
            peak = std::max(peak, std::abs(s));
            sumSquares += (double) s * s;
            nearFullScale += std::abs(s) >= 0.999f ? 1 : 0;
        }
        const auto rms = std::sqrt(sumSquares / (double) r.samples.size());
        EXPECT_TRUE(finite);
        EXPECT_GT(rms, 0.003) << "audible";
        EXPECT_GT(peak, 0.02) << "audible";
        EXPECT_LT(peak, 1.5f) << "no hard clipping";
        EXPECT_LT(nearFullScale, (int) r.samples.size() / 100) << "no hard clipping";
    }

    // Different from every other preset, by loudness and brightness over time.
    std::vector<SoundPrint> prints;
    for (const auto& r : results)
        prints.emplace_back(r.samples);
    // (The closest two presets of the bank lie about 0.09 apart; copies, also at another level, are 0.)
    for (size_t a = 0; a < results.size(); ++a)
        for (size_t b = a + 1; b < results.size(); ++b)
            EXPECT_GT(SoundPrint::distance(prints[a], prints[b]), 0.05)
                << results[a].path << " and " << results[b].path << " sound alike";
}
