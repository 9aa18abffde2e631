// The preset browser's catalogue: the search that runs at every keystroke over a large catalogue,
// and a scan of a folder of preset files on the worker thread.

#include <benchmark/benchmark.h>

#include "presets/PresetCatalogue.h"

namespace
{
// Builds `rows` rows from a fixed seed of 42, so every run searches the same catalogue. Each row
// keeps its position as its index. The name ends in " Bass" for every seventh row (0, 7, 14, …)
// and in " Lead" otherwise. The bank is one of eight names, and the two tags are drawn separately
// from ten, so they can be the same. A row is a favourite with a chance of one in twenty.
juce::Array<PresetData> largeCatalogue(int rows)
{
    const char* banks[] = {"Factory Bass", "Factory Leads", "Pads", "Keys",
                           "Drums",        "Sequences",     "FX",   "Chords"};
    const char* tags[] = {"dark", "bright", "warm", "acid", "soft", "hard", "wide", "mono", "poly", "arp"};
    juce::Array<PresetData> catalogue;
    juce::Random random(42);
    for (int i = 0; i < rows; ++i)
    {
        PresetData row;
        row.index = i;
        row.name = "Preset " + juce::String(i) + (i % 7 == 0 ? " Bass" : " Lead");
        row.bankKey = row.bankDisplayName = banks[random.nextInt(8)];
        row.tags = juce::StringArray(tags[random.nextInt(10)], tags[random.nextInt(10)]);
        row.favourite = random.nextInt(20) == 0;
        catalogue.add(row);
    }
    return catalogue;
}

void searchCatalogue(benchmark::State& state, PresetCatalogue::Filter filter)
{
    // Built once, outside the timed loop, so only the search is timed; the items rate counts the
    // 20000 rows scanned in each iteration.
    const auto catalogue = largeCatalogue(20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(PresetCatalogue::search(catalogue, filter));
    state.SetItemsProcessed(state.iterations() * catalogue.size());
}

void sortCatalogue(benchmark::State& state)
{
    const auto catalogue = largeCatalogue(20000);
    for (auto _ : state)
    {
        // A fresh copy in each iteration keeps every sort starting from the same unsorted order;
        // the copy's cost is timed with it.
        auto rows = catalogue;
        PresetCatalogue::sortRows(rows, PresetCatalogue::nameColumn, true);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * catalogue.size());
}

// A folder of preset files, made once and removed at exit.
struct PresetFolder
{
    // getNonexistentChildFile picks a name not yet used under the temporary folder, so files left
    // by an earlier run are not mixed in.
    juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("catalogue-bench", "");
    juce::Array<juce::File> files;

    explicit PresetFolder(int count)
    {
        juce::XmlElement document("zarn");
        document.setAttribute("author", "bench");
        document.setAttribute("tags", "dark warm");
        auto* program = document.createNewChildElement("programs")->createNewChildElement("program");
        program->setAttribute("programname", "x");
        // About the size of a real preset: a parameter element per parameter.
        for (int p = 0; p < 80; ++p)
            program->setAttribute("parameter" + juce::String(p), juce::String(p * 0.0123, 6));
        const auto text = document.toString();
        for (int i = 0; i < count; ++i)
        {
            // Files are spread over 20 bank folders by i % 20, each under a "Tag" folder; for
            // example, i = 23 gives "Bank 3/Tag/p23.quendel". Every file holds the same text.
            auto file = root.getChildFile("Bank " + juce::String(i % 20))
                            .getChildFile("Tag")
                            .getChildFile("p" + juce::String(i) + ".quendel");
            file.getParentDirectory().createDirectory();
            file.replaceWithText(text, false, false, nullptr);
            files.add(file);
        }
    }
    // The folder is a function static, so this runs once, at program exit, and removes the whole
    // tree.
    ~PresetFolder() { root.deleteRecursively(false); }
};

void scanFolder(benchmark::State& state)
{
    // Made on the first call and kept for every later iteration and run.
    static PresetFolder folder(2000);
    for (auto _ : state)
    {
        juce::WaitableEvent published;
        // The scan runs on the scanner's worker thread; the callback signals the event, and
        // wait(-1) blocks with no timeout until it does, so each iteration times one whole scan.
        PresetCatalogueScanner scanner([&] { published.signal(); });
        scanner.start(folder.root, folder.files, juce::StringArray("Bank 3 Tag p3"));
        published.wait(-1);
        juce::Array<PresetData> rows;
        scanner.takeFinished(rows);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * folder.files.size());
}
} // namespace

BENCHMARK_CAPTURE(searchCatalogue, text, PresetCatalogue::Filter{false, {}, {}, "bass"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchCatalogue, banksTagsText,
                  PresetCatalogue::Filter{false, {"pads", "keys"}, {"warm", "ACID"}, "1"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchCatalogue, favouritesOnly, PresetCatalogue::Filter{true, {}, {}, {}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(sortCatalogue)->Unit(benchmark::kMillisecond);
// Real time is reported because the work happens on another thread, which the benchmark thread's
// CPU time would not include.
BENCHMARK(scanFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
