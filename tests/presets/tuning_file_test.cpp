// "*.tun" tuning files: the text-to-table reader for a table of files, reading files from disk
// (encodings, size limit) and loading a file into the engine's tuning.

#include "preset_menu_support.h"

#include "presets/TuningFileReader.h"
#include "processor/api/ZarnConstants.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <map>

using presettest::touch;

namespace
{
// The notes of a table that differ from equal temperament.
std::map<int, float> changes(const TuningFileReader::Table& table)
{
    // Only notes whose pitch is not their own number are kept, since note n at pitch n semitones
    // is equal temperament. An unchanged table therefore gives an empty map, and each case lists
    // just the notes a text retunes.
    std::map<int, float> out;
    for (int n = 0; n < TuningFileReader::numNotes; ++n)
        if (table[(size_t)n] != (float)n)
            out[n] = table[(size_t)n];
    return out;
}

// Writes the notes as "note=pitch " pairs in ascending note order. It is streamed after a failed
// comparison so the whole parsed result shows, not only the mismatch.
std::string show(const std::map<int, float>& notes)
{
    std::string out;
    for (auto& [note, pitch] : notes)
        out += std::to_string(note) + "=" + juce::String(pitch).toStdString() + " ";
    return out;
}
} // namespace

// Cents are divided by 100 into semitones, so "note 60 = 6050" gives 60.5. A value equal to the
// note's own number, such as 6000 for note 60, leaves no change and expects an empty map.
TEST(TuningFileReaderTable, Cases)
{
    struct Case
    {
        const char* name;
        const char* text;
        // The retuned notes and their pitches in semitones after parsing the text.
        std::map<int, float> expected;
    };
    // Worked bounds: 25600 cents is 256.0 and is kept, while 25601 is dropped. 4294967296 is 2^32
    // and 4294967357 is 2^32 + 61, so a note number cut to 32 bits would land on note 0 or note
    // 61.
    const Case cases[] = {
        {"empty text", "", {}},
        {"no section", "note 60 = 6050\n", {}},
        {"plain tuning section", "[Tuning]\nnote 60 = 6050\n", {{60, 60.5f}}},
        {"exact tuning wins wherever it stands",
         "[Tuning]\nnote 1 = 300\n[Exact Tuning]\nnote 2 = 400\n",
         {{2, 4.0f}}},
        {"headers ignore case, note lines do not",
         "[exact tuning]\nNote 60 = 6000\nnote 61 = 6000\n",
         {{61, 60.0f}}},
        {"negative cents are ignored", "[Tuning]\nnote 60 = -50\n", {}},
        {"note numbers outside 0..127",
         "[Tuning]\nnote 128 = 12800\nnote -1 = 0\nnote 127 = 100\n",
         {{127, 1.0f}}},
        {"comment after the number", "[Tuning]\nnote 60 = 6000 ; comment\n", {}},
        {"comment after the number, other value", "[Tuning]\nnote 60 = 6100 ; was 6000\n", {{60, 61.0f}}},
        {"comment lines are skipped", "[Tuning]\n; note 5 = 100\nnote 6 = 100\n", {{6, 1.0f}}},
        {"a [ in a comment ends the section",
         "[Tuning]\nnote 1 = 500\n; see [docs]\nnote 2 = 500\n",
         {{1, 5.0f}}},
        {"no = sign", "[Tuning]\nnote 5\n", {}},
        {"no digits read as note 0", "[Tuning]\nnote x = 100\n", {{0, 1.0f}}},
        {"blanks around number and =", "[Tuning]\n   note   69   =   6950   \n", {{69, 69.5f}}},
        {"no blanks at all", "[Tuning]\nnote69=6950\n", {{69, 69.5f}}},
        {"later lines overwrite earlier", "[Tuning]\nnote 3 = 100\nnote 3 = 200\n", {{3, 2.0f}}},
        {"basefreq and other keys do nothing",
         "[Tuning]\nBaseFreq = 8.1757989156437\nfoo = 3\nnote 4 = 500\n",
         {{4, 5.0f}}},
        {"CR LF line ends", "[Tuning]\r\nnote 0 = 100\r\nnote 1 = 250\r\n", {{0, 1.0f}, {1, 2.5f}}},
        {"only line feeds end lines", "[Tuning]\rnote 0 = 100\rnote 1 = 250\r", {{0, 1.0f}}},
        {"decimal point whatever the locale", "[Tuning]\nnote 9 = 1234.5\n", {{9, 1234.5f * 0.01f}}},
        {"exponent", "[Tuning]\nnote 9 = 1.5e3\n", {{9, 15.0f}}},
        // Pitches the oscillators cannot play, and note numbers that used to wrap round.
        {"infinite after conversion", "[Tuning]\nnote 60 = 1e39\n", {}},
        {"infinity spelled out", "[Tuning]\nnote 60 = inf\n", {}},
        {"not a number", "[Tuning]\nnote 60 = nan\n", {}},
        {"top of the range", "[Tuning]\nnote 60 = 25600\n", {{60, 256.0f}}},
        {"above 256 semitones", "[Tuning]\nnote 60 = 25601\n", {}},
        {"huge note number does not wrap to 0", "[Tuning]\nnote 4294967296 = 100\n", {}},
        {"huge note number does not wrap to 61", "[Tuning]\nnote 4294967357 = 100\n", {}},
        {"very long note number", "[Tuning]\nnote 99999999999999999999999999999961 = 100\n", {}},
        {"huge negative note number", "[Tuning]\nnote -4294967236 = 100\n", {}},
    };

    for (const auto& c : cases)
    {
        // All cases share one test, so the trace labels any failure with the case that caused it.
        SCOPED_TRACE(c.name);
        // This checks parse on text alone, with no file involved.
        const auto got = changes(TuningFileReader::parse(juce::String::fromUTF8(c.text)));
        EXPECT_EQ(got, c.expected) << show(got);
    }
}

TEST(TuningFileReaderText, EncodingsMissingFilesAndTheSizeLimit)
{
    presettest::TemporaryFolder folder;
    // CR LF line ends and notes 0 and 127 cover both ends of the note range. 12650 cents is 126.5
    // semitones.
    const juce::String text = "[Tuning]\r\nnote 0 = 100\r\nnote 127 = 12650\r\n";
    const std::map<int, float> expected{{0, 1.0f}, {127, 126.5f}};

    // UTF-16 (little endian) with its byte-order mark.
    const auto utf16 = folder / "utf16.tun";
    {
        // The stream lives in its own block so it is closed and flushed before readText opens the
        // file.
        juce::FileOutputStream out(utf16);
        ASSERT_TRUE(out.openedOk());
        // The two true arguments write the text as UTF-16 with a byte-order mark, and nullptr
        // keeps the CR LF line ends as they are.
        out.writeText(text, true, true, nullptr);
    }
    EXPECT_EQ(changes(TuningFileReader::parse(TuningFileReader::readText(utf16))), expected);

    // UTF-8 with a byte-order mark.
    const auto utf8 = folder / "utf8.tun";
    {
        juce::FileOutputStream out(utf8);
        // The mark's bytes go in raw, and then the text is written as plain UTF-8 with no mark of
        // its own. readText must skip the mark for the first header to be found.
        out.write("\xef\xbb\xbf", 3);
        out.writeText(text, false, false, nullptr);
    }
    EXPECT_EQ(changes(TuningFileReader::parse(TuningFileReader::readText(utf8))), expected);

    // A missing path and a folder both read as empty text rather than an error.
    EXPECT_EQ(TuningFileReader::readText(folder / "missing.tun"), "");
    EXPECT_EQ(TuningFileReader::readText(folder.get()), "") << "a folder";

    // Just over the limit (sparse, so it costs no disk): not read at all. At the limit: read.
    const auto big = touch(folder / "big.tun", text);
    // Enlarging the file to one byte over maxFileBytes makes readText refuse the whole file
    // instead of reading part of it.
    std::filesystem::resize_file(big.getFullPathName().toStdString(),
                                 (std::uintmax_t)TuningFileReader::maxFileBytes + 1);
    EXPECT_EQ(TuningFileReader::readText(big), "");
    // Shrinking the file back to exactly maxFileBytes shows that the limit itself is allowed. The
    // original text is still at the front, so the check on its start holds.
    std::filesystem::resize_file(big.getFullPathName().toStdString(),
                                 (std::uintmax_t)TuningFileReader::maxFileBytes);
    EXPECT_TRUE(TuningFileReader::readText(big).startsWith("[Tuning]"));
}

// An empty subclass, so that TEST_F can reach the processor fixture's helper(), properties() and
// storedSetting().
class TuningFileLoad : public presettest::ProcessorFixture
{
};

TEST_F(TuningFileLoad, LoadReplacesTheTableClearsTheLockAndRemembersTheFile)
{
    presettest::TemporaryFolder folder;
    const auto file = touch(folder / "Werckmeister III.tun", "[Tuning]\nnote 0 = 100\n");

    // The lock is set and note 5 changed first. This shows that load clears the lock and resets
    // every note the file leaves out, not just the notes it lists.
    helper().tuningLocked = true;
    helper().noteToPitch[5] = 7.0f;
    TuningFileReader::load(file, helper(), properties());

    EXPECT_FALSE(helper().tuningLocked.get());
    EXPECT_EQ(helper().noteToPitch[0].get(), 1.0f) << "note 0 a semitone higher";
    // ASSERT stops at the first wrong note instead of reporting up to 127 failures.
    for (int n = 1; n < 128; ++n)
        ASSERT_EQ(helper().noteToPitch[n].get(), (float)n) << "note " << n << " back to equal temperament";
    EXPECT_EQ(helper().getTuningName(), "Werckmeister III.tun");
    // The stored directory is the loaded file's full path followed by "/".
    EXPECT_EQ(storedSetting(tuningDirectoryProperty), file.getFullPathName() + "/");

    // An empty file is read: nothing in it, so the identity, named after the file, lock cleared.
    const auto empty = touch(folder / "empty.tun", "");
    helper().tuningLocked = true;
    helper().noteToPitch[0] = 9.0f;
    // An empty file still counts as read, so load returns true.
    EXPECT_TRUE(TuningFileReader::load(empty, helper(), properties()));
    EXPECT_FALSE(helper().tuningLocked.get());
    // The 9.0 set just before is gone, because note 0 is back to its identity pitch.
    EXPECT_EQ(helper().noteToPitch[0].get(), 0.0f);
    EXPECT_EQ(helper().getTuningName(), "empty.tun");
    EXPECT_EQ(helper().getUnreadTuningFile(), "");
}

// A file that cannot be read loads nothing: the tuning that plays, its name and its lock stay, and
// the file is remembered as unread (for the status line) until a tuning is set again.
TEST_F(TuningFileLoad, AFileThatCannotBeReadKeepsTheTuning)
{
    presettest::TemporaryFolder folder;
    const auto playing = touch(folder / "Pythagorean.tun", "[Tuning]\nnote 60 = 6010\n");
    const auto fifo = folder / "pipe.tun";
    // A named pipe with read and write permission for the owner only.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto unreadable = touch(folder / "locked.tun", "[Tuning]\nnote 60 = 7000\n");
    // Mode 0 removes every permission bit from the file.
    ASSERT_EQ(::chmod(unreadable.getFullPathName().toRawUTF8(), 0), 0);
    // Root ignores permission bits and would read the locked file, so that case is skipped when
    // running as root.
    const bool runsAsRoot = ::geteuid() == 0;
    const auto folderNamedTun = folder / "folder.tun";
    ASSERT_TRUE(folderNamedTun.createDirectory());

    struct Case
    {
        const char* what;
        juce::File file;
    };
    const Case cases[] = {
        {"missing", folder / "gone.tun"},
        {"a FIFO", fifo},
        {"no permission to read", unreadable},
        {"a folder", folderNamedTun},
    };
    for (const auto& c : cases)
    {
        if (runsAsRoot && c.file == unreadable)
            continue; // root reads it anyway
        SCOPED_TRACE(c.what);
        // Each case starts again from a good load, so a case cannot inherit state from the one
        // before. The lock is set only afterwards, because load clears it.
        ASSERT_TRUE(TuningFileReader::load(playing, helper(), properties()));
        helper().tuningLocked = true;

        // A failed read returns false and changes nothing that plays. Note 60 stays at 60.1 from
        // its 6010 cents, and note 61 stays at equal temperament.
        EXPECT_FALSE(TuningFileReader::load(c.file, helper(), properties()));
        EXPECT_TRUE(helper().tuningLocked.get());
        EXPECT_EQ(helper().noteToPitch[60].get(), 60.1f);
        EXPECT_EQ(helper().noteToPitch[61].get(), 61.0f);
        EXPECT_EQ(helper().getTuningName(), "Pythagorean.tun");
        // Only the bare file name is remembered as unread, not its path.
        EXPECT_EQ(helper().getUnreadTuningFile(), c.file.getFileName());
        // The directory setting follows the chosen file even when reading it failed.
        EXPECT_EQ(storedSetting(tuningDirectoryProperty), c.file.getFullPathName() + "/")
            << "the next dialog opens where this one was";
    }

    // The next tuning set, from a file or by a reset, is no longer behind an unread file.
    helper().setTuningName({});
    // Setting the name directly, as a reset does, forgets the unread file.
    EXPECT_EQ(helper().getUnreadTuningFile(), "");
    ::chmod(unreadable.getFullPathName().toRawUTF8(), 0600);
}
