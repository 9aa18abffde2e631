// juce::String's everyday operations on 10 KB of text, compiled twice: against Debian's juce_core
// (string_original_bench) and against the patched copy the program uses (string_patched_bench), so
// that tools/juce-core-side-by-side.sh can print what the patch costs, operation by operation.
// Only juce_core is included: the same file must compile against either folder.
//
// The texts: ASCII (names, paths, XML of a preset); one text for each script a name may be written
// in, whose letters take one to four bytes and begin with every kind of lead byte (Latin and Greek
// and Cyrillic two bytes, CJK three, Hangul three with lead bytes up to ED, Thai and Devanagari three
// with lead byte E0, emoji four); well-formed UTF-8 mixing Latin, Cyrillic and CJK; and a Latin-1
// file name's bytes among UTF-8, which are not UTF-8. Debian's decoder can overrun on some
// ill-formed bytes (the reason for the patch): the ill-formed text holds only a Latin-1 letter
// followed by ASCII, which Debian reads within its bounds, and ends in ASCII.
//
// Besides the 10 KB texts, 1,000 preset names of each script: a folder's names are checked and
// trimmed one at a time.

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace
{
enum class Kind
{
    ascii,
    latin,
    cyrillic,
    greek,
    cjk,
    hangul,
    thai,
    devanagari,
    emoji,
    utf8,
    illFormed
};

constexpr size_t textBytes = 10 * 1024;
constexpr int numNames = 1000;

std::vector<std::string> wordsOf(Kind kind)
{
    switch (kind)
    {
    case Kind::ascii:
        return {"Factory", "Bass", "Lead", "warm", "Pad", "Seq-12", "arp", "Preset", "Chords", "bright"};
    case Kind::latin:
        return {"Café",   "Größe", "naïve",     "Ünïcödé", "Élan",
                "Façade", "Søren", "Žluťoučký", "señor",   "Åland"};
    case Kind::cyrillic:
        return {"Синтезатор", "звук",     "Бас",    "тёплый",  "Пэд",
                "Секвенция",  "арпеджио", "Пресет", "Аккорды", "яркий"};
    case Kind::greek:
        return {"Συνθεσάιζερ", "ήχος",  "Μπάσο",      "ζεστό",      "Πανί",
                "Αλληλουχία",  "αρπέζ", "Προεπιλογή", "Συγχορδίες", "φωτεινό"};
    case Kind::cjk:
        return {"音色", "合成器", "低音", "温暖", "铺底", "音序器", "琶音", "预设", "和弦", "シンセ"};
    case Kind::hangul:
        return {"신시사이저", "소리",       "베이스", "따뜻한", "패드",
                "시퀀서",     "아르페지오", "프리셋", "코드",   "밝은"};
    case Kind::thai:
        return {"เครื่องสังเคราะห์", "เสียง",      "เบส",   "อบอุ่น", "แพด",
                "ซีเควนเซอร์",     "อาร์เปจจิโอ", "พรีเซ็ต", "คอร์ด", "สว่าง"};
    case Kind::devanagari:
        return {"सिंथेसाइज़र", "ध्वनि", "बास", "गर्म", "पैड", "अनुक्रमक", "आर्पेजियो", "प्रीसेट", "कॉर्ड", "चमकीला"};
    case Kind::emoji:
        return {"🎹", "🔊🎶", "🥁", "🎸🔥", "🎺", "🎻🌙", "🎵", "🌊🌊", "🪐", "🎧"};
    case Kind::utf8:
    case Kind::illFormed:
        break;
    }
    std::vector<std::string> words{"Café",    "Größe", "naïve",        "Синтезатор",
                                   "звук",    "Бас",   "\u97f3\u8272", "\u5408\u6210\u5668",
                                   "Ünïcödé", "Pad"};
    if (kind == Kind::illFormed)
    {
        // As a Latin-1 file system writes them: é, ö and ä are single bytes.
        words.push_back("Caf\xe9");
        words.push_back("Gr\xf6sse");
        words.push_back("\xc4rger");
    }
    return words;
}

// The word that indexOf and containsIgnoreCase look for, once, at the end of the text.
std::string needleOf(Kind kind)
{
    switch (kind)
    {
    case Kind::ascii:
        return "Quendel-needle";
    case Kind::utf8:
        return "Квендель-\u7d42\u70b9";
    case Kind::cyrillic:
        return "Квендель-игла";
    case Kind::illFormed:
        return "Qu\xe9ndel-needle";
    default:
        break;
    }
    // Two of the script's words joined by a character the text does not hold elsewhere.
    const auto words = wordsOf(kind);
    return words[1] + "-" + words[3];
}

// The words, each followed by the separator, until they make textBytes.
std::string wordsUpTo10K(Kind kind, char separator)
{
    const auto words = wordsOf(kind);
    std::string text;
    for (size_t i = 0; text.size() < textBytes; ++i)
        text += words[i % words.size()] + separator;
    return text;
}

// The words joined by the separator up to textBytes, then the needle and an ASCII end.
std::string makeText(Kind kind, char separator)
{
    return wordsUpTo10K(kind, separator) + needleOf(kind) + separator + "end.quendel";
}

// The needle near the start, for the searches from the end: they step back over the whole text.
std::string makeTextNeedleFirst(Kind kind)
{
    return "start " + needleOf(kind) + " " + wordsUpTo10K(kind, ' ') + "end.quendel";
}

// A preset's name in the script: two of its words, then a number.
std::string nameOf(Kind kind, int i)
{
    const auto words = wordsOf(kind);
    return words[(size_t)i % words.size()] + " " + words[(size_t)(i / 10 + 3) % words.size()] + " " +
           std::to_string(i);
}

juce::String fromBytes(const std::string& bytes)
{
    return juce::String::fromUTF8(bytes.data(), (int)bytes.size());
}

struct Texts
{
    std::string bytes;
    juce::String text;
    juce::String textNeedleFirst;
    juce::String sameText;      // equal to text, in an allocation of its own
    juce::String differentLast; // text with its last character changed
    juce::String longSuffix;    // the second half of text, in an allocation of its own
    juce::String padded;        // text with white space at each end
    juce::String needle;
    juce::String upperNeedle;
    juce::String word; // replaced by other in the text
    juce::String other;
    juce::File path;
    juce::StringArray words;
    juce::StringArray fileNames;   // numNames names, each with the extension
    juce::StringArray paddedNames; // numNames names, each with white space at each end
    int wordsIn10K = 0;            // how many of the words, in turn, make textBytes

    explicit Texts(Kind kind)
        : bytes(makeText(kind, ' ')), text(fromBytes(bytes)),
          textNeedleFirst(fromBytes(makeTextNeedleFirst(kind))), sameText(fromBytes(bytes)),
          differentLast(fromBytes(bytes.substr(0, bytes.size() - 1) + "X")),
          longSuffix(fromBytes(bytes).getLastCharacters(text.length() / 2)),
          padded(fromBytes("  " + bytes + " \n")), needle(fromBytes(needleOf(kind))),
          upperNeedle(needle.toUpperCase()), word(fromBytes(wordsOf(kind)[2])),
          other(fromBytes(wordsOf(kind)[4])), path(fromBytes("/" + makeText(kind, '/')))
    {
        const auto raw = wordsOf(kind);
        for (const auto& w : raw)
            words.add(fromBytes(w + " "));
        for (size_t made = 0; made < textBytes; ++wordsIn10K)
            made += raw[(size_t)wordsIn10K % raw.size()].size() + 1;
        for (int i = 0; i < numNames; ++i)
        {
            fileNames.add(fromBytes(nameOf(kind, i) + ".quendel"));
            paddedNames.add(fromBytes(" " + nameOf(kind, i) + "  "));
        }
    }
};

const Texts& texts(Kind kind)
{
    static const Texts ascii(Kind::ascii), latin(Kind::latin), cyrillic(Kind::cyrillic), greek(Kind::greek),
        cjk(Kind::cjk), hangul(Kind::hangul), thai(Kind::thai), devanagari(Kind::devanagari),
        emoji(Kind::emoji), utf8(Kind::utf8), illFormed(Kind::illFormed);
    switch (kind)
    {
    case Kind::ascii:
        return ascii;
    case Kind::latin:
        return latin;
    case Kind::cyrillic:
        return cyrillic;
    case Kind::greek:
        return greek;
    case Kind::cjk:
        return cjk;
    case Kind::hangul:
        return hangul;
    case Kind::thai:
        return thai;
    case Kind::devanagari:
        return devanagari;
    case Kind::emoji:
        return emoji;
    case Kind::utf8:
        return utf8;
    case Kind::illFormed:
        return illFormed;
    }
    return ascii;
}

void equals(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text == t.sameText);
}

void compare(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.compare(t.differentLast));
}

void compareNatural(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.compareNatural(t.differentLast));
}

void indexOf(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.indexOf(t.needle));
}

void containsIgnoreCase(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.containsIgnoreCase(t.upperNeedle));
}

// The searches from the end step back over 10 KB to the needle near the start.
void lastIndexOf(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.textNeedleFirst.lastIndexOf(t.needle));
}

void lastIndexOfIgnoreCase(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.textNeedleFirst.lastIndexOfIgnoreCase(t.upperNeedle));
}

// The 10 KB after the needle: the search, then a substring of the rest.
void fromLastOccurrenceOf(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.textNeedleFirst.fromLastOccurrenceOf(t.needle, false, false));
}

// The middle thousand characters.
void substring(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    const int middle = t.text.length() / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.substring(middle, middle + 1000));
}

// The last half of the text: Debian's counts the whole text, then steps to where that half starts.
void getLastCharacters(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    const int half = t.text.length() / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.getLastCharacters(half));
}

// A suffix of half the text, which matches: every character of it is stepped back over twice.
void endsWith(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.endsWith(t.longSuffix));
}

// Whether each of 1,000 names ends in the extension, as a folder's listing asks.
void endsWithExtension(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        for (const auto& name : t.fileNames)
            benchmark::DoNotOptimize(name.endsWith(".quendel"));
}

// One word of ten replaced all through the text by another.
void replace(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.replace(t.word, t.other));
}

void trim(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.padded.trim());
}

// 1,000 names, each with white space at both ends, as typed into a name field.
void trimNames(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        for (const auto& name : t.paddedNames)
            benchmark::DoNotOptimize(name.trim());
}

void length(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.length());
}

void hashCode64(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.hashCode64());
}

// Each call converts again: the String keeps the converted copy's room, not the copy.
void toUTF16(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.toUTF16().getAddress());
}

void toUTF32(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.toUTF32().getAddress());
}

void toUpperCase(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.text.toUpperCase());
}

// Debian's String(const char*) takes the bytes as ASCII (its check of that is a debug assertion):
// on UTF-8 it makes two characters of each byte above 127, so the figures compare what each one
// does with the same call, not the same result.
void constructFromCharPointer(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(juce::String(t.bytes.c_str()));
}

// How file names and texts read from disk become Strings.
void fromUTF8(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(fromBytes(t.bytes));
}

// A 10 KB path of short folder names: the name after the last separator.
void fileGetFileName(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.path.getFileName());
}

// 10 KB built a word at a time, as a menu's or a path's text is.
void concatenate(benchmark::State& state, Kind kind)
{
    const auto& t = texts(kind);
    for (auto _ : state)
    {
        juce::String built;
        for (int i = 0; i < t.wordsIn10K; ++i)
            built += t.words[i % t.words.size()];
        benchmark::DoNotOptimize(built);
    }
}
} // namespace

#define QUENDEL_STRING_BENCHMARK(operation)                                                                  \
    BENCHMARK_CAPTURE(operation, ascii, Kind::ascii);                                                        \
    BENCHMARK_CAPTURE(operation, utf8, Kind::utf8)

#define QUENDEL_STRING_BENCHMARK_ALL_KINDS(operation)                                                        \
    QUENDEL_STRING_BENCHMARK(operation);                                                                     \
    BENCHMARK_CAPTURE(operation, illFormed, Kind::illFormed)

// The searches from the end, where each step back over a letter of two bytes counts.
#define QUENDEL_STRING_BENCHMARK_WITH_CYRILLIC(operation)                                                    \
    QUENDEL_STRING_BENCHMARK_ALL_KINDS(operation);                                                           \
    BENCHMARK_CAPTURE(operation, cyrillic, Kind::cyrillic)

// Every script apart from ASCII, one text each: each form and lead byte of UTF-8 in turn.
#define QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(operation)                                                     \
    BENCHMARK_CAPTURE(operation, latin, Kind::latin);                                                        \
    BENCHMARK_CAPTURE(operation, cyrillic, Kind::cyrillic);                                                  \
    BENCHMARK_CAPTURE(operation, greek, Kind::greek);                                                        \
    BENCHMARK_CAPTURE(operation, cjk, Kind::cjk);                                                            \
    BENCHMARK_CAPTURE(operation, hangul, Kind::hangul);                                                      \
    BENCHMARK_CAPTURE(operation, thai, Kind::thai);                                                          \
    BENCHMARK_CAPTURE(operation, devanagari, Kind::devanagari);                                              \
    BENCHMARK_CAPTURE(operation, emoji, Kind::emoji)

QUENDEL_STRING_BENCHMARK_ALL_KINDS(equals);
QUENDEL_STRING_BENCHMARK(compare);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(compare);
QUENDEL_STRING_BENCHMARK(compareNatural);
QUENDEL_STRING_BENCHMARK_ALL_KINDS(indexOf);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(indexOf);
QUENDEL_STRING_BENCHMARK(containsIgnoreCase);
QUENDEL_STRING_BENCHMARK_ALL_KINDS(lastIndexOf);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(lastIndexOf);
QUENDEL_STRING_BENCHMARK_WITH_CYRILLIC(lastIndexOfIgnoreCase);
QUENDEL_STRING_BENCHMARK_WITH_CYRILLIC(fromLastOccurrenceOf);
QUENDEL_STRING_BENCHMARK(substring);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(substring);
QUENDEL_STRING_BENCHMARK(getLastCharacters);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(getLastCharacters);
QUENDEL_STRING_BENCHMARK_ALL_KINDS(length);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(length);
QUENDEL_STRING_BENCHMARK(endsWith);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(endsWith);
QUENDEL_STRING_BENCHMARK(endsWithExtension);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(endsWithExtension);
QUENDEL_STRING_BENCHMARK(replace);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(replace);
QUENDEL_STRING_BENCHMARK(hashCode64);
QUENDEL_STRING_BENCHMARK(toUTF16);
QUENDEL_STRING_BENCHMARK_ALL_KINDS(toUTF32);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(toUTF32);
QUENDEL_STRING_BENCHMARK(toUpperCase);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(toUpperCase);
QUENDEL_STRING_BENCHMARK(trim);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(trim);
QUENDEL_STRING_BENCHMARK(trimNames);
QUENDEL_STRING_BENCHMARK_EVERY_SCRIPT(trimNames);
QUENDEL_STRING_BENCHMARK(constructFromCharPointer);
QUENDEL_STRING_BENCHMARK_ALL_KINDS(fromUTF8);
QUENDEL_STRING_BENCHMARK_ALL_KINDS(fileGetFileName);
QUENDEL_STRING_BENCHMARK(concatenate);
