// Builds the embedded factory bank from its readable source (resources/factory/*.bank).
//
//   quendel-factory-bank <output> <parameters.txt> <source.bank>...
//
// parameters.txt lists every stored parameter id with its default, in document order. A source file
// holds presets; each starts with its path inside the preset folder in brackets and lists only what
// differs from the defaults (or from the preset it is "like"):
//
//   [Basses/Mono/Round Sub]
//   like = Basses/Mono/Plain Saw    # start from an earlier preset
//   tags = Bass Mono Sub
//   description = Sub oscillator under a closed filter
//   filtercutoff = 0.28             # normalised 0..1; "a/b" fractions allowed
//   steps = 0 12s 0 7 r 0v0.9 12l0.5   # note offset, s slide, g envelope slide, r rest, v velocity, l length
//
// Every value is checked; a typo or an out-of-range value stops the build with the line named.

#include <juce_core/juce_core.h>

#include "processor/StateDocumentWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
using Step = StateDocumentWriter::Step;

// One preset as the source builds it up. `values` starts as a copy of the defaults and stays
// index-aligned with the parameter ids. stepsGiven and lengthGiven decide whether the step-count
// parameter is derived from the pattern when the preset is finished.
struct Preset
{
    juce::String path, category, description, tags, author{"ZARN"};
    std::vector<float> values;
    std::vector<Step> steps;
    int numberOfSteps = 16;
    bool stepsGiven = false, lengthGiven = false;
    float crossfade1 = 1.0f, crossfade2 = 0.0f, rise = 0.1f, fall = 0.1f, pressureScale = 1.0f;
    bool bipolarTimbre = true;
};

// Ends the process with status 1, so no caller continues past a failure; `where` is usually
// file:line.
[[noreturn]] void fail(const juce::String& where, const juce::String& message)
{
    std::fprintf(stderr, "factory bank: %s: %s\n", where.toRawUTF8(), message.toRawUTF8());
    std::exit(1);
}

float parseNumber(const juce::String& text, const juce::String& where)
{
    const auto t = text.trim();
    // A fraction takes unsigned decimal parts only, so "1/4" gives 0.25, while "-1/4" and "1/0"
    // fail.
    if (t.containsChar('/'))
    {
        const auto num = t.upToFirstOccurrenceOf("/", false, false).trim();
        const auto den = t.fromFirstOccurrenceOf("/", false, false).trim();
        if (!num.containsOnly("0123456789.") || !den.containsOnly("0123456789.") ||
            den.getDoubleValue() == 0.0)
            fail(where, "not a fraction: " + t);
        return static_cast<float>(num.getDoubleValue() / den.getDoubleValue());
    }
    if (t.isEmpty() || !t.containsOnly("-0123456789.e"))
        fail(where, "not a number: " + t);
    return static_cast<float>(t.getDoubleValue());
}

std::vector<Step> parseSteps(const juce::String& text, const juce::String& where)
{
    std::vector<Step> steps;
    for (auto token : juce::StringArray::fromTokens(text, " \t", ""))
    {
        if (token.isEmpty())
            continue;
        Step step;
        int i = 0;
        // Starting at `i`, consumes an optional sign, then digits and dots, and returns what it
        // consumed; a token with nothing to read there fails.
        auto readNumber = [&](bool allowSign)
        {
            int start = i;
            if (allowSign && i < token.length() && (token[i] == '-' || token[i] == '+'))
                ++i;
            while (i < token.length() && (juce::CharacterFunctions::isDigit(token[i]) || token[i] == '.'))
                ++i;
            if (i == start)
                fail(where, "bad step " + token);
            return token.substring(start, i);
        };
        // A rest has no note offset, so its suffix letters are read from the second character on.
        if (token[0] == 'r')
        {
            step.pause = true;
            i = 1;
        }
        else
        {
            // For "12l0.5" this reads 12 and leaves `i` at the l, whose number then sets the
            // length to 0.5.
            step.noteOffset = readNumber(true).getIntValue();
        }
        while (i < token.length())
        {
            const auto c = token[i++];
            if (c == 's')
                step.slide = true;
            else if (c == 'g')
                step.slideAdsr = true;
            else if (c == 'v')
                step.velocity = readNumber(false).getFloatValue();
            else if (c == 'l')
                step.length = readNumber(false).getFloatValue();
            else
                fail(where, "bad step " + token);
        }
        // The limits: velocity 0..1, length above 0 up to 8, and offset within 48 either way.
        if (step.velocity < 0.0f || step.velocity > 1.0f || step.length <= 0.0f || step.length > 8.0f ||
            std::abs(step.noteOffset) > 48)
            fail(where, "step out of range " + token);
        steps.push_back(step);
    }
    // An empty steps line also fails here, as does one of more than 96 tokens.
    if (steps.empty() || steps.size() > 96)
        fail(where, "a pattern holds 1 to 96 steps");
    return steps;
}

// The preset's document, written by the processor's own document writer; the bank entry adds where
// the preset is installed.
juce::XmlElement* makeDocument(const Preset& p, const juce::StringArray& ids)
{
    StateDocumentWriter::Contents contents;
    contents.metadata.author = p.author;
    contents.metadata.description = p.description;
    contents.metadata.bankKey = "Factory";
    contents.metadata.tags = juce::StringArray::fromTokens(p.tags, " ", "");

    // The program name is the last path segment: "Basses/Mono/Round Sub" gives "Round Sub".
    const auto name = p.path.fromLastOccurrenceOf("/", false, false);
    contents.programName = name;
    contents.programCategory = p.category;
    for (int i = 0; i < ids.size(); ++i)
        contents.parameters.emplace_back(ids[i], p.values[(size_t)i]);

    contents.numberOfSteps = p.numberOfSteps;
    // The pattern is copied to the front of contents.steps in source order.
    std::copy(p.steps.begin(), p.steps.end(), contents.steps.begin());

    contents.mpe.crossfade1 = p.crossfade1;
    contents.mpe.crossfade2 = p.crossfade2;
    contents.mpe.rise = p.rise;
    contents.mpe.fall = p.fall;
    contents.mpe.bipolarTimbre = p.bipolarTimbre;
    contents.mpe.pressureScale = p.pressureScale;

    auto root = StateDocumentWriter::write(contents);
    root->setAttribute("presetName", name);
    root->setAttribute("path", p.path + ".quendel");
    // Ownership passes to the caller, which hands the element to the bank.
    return root.release();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: %s <output> <parameters.txt> <source.bank>...\n", argv[0]);
        // Usage errors exit with 2; data errors exit through fail with 1.
        return 2;
    }

    juce::StringArray ids;
    std::vector<float> defaults;
    {
        juce::StringArray lines;
        juce::File(juce::String(argv[2])).readLines(lines);
        for (int n = 0; n < lines.size(); ++n)
        {
            // Each line is an id, a space and its default; anything after # is a comment. The
            // order of the ids here fixes the order of every preset's values and of the written
            // parameters.
            const auto line = lines[n].upToFirstOccurrenceOf("#", false, false).trim();
            if (line.isEmpty())
                continue;
            const auto where = juce::String(argv[2]) + ":" + juce::String(n + 1);
            ids.add(line.upToFirstOccurrenceOf(" ", false, false));
            defaults.push_back(parseNumber(line.fromFirstOccurrenceOf(" ", false, false), where));
        }
    }

    std::vector<Preset> presets;
    std::map<juce::String, size_t> byPath;

    for (int a = 3; a < argc; ++a)
    {
        const juce::File source{juce::String(argv[a])};
        juce::StringArray lines;
        source.readLines(lines);
        // Points into `presets`. It is reset to back() after each push_back, so growth of the
        // vector never leaves it stale. byPath keeps indexes for the same reason.
        Preset* current = nullptr;

        // Runs when the next header starts and at the end of each file. With 16 steps and no
        // explicit length, arpseqlength becomes (16 + 0.25) / 96 = 0.1693.
        auto finish = [&](Preset* p)
        {
            if (p != nullptr && p->stepsGiven && !p->lengthGiven)
            {
                // Keep the step-count parameter in line with the pattern it plays.
                const auto index = ids.indexOf("arpseqlength");
                p->values[(size_t)index] = (static_cast<float>(p->numberOfSteps) + 0.25f) / 96.0f;
            }
        };

        for (int n = 0; n < lines.size(); ++n)
        {
            const auto where = source.getFileName() + ":" + juce::String(n + 1);
            const auto line = lines[n].upToFirstOccurrenceOf("#", false, false).trim();
            if (line.isEmpty())
                continue;

            // The previous preset is finished before the next one begins.
            if (line.startsWithChar('['))
            {
                finish(current);
                if (!line.endsWithChar(']'))
                    fail(where, "a preset header is [Folder/Name]");
                Preset p;
                p.path = line.substring(1, line.length() - 1).trim();
                // byPath spans every source file, so a path repeated in a later file fails too.
                if (p.path.isEmpty() || byPath.count(p.path) != 0 || p.path.contains("..") ||
                    p.path.startsWithChar('/'))
                    fail(where, "empty, repeated or unsafe preset path " + p.path);
                p.values = defaults;
                // The category is the first path segment, "Basses" for the example above; a path
                // with no folder, such as "default", gets "Default".
                p.category =
                    p.path.containsChar('/') ? p.path.upToFirstOccurrenceOf("/", false, false) : "Default";
                byPath[p.path] = presets.size();
                presets.push_back(p);
                current = &presets.back();
                continue;
            }

            if (current == nullptr)
                fail(where, "a value before the first [preset]");
            if (!line.containsChar('='))
                fail(where, "expected key = value");

            const auto key = line.upToFirstOccurrenceOf("=", false, false).trim();
            const auto value = line.fromFirstOccurrenceOf("=", false, false).trim();
            auto& p = *current;

            if (key == "like")
            {
                const auto it = byPath.find(value);
                // The last element is the preset being read, so a preset cannot be like itself,
                // and only presets earlier in the bank are found.
                if (it == byPath.end() || it->second + 1 == presets.size())
                    fail(where, "unknown preset " + value);
                // Everything is taken from the model, flags and steps included, except path and
                // category, and the description is cleared. Any line before `like` other than
                // category is therefore lost, so `like` belongs first.
                const auto keep = p;
                p = presets[it->second];
                p.path = keep.path;
                p.category = keep.category;
                p.description = {};
            }
            else if (key == "tags")
                p.tags = value;
            else if (key == "description")
                p.description = value;
            else if (key == "category")
                p.category = value;
            else if (key == "author")
                p.author = value;
            else if (key == "steps")
            {
                p.steps = parseSteps(value, where);
                // The pattern's length becomes the step count: "0 12s 0 7" gives 4.
                p.numberOfSteps = static_cast<int>(p.steps.size());
                p.stepsGiven = true;
            }
            else if (key == "crossfade1")
                p.crossfade1 = parseNumber(value, where);
            else if (key == "crossfade2")
                p.crossfade2 = parseNumber(value, where);
            else if (key == "rise")
                p.rise = parseNumber(value, where);
            else if (key == "fall")
                p.fall = parseNumber(value, where);
            else if (key == "pressureScale")
                p.pressureScale = parseNumber(value, where);
            else if (key == "bipolarTimbre")
                p.bipolarTimbre = parseNumber(value, where) >= 0.5f;
            else
            {
                // Any other key must be a listed parameter id with a value in 0..1; the negated
                // test also rejects NaN.
                const auto index = ids.indexOf(key);
                if (index < 0)
                    fail(where, "unknown parameter " + key);
                const auto v = parseNumber(value, where);
                if (!(v >= 0.0f && v <= 1.0f))
                    fail(where, key + " must lie in 0..1");
                p.values[(size_t)index] = v;
                // An explicit length keeps finish from deriving one from the steps.
                if (key == "arpseqlength")
                    p.lengthGiven = true;
            }
        }
        finish(current);
    }

    // Checked first so that the lookup below always finds the default.
    if (byPath.count("default") == 0)
        fail("bank", "the bank needs a [default] preset at the top of the folder");

    juce::XmlElement bank("programs");
    // The default preset first, then the others in source order.
    bank.addChildElement(makeDocument(presets[byPath["default"]], ids));
    // Skipping "default" here keeps it from appearing twice.
    for (auto& p : presets)
        if (p.path != "default")
            bank.addChildElement(makeDocument(p, ids));

    const juce::File output{juce::String(argv[1])};
    // The output's folder is created if needed; a failed write stops with the output path named.
    output.getParentDirectory().createDirectory();
    if (!bank.writeTo(output))
        fail(output.getFullPathName(), "cannot write");
    return 0;
}
