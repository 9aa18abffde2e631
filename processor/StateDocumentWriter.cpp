/*
 * Builds the document tree from a Contents value. The root "zarn" carries curprogram, version and
 * the non-empty metadata texts. Under it, one programs/program element holds path, name, category
 * and every parameter as attributes, followed by the sequencer, tuning table and MPE children. A
 * midimap with only the mapped controllers closes the tree. The caller owns the returned tree.
 */
#include "processor/StateDocumentWriter.h"

#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

namespace StateDocumentWriter
{
Contents::Contents()
{
    // Identity tuning: entry n holds n semitones (note 60 gives 60.0f), so a Contents without a
    // loaded tuning leaves each note at its own pitch.
    for (int n = 0; n < numTuningEntries; ++n)
        tuning[(size_t)n] = static_cast<float>(n);
}

std::unique_ptr<juce::XmlElement> write(const Contents& contents, MetadataTexts metadataTexts)
{
    auto root = std::make_unique<juce::XmlElement>("zarn");
    // Always "0": a document carries exactly one program.
    root->setAttribute("curprogram", "0");
    root->setAttribute("version", currentVersion);

    // Every text is cut to the length a reader keeps, and what XML cannot hold is replaced, so that
    // no name, however it was set (from a UTF-16 file, from a file name's bytes), makes a document
    // the reader refuses (see SafeXml).
    using SafeXml::writableText;
    // The metadata texts may go whole, with only what XML cannot hold replaced.
    const auto metadataText = [metadataTexts](const juce::String& text)
    { return metadataTexts == MetadataTexts::whole ? SafeXml::readableText(text) : writableText(text); };

    const auto& data = contents.metadata;
    // Empty metadata texts get no attribute at all.
    if (data.author.isNotEmpty())
        root->setAttribute(AuthorXmlName, metadataText(data.author));
    if (data.description.isNotEmpty())
        root->setAttribute(DescriptionXmlName, metadataText(data.description));
    if (data.bankKey.isNotEmpty())
        root->setAttribute(SoundbankXmlName, metadataText(data.bankKey));

    if (!data.tags.isEmpty())
    {
        // Cleaned on a copy: writing a document must not change the current program.
        auto tags = data.tags;
        // Removes duplicates ignoring case and drops blank or whitespace-only entries. For
        // example, {"Pad", "pad", "", "Lead"} joins as "Pad Lead".
        tags.removeDuplicates(true);
        tags.removeEmptyStrings(true);
        root->setAttribute(TagsXmlName, metadataText(tags.joinIntoString(" ")));
    }

    // Owned through this raw pointer until root->addChildElement takes it below.
    auto* programs = new juce::XmlElement("programs");
    auto* program = programs->createNewChildElement("program");
    program->setAttribute("path", writableText(contents.programPath));
    program->setAttribute("programname", writableText(contents.programName));
    program->setAttribute("category", writableText(contents.programCategory));

    // Each parameter becomes an attribute named by its id, in vector order, with the float widened
    // to double.
    for (const auto& [id, value] : contents.parameters)
        program->setAttribute(id, static_cast<double>(value));

    auto* sequencer = program->createNewChildElement("sequencer");
    sequencer->setAttribute("numberofsteps", contents.numberOfSteps);
    // All numSteps (96) steps are written whatever numberOfSteps says, so steps beyond the count
    // survive a round trip.
    for (const auto& step : contents.steps)
    {
        auto* e = sequencer->createNewChildElement("step");
        e->setAttribute("noteoffset", step.noteOffset);
        // Booleans are stored as "1" or "0".
        e->setAttribute("pause", step.pause ? "1" : "0");
        e->setAttribute("slide", step.slide ? "1" : "0");
        e->setAttribute("slideadsr", step.slideAdsr ? "1" : "0");
        e->setAttribute("velocity", static_cast<double>(step.velocity));
        e->setAttribute("length", static_cast<double>(step.length));
    }

    auto* tuning = program->createNewChildElement("tuningtable");
    tuning->setAttribute("name", writableText(contents.tuningName));
    // All 128 entries are written in note order, so an entry's position is its note.
    for (auto semitones : contents.tuning)
        tuning->createNewChildElement("entry")->setAttribute("tuning", static_cast<double>(semitones));

    const auto& mpe = contents.mpe;
    auto* mpeElement = program->createNewChildElement("MpeSettings");
    mpeElement->setAttribute("crossfade1", static_cast<double>(mpe.crossfade1));
    mpeElement->setAttribute("crossfade2", static_cast<double>(mpe.crossfade2));
    mpeElement->setAttribute("rise", static_cast<double>(mpe.rise));
    mpeElement->setAttribute("fall", static_cast<double>(mpe.fall));
    mpeElement->setAttribute("bipolarTimbre", mpe.bipolarTimbre ? "1" : "0");
    mpeElement->setAttribute("pressureScale", static_cast<double>(mpe.pressureScale));

    root->addChildElement(programs);

    auto* midimap = root->createNewChildElement("midimap");
    for (int controller = 0; controller < numMidiMapSlots; ++controller)
    {
        // Index 0 means unmapped and writes nothing. For example, controller 7 mapped to index 12
        // gives <map param="12" controllernumber="7"/>.
        if (const auto index = contents.midiMap[(size_t)controller]; index != 0)
        {
            auto* map = midimap->createNewChildElement("map");
            map->setAttribute("param", index);
            map->setAttribute("controllernumber", controller);
        }
    }
    return root;
}
} // namespace StateDocumentWriter
