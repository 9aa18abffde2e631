/*
 * Moves the synth's whole state between a StateDocumentTarget and an XML document whose root is
 * "zarn". write copies metadata, host parameters, sequencer steps, the tuning table, MPE settings
 * and the MIDI map into StateDocumentWriter::Contents. writeText renders that document and, if the
 * rendering fails SafeXml::isReadable, cuts long metadata texts until it passes. read applies a
 * document in a fixed order: metadata first; then, unless sequencerOnly, parameters with version
 * conversion and the MIDI map; then steps, tuning and MPE settings, each skipped under its lock.
 * It ends by calling programApplied and documentApplied.
 */
#include "processor/StateDocument.h"

#include "presets/PresetMetadata.h"
#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
using Step = StateDocumentTarget::Step;
using MpeSettings = StateDocumentTarget::MpeSettings;
using StateDocument::MidiMapReading;

// Upper clamp for the MPE rise and fall values read in readMpeSettings.
constexpr float maxRiseFall = 10.0f;

// Parameters that a document never changes: locks, one-shot actions and MIDI learn.
const char* const parametersNotRead[] = {"arpseqlock", "midilock",  "presetup",
                                         "presetdown", "midilearn", "midilearndelete"};
// Kept while "arpseqlock" is set.
const char* const arpSeqParameters[] = {"arpenabled",  "seqenabled", "arpseqsyncenabled", "arpmode",
                                        "arpseqtempo", "arpseqhold", "arpseqlength",      "arpseqshuffle"};
// Documents from before these existed must load them switched off.
const char* const parametersZeroedBeforeLoad[] = {"fmsaw",       "fmnoise",          "fmpulse",   "fmsubosc",
                                                  "fmintensity", "distortionamount", "filter12db"};

// Linear scan using juce::String's exact, case-sensitive equality against each entry.
template <size_t N> bool isOneOf(const juce::String& id, const char* const (&list)[N])
{
    for (auto* entry : list)
        if (id == entry)
            return true;
    return false;
}

// Gives an empty ID for a parameter that carries none; write then leaves that parameter out of the
// document.
juce::String idOf(juce::AudioProcessorParameter* parameter)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
        return withId->getParameterID();
    return {};
}

// A finite number clamped to [low, high]; anything else (nan, inf) gives the fallback.
float sanitise(double value, float fallback, float low, float high)
{
    if (!std::isfinite(value))
        return fallback;
    // Clamping is done in double before narrowing, so a huge finite value cannot overflow the
    // float. Example: 1.7 with range 0..1 gives 1.0.
    return static_cast<float>(juce::jlimit(static_cast<double>(low), static_cast<double>(high), value));
}

// Decimal integer as the C library reads it: leading blanks and a sign allowed, reading stops at
// the first non-digit, no digits give 0. Out-of-range text saturates instead of overflowing.
int readInteger(const juce::XmlElement& element, const juce::String& name, int fallback)
{
    if (!element.hasAttribute(name))
        return fallback;
    const auto text = element.getStringAttribute(name);
    errno = 0;
    // Examples: " 12abc" reads 12, "-" reads 0, and a value beyond int's range is clamped to
    // INT_MIN or INT_MAX.
    const long value = std::strtol(text.toRawUTF8(), nullptr, 10);
    return static_cast<int>(juce::jlimit(static_cast<long>(INT_MIN), static_cast<long>(INT_MAX), value));
}

bool readBool(const juce::XmlElement& element, const juce::String& name, bool fallback)
{
    return element.getBoolAttribute(name, fallback);
}

double readReal(const juce::XmlElement& element, const juce::String& name, double fallback)
{
    return element.getDoubleAttribute(name, fallback);
}

// Sets a parameter to a normalised value the way the host and the editor would see a change:
// value set, then every listener told. The value is made finite and kept inside 0..1.
void applyParameter(juce::RangedAudioParameter& parameter, double value)
{
    // A nan or inf from the document is replaced by the parameter's default, not by 0.
    const auto v = sanitise(value, parameter.getDefaultValue(), 0.0f, 1.0f);
    parameter.setValue(v);
    parameter.sendValueChangedMessageToListeners(v);
}

float valueOf(StateDocumentTarget& target, const char* id)
{
    // Returns the normalised 0..1 value. A parameter that does not exist reads as 0, which for
    // arpseqlock means unlocked.
    if (auto* p = target.findParameter(id))
        return p->getValue();
    return 0.0f;
}

void setValueOf(StateDocumentTarget& target, const char* id, float value)
{
    if (auto* p = target.findParameter(id))
        applyParameter(*p, value);
}

// Older documents stored some parameters on other scales; these rows bring them to today's.
void convertOlderVersions(StateDocumentTarget& target, const juce::XmlElement& program, float version)
{
    const auto v = static_cast<double>(version);
    // This runs after readParameters has applied the document. The lock's own value is never read
    // from a document, so the lock set before loading decides.
    const bool lockOff = valueOf(target, "arpseqlock") == 0.0f;

    if (lockOff && v < 1.09)
        setValueOf(target, "arpseqlength", valueOf(target, "arpseqlength") * 0.6666667f);

    if (lockOff && v < 1.19)
    {
        // Trace: a stored mode of 0.4 gives m = floor(2.5) = 2, and the new value is 3/6 - 1/6,
        // about 0.333.
        const auto m = std::floor(valueOf(target, "arpmode") * 5.0f + 0.5f);
        setValueOf(target, "arpmode", (m + 1.0f) * 0.16666667f - 0.16666667f);
    }

    if (valueOf(target, "lfosync") > 0.5f && v < 1.19)
    {
        static const float table[] = {3.0f / 17,  6.0f / 17,  9.0f / 17,  12.0f / 17, 15.0f / 17,
                                      7.0f / 17,  10.0f / 17, 13.0f / 17, 16.0f / 17, 8.0f / 17,
                                      11.0f / 17, 14.0f / 17, 17.0f / 17};
        // Trace: a rate of 0.1 gives floor(3.6) - 1 = 2, so the rate becomes table[2] = 9/17.
        // Indices outside 0..12 give 0.
        const auto i = static_cast<int>(std::floor(valueOf(target, "lforate") * 31.0f + 0.5f)) - 1;
        setValueOf(target, "lforate", i >= 0 && i <= 12 ? table[i] : 0.0f);
    }

    // Documents older than 1.19 meet this condition too, so they get both LFO conversions one
    // after the other.
    if (valueOf(target, "lfosync") > 0.5f && v < 1.29)
    {
        const auto n = std::floor(valueOf(target, "lforate") * 17.0f + 0.5f);
        // Trace: 9/17 gives n = floor(9.5) = 9, and the new rate is 23 * 0.032258064, about 0.742.
        setValueOf(target, "lforate", (n + 14.0f) * 0.032258064f);
    }

    // Sync, tempo and sync mode are taken from the document's own attributes, not from the values
    // already applied to the target.
    if (lockOff && v < 1.99 && program.hasAttribute("arpseqsyncenabled") &&
        sanitise(readReal(program, "arpseqsyncenabled", 0.0), 0.0f, 0.0f, 1.0f) >= 0.5f)
    {
        const auto tempo = sanitise(readReal(program, "arpseqtempo", 0.0), 0.0f, 0.0f, 1.0f);
        const auto mode = sanitise(readReal(program, "arpseqsyncmode", 0.0), 0.0f, 0.0f, 1.0f);
        const auto t = std::floor(tempo * 3.0f + 0.5f);
        auto s = std::floor(mode * 2.0f + 0.5f);
        // Sync modes 1 and 2 trade places. Trace: tempo 0.5 gives t = 2; mode 0.5 gives s = 1,
        // swapped to 2; the new tempo is 8 * 0.09090909, about 0.727.
        if (s == 1.0f)
            s = 2.0f;
        else if (s == 2.0f)
            s = 1.0f;
        setValueOf(target, "arpseqtempo", (s + 3.0f * t) * 0.09090909f);
    }
}

void readParameters(StateDocumentTarget& target, const juce::XmlElement& program)
{
    // Taken before the loop, and arpseqlock is itself never read, so the lock as it stood before
    // loading decides which arpeggiator parameters are kept.
    const bool arpSeqLockValueSet = valueOf(target, "arpseqlock") != 0.0f;
    const bool tuningLocked = target.isTuningLocked();

    for (auto* parameter : target.getHostParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->getParameterID();
        if (isOneOf(id, parametersNotRead))
            continue;
        if (arpSeqLockValueSet && isOneOf(id, arpSeqParameters))
            continue;
        if (tuningLocked && id == "mtsEnabled")
            continue;
        // A parameter missing from the document keeps its current value, because that value is the
        // fallback.
        applyParameter(*ranged, readReal(program, id, ranged->getValue()));
    }
}

const juce::XmlElement* firstChildNamed(const juce::XmlElement& parent, const juce::String& name)
{
    // Tags compare case-insensitively, and only the first match counts.
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(name))
            return child;
    return nullptr;
}

void readMidiMap(StateDocumentTarget& target, const juce::XmlElement& root, MidiMapReading reading)
{
    // replaceMap clears every slot first. Any other reading merges the document's entries into the
    // current map.
    if (reading == MidiMapReading::replaceMap)
        for (int controller = 0; controller < StateDocumentTarget::numMidiMapSlots; ++controller)
            target.setMidiMapEntry(controller, 0);

    auto* map = firstChildNamed(root, "midimap");
    if (map == nullptr)
        return;

    for (auto* entry : map->getChildIterator())
    {
        // An entry that lacks an attribute reads it as 0, so it still lands on slot 0 or maps to
        // parameter 0.
        const auto controller = readInteger(*entry, "controllernumber", 0);
        if (controller < 0 || controller >= StateDocumentTarget::numMidiMapSlots)
            continue;
        const auto parameterIndex = readInteger(*entry, "param", 0);
        // An index that names no parameter would only be ignored later; keep the map clean.
        if (parameterIndex < 0 || parameterIndex > StateDocumentTarget::maxParameterIndex)
            continue;
        target.setMidiMapEntry(controller, parameterIndex);
    }
}

void readSteps(StateDocumentTarget& target, const juce::XmlElement& program, float version)
{
    if (auto* sequencer = firstChildNamed(program, "sequencer"))
    {
        // Clamped to 1..numSteps; a missing attribute gives 16 before the clamp.
        const auto count =
            juce::jlimit(1, StateDocumentTarget::numSteps, readInteger(*sequencer, "numberofsteps", 16));
        target.setNumberOfSteps(count);

        // From version 3.0 on, each step keeps its slide flags on itself.
        const bool current = static_cast<double>(version) >= 3.0;
        int k = 0;
        for (auto* child : sequencer->getChildIterator())
        {
            // Children beyond numSteps are ignored. With fewer children than steps, the remaining
            // steps keep what they held.
            if (k >= StateDocumentTarget::numSteps)
                break;

            // Starts from the existing step, so any field the document does not set keeps its
            // value.
            auto step = target.getStep(k);
            step.noteOffset = juce::jlimit(-127, 127, readInteger(*child, "noteoffset", 0));
            step.pause = readBool(*child, "pause", false);
            step.velocity = sanitise(readReal(*child, "velocity", 0.5), 0.5f, 0.0f, 1.0f);
            step.length = sanitise(readReal(*child, "length", 1.0), 1.0f, 0.0f, 1.0f);

            const bool slide = readBool(*child, "slide", false);
            const bool slideAdsr = readBool(*child, "slideadsr", false);
            if (current)
            {
                step.slide = slide;
                step.slideAdsr = slideAdsr;
                target.setStep(k, step);
            }
            else
            {
                // Older documents stored a step's slide flags on the step after it.
                target.setStep(k, step);
                // The flags move to the step before, wrapping to the last counted step. Trace with
                // count 16: child 0's flags go to step 15 and child 5's go to step 4.
                const auto slideTarget = k == 0 ? count - 1 : k - 1;
                auto previous = target.getStep(slideTarget);
                previous.slide = slide;
                previous.slideAdsr = slideAdsr;
                target.setStep(slideTarget, previous);
            }
            ++k;
        }
    }
    // Called even without a sequencer element, so listeners hear of every load.
    target.markStepsChanged();
}

void readTuning(StateDocumentTarget& target, const juce::XmlElement& program)
{
    // Each load starts from the identity table, with entry n set to n, and an empty name. A
    // document without a table therefore resets any earlier one.
    for (int n = 0; n < StateDocumentTarget::numTuningEntries; ++n)
        target.setTuning(n, static_cast<float>(n));
    target.setTuningName({});

    auto* table = firstChildNamed(program, "tuningtable");
    if (table == nullptr)
        return;

    target.setTuningName(SafeXml::limitText(table->getStringAttribute("name")));
    int k = 0;
    for (auto* entry : table->getChildIterator())
    {
        if (k >= StateDocumentTarget::numTuningEntries)
            break;
        const auto identity = static_cast<float>(k);
        // Missing or non-finite entries keep the identity value. Others are clamped to -128..256,
        // so an entry of 300 becomes 256.
        target.setTuning(k, sanitise(readReal(*entry, "tuning", identity), identity, -128.0f, 256.0f));
        ++k;
    }
}

void readMpeSettings(StateDocumentTarget& target, const juce::XmlElement& program)
{
    MpeSettings settings; // the defaults every load starts from
    if (auto* mpe = firstChildNamed(program, "MpeSettings"))
    {
        // ranged clamps to 0..high and falls back to the default on nan or inf; unit is ranged
        // with a high of 1.
        const auto ranged = [mpe](const char* name, float fallback, float high)
        { return sanitise(readReal(*mpe, name, fallback), fallback, 0.0f, high); };
        const auto unit = [&ranged](const char* name, float fallback)
        { return ranged(name, fallback, 1.0f); };
        settings.crossfade1 = unit("crossfade1", settings.crossfade1);
        settings.crossfade2 = unit("crossfade2", settings.crossfade2);
        // Rise and fall are in units of two seconds, up to twenty seconds.
        settings.rise = ranged("rise", settings.rise, maxRiseFall);
        settings.fall = ranged("fall", settings.fall, maxRiseFall);
        settings.bipolarTimbre = readBool(*mpe, "bipolarTimbre", settings.bipolarTimbre);
        settings.pressureScale = unit("pressureScale", settings.pressureScale);
    }
    // Set and announced even without an MpeSettings element, which puts the defaults back.
    target.setMpeSettings(settings);
    target.sendMpeSettingsChanged();
}
} // namespace

namespace StateDocument
{
std::unique_ptr<juce::XmlElement> write(StateDocumentTarget& target, const juce::String& programName,
                                        MetadataTexts metadataTexts)
{
    StateDocumentWriter::Contents contents;
    // Copies: writing a document must not change the current program. A save names the program
    // only once its file holds the document.
    contents.metadata = target.getPresetData();
    contents.programPath = target.getProgramPath();
    contents.programName = programName.isNotEmpty() ? programName : target.getProgramName();
    contents.programCategory = target.getProgramCategory();

    for (auto* parameter : target.getHostParameters())
    {
        const auto id = idOf(parameter);
        // arpseqlock is left out, matching read, which never reads it. A parameter without an ID
        // has no attribute name to be written under.
        if (id.isEmpty() || id == "arpseqlock")
            continue;
        contents.parameters.emplace_back(id, parameter->getValue());
    }

    contents.numberOfSteps = target.getNumberOfSteps();
    // All numSteps steps are written, not only the counted ones, so steps beyond the count are
    // read back too.
    for (int i = 0; i < StateDocumentTarget::numSteps; ++i)
        contents.steps[(size_t)i] = target.getStep(i);

    contents.tuningName = target.getTuningName();
    for (int n = 0; n < StateDocumentTarget::numTuningEntries; ++n)
        contents.tuning[(size_t)n] = target.getTuning(n);

    contents.mpe = target.getMpeSettings();

    for (int controller = 0; controller < StateDocumentTarget::numMidiMapSlots; ++controller)
        contents.midiMap[(size_t)controller] = target.getMidiMapEntry(controller);

    return StateDocumentWriter::write(contents, metadataTexts);
}

Text writeText(StateDocumentTarget& target, const juce::String& programName, SafeXml::Layout layout)
{
    // The document is first written with every metadata text whole; cutting happens only if the
    // rendering fails the check.
    const auto document = write(target, programName, MetadataTexts::whole);
    Text result{SafeXml::toText(*document, layout), {}};

    // With every long text cut the document is what MetadataTexts::cut writes, which always reads
    // back: without a long text there is nothing to check.
    struct LongText
    {
        juce::String name, whole;
        size_t room = 0;
    };
    std::vector<LongText> longTexts;
    for (const auto& name : {AuthorXmlName, DescriptionXmlName, SoundbankXmlName, TagsXmlName})
        if (const auto whole = document->getStringAttribute(name); whole.length() > SafeXml::maxTextLength)
            longTexts.push_back({name, whole, 0});
    if (longTexts.empty() || SafeXml::isReadable(result.text))
        return result;

    // As few texts are cut as will do, and of as many those that take the most room in the
    // document (their bytes as written, references included).
    for (auto& text : longTexts)
    {
        // Each long text is rendered alone as an attribute of a throwaway element, so its room
        // counts the escaped value together with the attribute name.
        juce::XmlElement alone("t");
        alone.setAttribute(text.name, text.whole);
        text.room = SafeXml::toText(alone, SafeXml::Layout::singleLine).getNumBytesAsUTF8();
    }

    // Each choice of texts to cut as a set of bits, one per long text.
    std::vector<unsigned> choices;
    // Bit i set means longTexts[i] is cut. Four names give at most four long texts, so there are
    // at most 15 non-empty choices, which fit the bitset of 8.
    for (unsigned choice = 1; choice < (1u << longTexts.size()); ++choice)
        choices.push_back(choice);
    const auto texts = [](unsigned choice) { return std::bitset<8>(choice).count(); };
    const auto room = [&longTexts](unsigned choice)
    {
        size_t total = 0;
        for (size_t i = 0; i < longTexts.size(); ++i)
            if ((choice >> i) & 1u)
                total += longTexts[i].room;
        return total;
    };
    // Fewest cuts come first; among choices with as many cuts, the largest room comes first.
    // Example with room 100 for text 0 and 300 for text 1: the order is cut text 1, then text 0,
    // then both.
    std::stable_sort(choices.begin(), choices.end(),
                     [&](unsigned a, unsigned b)
                     { return texts(a) != texts(b) ? texts(a) < texts(b) : room(a) > room(b); });

    for (const auto choice : choices)
    {
        // Every long text is set afresh each round, so an earlier choice's cuts do not carry over.
        result.cutTexts.clear();
        for (size_t i = 0; i < longTexts.size(); ++i)
        {
            const bool cut = (choice >> i) & 1u;
            document->setAttribute(longTexts[i].name,
                                   cut ? SafeXml::limitText(longTexts[i].whole) : longTexts[i].whole);
            if (cut)
                result.cutTexts.add(longTexts[i].name);
        }
        result.text = SafeXml::toText(*document, layout);
        // If no choice passes, the result keeps the last rendering, the one with every long text
        // cut, and lists all of them.
        if (SafeXml::isReadable(result.text))
            break;
    }
    return result;
}

void read(StateDocumentTarget& target, const juce::XmlElement* document, const juce::String& programName,
          bool sequencerOnly, MidiMapReading midiMap)
{
    // A null document, or one with any other root tag, changes nothing but still reports
    // documentApplied.
    if (document == nullptr || !document->getTagName().equalsIgnoreCase("zarn"))
    {
        target.documentApplied();
        return;
    }

    const auto& root = *document;
    // A missing version reads as 1.0, older than every threshold in convertOlderVersions, so each
    // version-gated conversion is eligible.
    auto version = static_cast<float>(root.getDoubleAttribute("version", 1.0));
    if (!std::isfinite(version))
        version = 1.0f;

    // Starts from the current data, so fields not cleared below keep their values. The cleared
    // ones cannot survive from the previous program when the document lacks them.
    PresetData data = target.getPresetData();
    data.path = {};
    data.relativeFolder = {};
    data.name = {};
    data.bankKey = {};
    data.bankDisplayName = {};
    data.author = {};
    data.description = {};
    // An empty list, not one empty tag: a document without tags must write back without tags, so
    // that saving a restored state gives the host the very same bytes.
    data.tags.clear();
    data.favourite = false;
    // Whole: the program is saved again with what it was loaded with, however long (the writer
    // keeps the document within the reader's bounds).
    PresetMetadata::loadXmlData(document, data, PresetMetadata::Texts::whole);
    target.setPresetData(data);

    auto* programs = firstChildNamed(root, "programs");
    if (programs == nullptr)
    {
        target.documentApplied();
        return;
    }
    // Only the first child of programs is read, whatever its tag.
    auto* program = programs->getFirstChildElement();
    if (program == nullptr)
        return;

    // A first child with another tag still has its steps, tuning and MPE settings read, but not
    // its name, category, path or parameters.
    const bool isProgram = program->getTagName().equalsIgnoreCase("program");

    if (!sequencerOnly)
    {
        // Zeroed before readParameters, whose fallback is the current value, so a document lacking
        // these attributes leaves them at 0 rather than at the previous program's value.
        for (auto* id : parametersZeroedBeforeLoad)
            setValueOf(target, id, 0.0f);

        if (isProgram)
        {
            target.setProgramName(
                SafeXml::limitText(program->getStringAttribute("programname", "Not Saved")));
            target.setProgramCategory(
                SafeXml::limitText(program->getStringAttribute("category", "No category")));
            // A path from the document is taken only when the target has none.
            if (target.getProgramPath().isEmpty() && program->hasAttribute("path"))
                target.setProgramPath(SafeXml::limitText(program->getStringAttribute("path")));

            readParameters(target, *program);
            // Conversion must follow readParameters because it rescales the values just read.
            convertOlderVersions(target, *program, version);
            setValueOf(target, "panic", 0.0f);
        }

        if (!target.isMidiLocked())
            readMidiMap(target, root, midiMap);

        // An explicit programName overrides the one from the document; this applies only when not
        // sequencerOnly.
        if (programName.isNotEmpty())
            target.setProgramName(programName);
    }

    // With sequencerOnly, the steps are read even while the arpeggiator and sequencer lock is set.
    if (!target.isArpSeqLocked() || sequencerOnly)
        readSteps(target, *program, version);

    if (!target.isTuningLocked())
        readTuning(target, *program);

    if (!target.isMpeSettingsLocked())
        readMpeSettings(target, *program);

    target.programApplied();
    target.documentApplied();
}

juce::String toPresetFileText(const juce::XmlElement& document)
{
    return SafeXml::toText(document);
}
} // namespace StateDocument
