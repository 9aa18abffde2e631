// The embedded factory bank: its format, its coverage of the parameter registry, and every preset
// rendered through the processor.

#include <gtest/gtest.h>

#include "BinaryData.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"
#include "tools/factory-bank/BankAudition.h"

#include <cmath>
#include <map>
#include <set>

namespace
{
std::unique_ptr<juce::XmlElement> embeddedBank()
{
    return juce::parseXML(juce::String::createStringFromData(
        BinaryData::factory_ZARNQuendel7_quendelAll, BinaryData::factory_ZARNQuendel7_quendelAllSize));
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
    EXPECT_GE(bank->getNumChildElements(), 332) << "the default preset and at least 331 sounds";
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
        EXPECT_EQ(preset->getStringAttribute("presetName"),
                  path.fromLastOccurrenceOf("/", false, false).upToLastOccurrenceOf(".", false, false));
        EXPECT_TRUE(preset->getStringAttribute("description").isNotEmpty());

        const auto depth = juce::StringArray::fromTokens(path, "/", "").size();
        EXPECT_TRUE(path == "default.quendel" ? depth == 1 : (depth == 2 || depth == 3))
            << "folders one or two levels deep";
        perFolder[path.upToFirstOccurrenceOf("/", false, false)]++;

        auto* program = programOf(*preset);
        ASSERT_NE(program, nullptr);
        auto* sequencer = program->getChildByName("sequencer");
        ASSERT_NE(sequencer, nullptr);
        EXPECT_EQ(sequencer->getNumChildElements(), 96);
        const auto steps = sequencer->getIntAttribute("numberofsteps");
        EXPECT_TRUE(steps >= 1 && steps <= 96);
    }
    for (auto folder :
         {"Basses", "Leads", "Sequences", "Arpeggios", "Pads", "Keys", "Chords", "Drums", "Effects", "MPE"})
        EXPECT_GE(perFolder[folder], 12) << folder;
}

// The folders hold what their names promise: sequences run the step sequencer and, across the
// folder, use every part of a step; arpeggios run the arpeggiator in each of its orders; the MPE
// folder switches MPE on and brings its own expression settings.
TEST(FactoryBank, FoldersUseTheirFeatures)
{
    auto bank = embeddedBank();
    ASSERT_NE(bank, nullptr);

    int offsets = 0, rests = 0, slides = 0, envelopeSlides = 0, accents = 0, shortNotes = 0;
    std::set<int> arpModes;
    int ownMpeSettings = 0;
    for (auto* preset : bank->getChildIterator())
    {
        const auto path = preset->getStringAttribute("path");
        const auto folder = path.upToFirstOccurrenceOf("/", false, false);
        auto* program = programOf(*preset);
        ASSERT_NE(program, nullptr) << path;
        const auto on = [&](const char* id) { return program->getDoubleAttribute(id) > 0.5; };

        if (folder == "Sequences")
        {
            EXPECT_TRUE(on("seqenabled")) << path;
            auto* sequencer = program->getChildByName("sequencer");
            ASSERT_NE(sequencer, nullptr) << path;
            const auto used = sequencer->getIntAttribute("numberofsteps");
            EXPECT_EQ(used,
                      juce::jmax(1, (int)std::floor(96.0 * program->getDoubleAttribute("arpseqlength"))))
                << path << ": the step count follows the pattern";
            for (int i = 0; i < used; ++i)
            {
                auto* step = sequencer->getChildElement(i);
                offsets += step->getIntAttribute("noteoffset") != 0 ? 1 : 0;
                rests += step->getBoolAttribute("pause") ? 1 : 0;
                slides += step->getBoolAttribute("slide") ? 1 : 0;
                envelopeSlides += step->getBoolAttribute("slideadsr") ? 1 : 0;
                accents += step->getDoubleAttribute("velocity") != 0.5 ? 1 : 0;
                shortNotes += step->getDoubleAttribute("length") < 0.95 ? 1 : 0;
            }
        }
        if (folder == "Arpeggios")
        {
            EXPECT_TRUE(on("arpenabled")) << path;
            EXPECT_FALSE(on("polymode")) << path << ": poly mode would bypass the arpeggiator";
            arpModes.insert((int)std::floor(program->getDoubleAttribute("arpmode") * 6.0 + 0.5));
        }
        if (folder == "MPE")
        {
            EXPECT_GE(program->getDoubleAttribute("mpeEnabled"), 0.5) << path;
            auto* mpe = program->getChildByName("MpeSettings");
            ASSERT_NE(mpe, nullptr) << path;
            const bool ownSettings =
                mpe->getDoubleAttribute("crossfade1") != 1.0 ||
                mpe->getDoubleAttribute("crossfade2") != 0.0 || mpe->getDoubleAttribute("rise") != 0.1 ||
                mpe->getDoubleAttribute("fall") != 0.1 || mpe->getDoubleAttribute("pressureScale") != 1.0 ||
                !mpe->getBoolAttribute("bipolarTimbre");
            ownMpeSettings += ownSettings ? 1 : 0;
            EXPECT_TRUE(program->getDoubleAttribute("controlbenderfilter") > 0.0 ||
                        program->getDoubleAttribute("controlvelocityvolume") > 0.0)
                << path << ": expression must reach the filter or the level";
        }
    }
    EXPECT_GT(offsets, 0);
    EXPECT_GT(rests, 0);
    EXPECT_GT(slides, 0);
    EXPECT_GT(envelopeSlides, 0);
    EXPECT_GT(accents, 0);
    EXPECT_GT(shortNotes, 0);
    EXPECT_EQ(arpModes, (std::set<int>{0, 1, 2, 3, 4, 5, 6})) << "every arpeggio order";
    EXPECT_GE(ownMpeSettings, 12);
}

// The MPE sounds answer expression: a held note on a member channel changes its level or its
// brightness once the finger presses (channel pressure) and slides (controller 74), against the same
// note played plainly.
TEST(FactoryBank, MpeSoundsAnswerPressureAndTimbre)
{
    auto bank = embeddedBank();
    ASSERT_NE(bank, nullptr);

    const auto heldNote = [](bool expressive)
    {
        juce::MidiBuffer events;
        const auto at = [](double seconds) { return (int)(seconds * BankAudition::renderRate); };
        events.addEvent(juce::MidiMessage::noteOn(2, 48, (juce::uint8)100), at(0.05));
        if (expressive)
        {
            events.addEvent(juce::MidiMessage::channelPressureChange(2, 127), at(0.1));
            events.addEvent(juce::MidiMessage::controllerEvent(2, 74, 127), at(0.1));
        }
        return events;
    };
    // Level and brightness (zero crossings per sample) of the second half second, when the attack
    // and the expression smoothing of every preset have settled.
    struct Held
    {
        double level = 0.0, brightness = 0.0;
    };
    const auto measure = [&](juce::XmlElement& preset, bool expressive)
    {
        ZarnCore core;
        core.setStateInformationFromXml(preset, false);
        const auto samples = BankAudition::render(core, heldNote(expressive), (int)BankAudition::renderRate);
        Held held;
        const auto from = samples.size() / 2;
        for (auto i = from; i < samples.size(); ++i)
        {
            held.level += (double)samples[i] * samples[i];
            held.brightness += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1.0 : 0.0;
        }
        held.level = 10.0 * std::log10(held.level / (double)(samples.size() - from) + 1.0e-12);
        held.brightness /= (double)(samples.size() - from);
        return held;
    };

    int checked = 0;
    for (auto* preset : bank->getChildIterator())
    {
        const auto path = preset->getStringAttribute("path");
        if (!path.startsWith("MPE/"))
            continue;
        ++checked;
        const auto plain = measure(*preset, false), expressive = measure(*preset, true);
        EXPECT_TRUE(std::abs(expressive.level - plain.level) > 1.5 ||
                    std::abs(expressive.brightness - plain.brightness) > 0.1 * plain.brightness)
            << path << ": plain " << plain.level << " dB, " << plain.brightness << "; expressive "
            << expressive.level << " dB, " << expressive.brightness;
    }
    EXPECT_GE(checked, 12);
}

// Every preset stores every host parameter but the arp/seq lock, in the registry's order and range,
// and the default preset holds the registry's defaults.
TEST(FactoryBank, MatchesTheParameterRegistry)
{
    ZarnCore core;
    auto& params = core.getParams();
    auto bank = embeddedBank();
    ASSERT_NE(bank, nullptr);

    juce::StringArray expected{"path", "programname", "category"};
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
            EXPECT_EQ((float)program->getDoubleAttribute(p->getParameterID()), p->getDefaultValue())
                << p->getParameterID();
        }
    }
}

// Every preset, the default one first, must sound, stay clear of clipping, sit at the bank's common
// playing level and differ from every other preset. A silent engine or presets that are not applied
// fail here: there is nothing to skip.
TEST(FactoryBank, EveryPresetSoundsAndSoundsDifferent)
{
    auto bank = embeddedBank();
    ASSERT_NE(bank, nullptr);
    std::vector<juce::XmlElement*> presets;
    for (auto* preset : bank->getChildIterator())
        presets.push_back(preset);
    ASSERT_FALSE(presets.empty());
    const auto renders = BankAudition::renderEach(presets);

    std::vector<BankAudition::SoundPrint> prints;
    for (size_t p = 0; p < presets.size(); ++p)
    {
        const auto& samples = renders[p];
        SCOPED_TRACE(presets[p]->getStringAttribute("path"));
        double sumSquares = 0.0;
        float peak = 0.0f;
        int nearFullScale = 0;
        bool finite = true;
        for (auto s : samples)
        {
            finite = finite && std::isfinite(s);
            peak = std::max(peak, std::abs(s));
            sumSquares += (double)s * s;
            nearFullScale += std::abs(s) >= 0.999f ? 1 : 0;
        }
        const auto rms = std::sqrt(sumSquares / (double)samples.size());
        EXPECT_TRUE(finite);
        EXPECT_GT(rms, 0.003) << "audible";
        EXPECT_GT(peak, 0.02) << "audible";
        EXPECT_LT(peak, 1.5f) << "no hard clipping";
        EXPECT_LT(nearFullScale, (int)samples.size() / 100) << "no hard clipping";

        // The bank is levelled to -20 dBFS (tools/factory-bank/level-bank.py); the default preset,
        // which keeps the registry's defaults, lies within a few dB of it too.
        prints.emplace_back(samples);
        EXPECT_NEAR(20.0 * std::log10(prints.back().playingLevel() + 1.0e-9), -20.0, 3.0)
            << "levelled with the bank";
    }

    // Different from every other preset, by loudness and brightness over time.
    // (The closest two presets of the bank lie about 0.07 apart; copies, also at another level, are 0.)
    for (size_t a = 0; a < presets.size(); ++a)
        for (size_t b = a + 1; b < presets.size(); ++b)
            EXPECT_GT(BankAudition::SoundPrint::distance(prints[a], prints[b]), 0.05)
                << presets[a]->getStringAttribute("path") << " and " << presets[b]->getStringAttribute("path")
                << " sound alike";
}
