// The catalogue scan on its worker thread: only the newest scan's complete rows are published, a
// damaged file does not stop it, and destroying the scanner never waits for more than one file.

#include "catalogue_fixture.h"

#include "presets/PresetCatalogue.h"

#include <atomic>

#include <sys/stat.h>

namespace
{
// Counts the scanner's publish callbacks and signals an event the test waits on. The callback
// captures this, so each test declares the signal before the scanner, which is destroyed first.
struct PublishedSignal
{
    juce::WaitableEvent event;
    // Atomic so the test thread can read the count whichever thread runs the callback.
    std::atomic<int> count{0};

    std::function<void()> callback()
    {
        return [this]
        {
            ++count;
            event.signal();
        };
    }
};

// Generous bound for a scan of a few hundred small files; only a hang exceeds it.
constexpr int hangGuardMs = 30000;
} // namespace

class CatalogueScanFixture : public PresetFolderFixture
{
protected:
    // Writes presets p0..p{count-1} under the folder, with the folder's name as each one's author
    // attribute, so rows show which scan they came from.
    juce::Array<juce::File> writeFolder(const juce::String& folder, int count)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
            files.add(writePreset(folder + "/p" + juce::String(i) + ".quendel",
                                  attributes({{"author", folder.toRawUTF8()}})));
        return files;
    }
};

TEST_F(CatalogueScanFixture, CatalogueScanThreadsPublishOnlyTheNewestCompleteScan)
{
    const auto first = writeFolder("First", 300);
    const auto second = writeFolder("Second", 200);

    for (int round = 0; round < 5; ++round)
    {
        PublishedSignal published;
        PresetCatalogueScanner scanner(published.callback());
        // The second start follows at once and supersedes the first, which may not publish its
        // rows.
        scanner.start(root, first, {});
        scanner.start(root, second, juce::StringArray("Second  p7"));
        EXPECT_TRUE(scanner.isPending());

        juce::Array<PresetData> rows;
        const auto deadline = juce::Time::getMillisecondCounter() + hangGuardMs;
        // Polls in 50 ms waits until a finished scan is taken or the guard expires; the assertions
        // below then catch a timeout.
        while (!scanner.takeFinished(rows) && juce::Time::getMillisecondCounter() < deadline)
            published.event.wait(50);

        SCOPED_TRACE("round " + juce::String(round));
        ASSERT_EQ(rows.size(), second.size()) << "the second scan's rows, all of them";
        for (int i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i].index, i);
            EXPECT_EQ(rows[i].path, second[i].getFullPathName());
            EXPECT_EQ(rows[i].author, "Second");
            // Only p7 of Second is expected to be a favourite, from the one entry passed to start.
            EXPECT_EQ(rows[i].favourite, i == 7);
        }
        EXPECT_FALSE(scanner.isPending());
        EXPECT_FALSE(scanner.takeFinished(rows)) << "a scan is taken once";
        // Two starts give at most two publishes.
        EXPECT_LE(published.count.load(), 2);
    }
}

TEST_F(CatalogueScanFixture, CatalogueScanThreadsRescanWhileTakingOver)
{
    // The message thread takes results and starts new scans while the worker publishes.
    const auto files = writeFolder("Bank", 50);
    PublishedSignal published;
    PresetCatalogueScanner scanner(published.callback());
    juce::Array<PresetData> rows;
    for (int round = 0; round < 40; ++round)
    {
        // Each round restarts the scan, sometimes after a 1 ms sleep, so takes race with the
        // worker's publish at different points.
        scanner.start(root, files, {});
        if (round % 3 == 0)
            juce::Thread::sleep(1);
        if (scanner.takeFinished(rows))
        {
            EXPECT_EQ(rows.size(), files.size()) << "whatever is taken is a complete scan";
        }
    }
    const auto deadline = juce::Time::getMillisecondCounter() + hangGuardMs;
    // Drains the last scan; rows keeps whatever was taken last, and that must be complete too.
    while (scanner.isPending() && juce::Time::getMillisecondCounter() < deadline)
    {
        if (scanner.takeFinished(rows))
            break;
        published.event.wait(50);
    }
    EXPECT_FALSE(scanner.isPending());
    EXPECT_EQ(rows.size(), files.size());
}

TEST_F(CatalogueScanFixture, DamagedFilesAmongGoodOnes)
{
    juce::Array<juce::File> files;
    files.add(writePreset("Bank/a.quendel", attributes({{"author", "A"}})));
    // A processing instruction with text, a bare declaration, an empty file and deep nesting; then
    // a path never written and a FIFO.
    files.add(writeText("Bank/hang.quendel", "<zarn author=\"H\"><?pi?>text</zarn>"));
    files.add(writeText("Bank/truncated.quendel", "<?xml version=\"1.0\"?>"));
    files.add(writeText("Bank/empty.quendel", ""));
    // Nested deeper than the XML parser's recursion survives on the worker's stack.
    files.add(writeText("Bank/nested.quendel",
                        "<zarn author=\"N\">" + juce::String::repeatedString("<a>", 30000) + "</zarn>"));
    files.add(root.getChildFile("Bank/vanished.quendel"));
    // Reading a pipe would wait for a writer for ever.
    files.add(root.getChildFile("Bank/pipe.quendel"));
    // mkfifo returns 0 on success; the fifo gets owner read and write permission only.
    ASSERT_EQ(mkfifo(files.getLast().getFullPathName().toRawUTF8(), 0600), 0);
    files.add(writePreset("Bank/z.quendel", attributes({{"author", "Z"}})));

    PublishedSignal published;
    PresetCatalogueScanner scanner(published.callback());
    scanner.start(root, files, {});
    ASSERT_TRUE(published.event.wait(hangGuardMs))
        << "a file that hangs or crashes the XML parser must not stop the scan";
    juce::Array<PresetData> rows;
    ASSERT_TRUE(scanner.takeFinished(rows));
    ASSERT_EQ(rows.size(), files.size());
    EXPECT_EQ(rows[0].author, "A");
    // Every damaged entry still gets a row with an empty author and the bank taken from its
    // folder.
    for (int i = 1; i < files.size() - 1; ++i)
    {
        EXPECT_EQ(rows[i].author, "") << rows[i].path;
        EXPECT_EQ(rows[i].bankKey, "Bank") << "the folder's bank stays: " << rows[i].path;
    }
    EXPECT_EQ(rows.getLast().author, "Z");
}

TEST_F(CatalogueScanFixture, EmptyListPublishesAnEmptyCatalogue)
{
    PublishedSignal published;
    PresetCatalogueScanner scanner(published.callback());
    scanner.start(root, {}, {});
    ASSERT_TRUE(published.event.wait(hangGuardMs));
    juce::Array<PresetData> rows;
    // A stale element checks that taking the result replaces rows rather than appending to them.
    rows.add({});
    EXPECT_TRUE(scanner.takeFinished(rows));
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(CatalogueScanFixture, DestroyingTheScannerDuringALongScanReturnsPromptly)
{
    // Three thousand files: far more than can be read before the scanner goes.
    juce::Array<juce::File> files;
    const auto one = writePreset("Big/one.quendel");
    for (int i = 0; i < 3000; ++i)
        files.add(one.getSiblingFile("copy" + juce::String(i) + ".quendel"));
    for (auto& file : files)
        ASSERT_TRUE(one.copyFileTo(file));

    // Destroys the scanner at 0, 5 and 20 ms into the scan; each time it must return within a
    // second and publish nothing.
    for (int startDelayMs : {0, 5, 20})
    {
        PublishedSignal published;
        auto scanner = std::make_unique<PresetCatalogueScanner>(published.callback());
        scanner->start(root, files, {});
        juce::Thread::sleep(startDelayMs);
        const auto before = juce::Time::getMillisecondCounterHiRes();
        scanner.reset();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - before;
        EXPECT_LT(elapsed, 1000.0) << "after " << startDelayMs << " ms";
        EXPECT_EQ(published.count.load(), 0) << "an abandoned scan publishes nothing";
    }
}
