// Renders every preset of a generated factory bank with the sound test's phrase and prints, per
// preset, the figures its sound designer levels and separates it by:
//
//   quendel-bank-audition [bank file] > audition.tsv
//
// Columns: path, volume parameter, playing level (dBFS), peak, the closest other preset and the
// distance of their sound prints (the sound test wants more than 0.05). Without a bank file it
// auditions the bank embedded in the build. The renders run on every core.

#include "BankAudition.h"
#include "BinaryData.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The processor installs its factory bank into the user's preset folder: give it a scratch home.
juce::File useScratchHome()
{
    auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                    .getNonexistentChildFile("quendel-audition-home", "");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}
} // namespace

int main(int argc, char** argv)
{
    const auto home = useScratchHome();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto text =
        argc > 1 ? juce::File(juce::String(argv[1])).loadFileAsString()
                 : juce::String::createStringFromData(BinaryData::factory_ZARNQuendel7_quendelAll,
                                                      BinaryData::factory_ZARNQuendel7_quendelAllSize);
    auto bank = juce::parseXML(text);
    if (bank == nullptr)
    {
        std::fprintf(stderr, "no bank document\n");
        return 1;
    }

    std::vector<juce::XmlElement*> presets;
    for (auto* preset : bank->getChildIterator())
        presets.push_back(preset);

    const auto samples = BankAudition::renderEach(presets);

    std::vector<BankAudition::SoundPrint> prints;
    for (const auto& s : samples)
        prints.emplace_back(s);

    std::printf("path\tvolume\tlevel_db\tpeak\tclosest\tdistance\n");
    for (size_t a = 0; a < presets.size(); ++a)
    {
        double nearest = 1.0e9;
        size_t other = a;
        for (size_t b = 0; b < presets.size(); ++b)
            if (b != a)
                if (const auto d = BankAudition::SoundPrint::distance(prints[a], prints[b]); d < nearest)
                    nearest = d, other = b;
        float peak = 0.0f;
        for (auto s : samples[a])
            peak = std::max(peak, std::abs(s));
        auto* program = presets[a]->getChildByName("programs");
        program = program != nullptr ? program->getChildByName("program") : nullptr;
        const auto volume = program != nullptr ? program->getDoubleAttribute("volume") : 0.0;
        std::printf("%s\t%.4f\t%.2f\t%.3f\t%s\t%.4f\n", presets[a]->getStringAttribute("path").toRawUTF8(),
                    volume, 20.0 * std::log10(prints[a].playingLevel() + 1.0e-9), peak,
                    presets[other]->getStringAttribute("path").toRawUTF8(), nearest);
    }
    home.deleteRecursively(false);
    return 0;
}
