// How long a host waits for a state at the reader's bounds: the largest, most entity-laden and
// deepest document the reader still takes, a state the plug-in writes with every text at its
// longest, the same number of entity references each behind a run of text, and a hostile 12.6 MB state of
// about 3 million entity references, which is refused. Each is handed to ZarnCore::setStateInformation as a
// host hands it over. Also how long a host waits for the state it asks for, with a preset's texts of
// several lengths.
#include "processor/api/SafeXml.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

#include "TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

juce::MemoryBlock stateBlob(const std::string& document)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt((int)document.size() + 1);
    out.write(document.data(), document.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

enum Document
{
    entitiesAtTheBound = 0,
    deepestAccepted = 1,
    longestTextsWritten = 2,
    hostileEntities = 3,
    entitiesInterleaved = 4
};

juce::MemoryBlock document(Document which, ZarnCore& core)
{
    switch (which)
    {
    case entitiesAtTheBound:
    {
        // Every entity in one attribute, the slowest case for JUCE's reader; padded to the size bound.
        const auto entities = repeated("&#1;", (size_t)SafeXml::maxEntities);
        const std::string head = "<zarn version=\"3.0\"><programs><program programname=\"";
        const std::string tail = "\"/></programs></zarn>";
        const auto padding =
            (size_t)SafeXml::maxDocumentSize - head.size() - entities.size() - tail.size() - 20;
        return stateBlob(head + entities + repeated(" ", padding) + tail);
    }
    case deepestAccepted:
        return stateBlob("<zarn>" + repeated("<a>", (size_t)SafeXml::maxDepth - 1) +
                         repeated("</a>", (size_t)SafeXml::maxDepth - 1) + "</zarn>");
    case longestTextsWritten:
    {
        core.changeProgramName(0, juce::String(repeated("\x01", 1 << 20)));
        juce::MemoryBlock state;
        core.getStateInformation(state);
        return state;
    }
    case entitiesInterleaved:
        // Every entity in one attribute, each behind a run of plain text: the worst document within
        // the bounds for a reader that copies the value at every append (JUCE's took most of a
        // minute).
        return stateBlob("<zarn a=\"" + repeated("&amp;xxxxxxxxx", (size_t)SafeXml::maxEntities) + "\"/>");
    case hostileEntities:
    default:
    {
        const auto controls = repeated("&#1;", (size_t)1 << 20);
        return stateBlob("<zarn version=\"3.0\"><programs><program path=\"" + controls + "\" programname=\"" +
                         controls + "\" category=\"" + controls + "\"/></programs></zarn>");
    }
    }
}

void BM_StateAtTheBounds(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    const auto blob = document((Document)state.range(0), *core);
    for (auto _ : state)
        core->setStateInformation(blob.getData(), (int)blob.getSize());
    const char* names[] = {"entities at the bound", "deepest accepted", "longest texts written",
                           "hostile entities (refused)", "entities interleaved with text"};
    state.SetLabel(std::string(names[state.range(0)]) + ", " + std::to_string(blob.getSize()) + " bytes");
}
} // namespace

BENCHMARK(BM_StateAtTheBounds)
    ->DenseRange(entitiesAtTheBound, entitiesInterleaved)
    ->ArgName("document")
    ->Unit(benchmark::kMillisecond);

namespace
{
// How long a host waits for the state it asks for: a preset's texts of a few words, of 5,000
// characters each (kept whole), and a description that whole would pass the reader's bound on
// references (cut, after the whole document was found too large).
void BM_StateWritten(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    const auto texts = [&state]() -> std::string
    {
        switch (state.range(0))
        {
        case 0:
            return " author=\"Ann\" description=\"A warm pad.\" tags=\"Pad Warm\"";
        case 1:
        {
            const auto text = repeated("0123456789", 500);
            return " author=\"" + text + "\" description=\"" + text + "\" soundbank=\"" + text +
                   "\" tags=\"" + text + "\"";
        }
        default:
            return " description=\"" + repeated("\t", (size_t)SafeXml::maxEntities + 5000) + "\"";
        }
    }();
    // In the benchmark's own home folder.
    const auto preset =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("texts.quendel");
    preset.replaceWithText("<zarn version=\"3.0\"" + texts +
                           "><programs><program programname=\"P\"/></programs></zarn>");
    if (!core->loadPresetByFile(preset, true, false))
        state.SkipWithError("the preset did not load");

    juce::MemoryBlock block;
    for (auto _ : state)
        core->getStateInformation(block);
    const char* names[] = {"short texts", "texts of 5,000 characters", "a description cut"};
    state.SetLabel(std::string(names[state.range(0)]) + ", " + std::to_string(block.getSize()) + " bytes");
}
} // namespace

BENCHMARK(BM_StateWritten)->DenseRange(0, 2)->ArgName("texts")->Unit(benchmark::kMicrosecond);

namespace
{
// How long an instance takes to read a settings file of 30,000 entries (within the document size
// bound) at its start: the framework alone searched its list of keys for each entry it read.
void BM_SettingsFileOfManyEntries(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::string entries;
    for (int i = 0; i < 30000; ++i)
        entries += "<VALUE name=\"s" + std::to_string(i) + "\" val=\"\"/>";
    const auto text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"scale\" val=\"1.5\"/>" +
        entries + "</PROPERTIES>";
    const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                          .getChildFile(".nivomark/ZARN-Quendel-7.xml");
    file.getParentDirectory().createDirectory();
    ZarnPropertiesBase::Setup setup;
    for (auto _ : state)
    {
        state.PauseTiming();
        file.replaceWithText(text);
        state.ResumeTiming();
        ZarnProperties properties(setup);
        benchmark::DoNotOptimize(properties.getUserSettings());
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
} // namespace

BENCHMARK(BM_SettingsFileOfManyEntries)->Unit(benchmark::kMillisecond);
