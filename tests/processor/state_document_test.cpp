// The preset and state document: what the writer produces, how the reader applies documents of
// every version, the locks, and documents that are broken or hostile.

#include "state_support.h"

#include "processor/api/ZarnConstants.h"

#include <cmath>

using statetest::FakeStateTarget;

namespace
{
juce::String programWith(const juce::String& version, const juce::String& programAttributes,
                         const juce::String& inner = {})
{
    juce::String root = "<zarn curprogram=\"0\"";
    if (version.isNotEmpty())
        root << " version=\"" << version << "\"";
    return root + "><programs><program programname=\"P\" " + programAttributes + ">" + inner +
           "</program></programs><midimap/></zarn>";
}

void load(FakeStateTarget& target, const juce::String& text, bool sequencerOnly = false,
          const juce::String& name = {})
{
    auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr) << text;
    StateDocument::read(target, xml.get(), name, sequencerOnly);
}

juce::String stepsElement(int numberOfSteps, int count, const std::function<juce::String(int)>& attributes)
{
    juce::String s = "<sequencer numberofsteps=\"" + juce::String(numberOfSteps) + "\">";
    for (int i = 0; i < count; ++i)
        s << "<step " << attributes(i) << "/>";
    return s + "</sequencer>";
}
} // namespace

//==============================================================================
TEST(StateDocumentWriter, AttributeOrderAndNumberFormat)
{
    FakeStateTarget target;
    PresetData data;
    data.author = "Ann";
    data.description = "Warm";
    data.bankKey = "Factory";
    data.tags = juce::StringArray{"Bass", "bass", " ", "", "Warm"};
    target.setPresetData(data);
    target.params.setProgramName("Bass");
    target.params.setProgramPath("/p/Bass.quendel");
    target.params.setProgramCategory("Bass");
    target.set("filtercutoff", 1.0f / 6.0f);
    target.set("arpmode", 0.5f);
    target.steps[0] = {-12, true, false, true, 0.75f, 0.5f};
    target.numberOfSteps = 32;
    target.tuning[60] = 60.5f;
    target.tuningName = "Half";
    target.params.midiLearnMap.set(7, 1);
    target.params.midiLearnMap.set(200, 26);

    auto doc = StateDocument::write(target, "Renamed");
    ASSERT_NE(doc, nullptr);

    // Root: fixed attributes first, metadata only when present; tags cleaned.
    juce::StringArray rootNames;
    for (int i = 0; i < doc->getNumAttributes(); ++i)
        rootNames.add(doc->getAttributeName(i));
    EXPECT_EQ(rootNames.joinIntoString(","), "curprogram,version,author,description,soundbank,tags");
    EXPECT_EQ(doc->getStringAttribute("version"), "3.0");
    EXPECT_EQ(doc->getStringAttribute("tags"), "Bass Warm");

    ASSERT_EQ(doc->getNumChildElements(), 2);
    auto* programs = doc->getChildElement(0);
    EXPECT_EQ(programs->getTagName(), "programs");
    EXPECT_EQ(doc->getChildElement(1)->getTagName(), "midimap");
    auto* program = programs->getChildByName("program");
    ASSERT_NE(program, nullptr);

    // Program: path, name, category, then every host parameter in creation order but the lock.
    juce::StringArray expected{"path", "programname", "category"};
    for (int index = 0; index < Params::numHostParameters; ++index)
        if (auto* p = target.params.getParameterByIndex(index); p->getParameterID() != "arpseqlock")
            expected.add(p->getParameterID());
    juce::StringArray programNames;
    for (int i = 0; i < program->getNumAttributes(); ++i)
        programNames.add(program->getAttributeName(i));
    EXPECT_EQ(programNames, expected);
    EXPECT_EQ(program->getStringAttribute("programname"), "Renamed");
    // The name is the document's alone: a save renames the program once its file is written.
    EXPECT_EQ(target.params.getProgramName(), "Bass");
    EXPECT_TRUE(target.params.isProgramNameFromFile()) << "still the name of its file";
    EXPECT_EQ(program->getStringAttribute("path"), "/p/Bass.quendel");

    // Number text: whole numbers with one decimal, others 32-bit values with 16 significant digits.
    EXPECT_EQ(program->getStringAttribute("modulation"), "0.0");
    EXPECT_EQ(program->getStringAttribute("sawvolume"), "1.0");
    EXPECT_EQ(program->getStringAttribute("volume"), "0.5");
    EXPECT_EQ(program->getStringAttribute("octavetranspose"), "0.6000000238418579");
    EXPECT_EQ(program->getStringAttribute("filtercutoff"), "0.1666666716337204");
    EXPECT_EQ(program->getStringAttribute("arpmode"), "0.5");

    auto* sequencer = program->getChildElement(0);
    ASSERT_EQ(sequencer->getTagName(), "sequencer");
    EXPECT_EQ(sequencer->getStringAttribute("numberofsteps"), "32");
    EXPECT_EQ(sequencer->getNumChildElements(), 96);
    EXPECT_EQ(
        sequencer->getChildElement(0)->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<step noteoffset=\"-12\" pause=\"1\" slide=\"0\" slideadsr=\"1\" velocity=\"0.75\" "
        "length=\"0.5\"/>");
    EXPECT_EQ(
        sequencer->getChildElement(95)->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
        "<step noteoffset=\"0\" pause=\"0\" slide=\"0\" slideadsr=\"0\" velocity=\"0.5\" length=\"1.0\"/>");

    auto* tuning = program->getChildElement(1);
    ASSERT_EQ(tuning->getTagName(), "tuningtable");
    EXPECT_EQ(tuning->getStringAttribute("name"), "Half");
    EXPECT_EQ(tuning->getNumChildElements(), 128);
    EXPECT_EQ(tuning->getChildElement(0)->getStringAttribute("tuning"), "0.0");
    EXPECT_EQ(tuning->getChildElement(60)->getStringAttribute("tuning"), "60.5");

    auto* mpe = program->getChildElement(2);
    ASSERT_EQ(mpe->getTagName(), "MpeSettings");
    EXPECT_EQ(mpe->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<MpeSettings crossfade1=\"1.0\" crossfade2=\"0.0\" rise=\"0.1000000014901161\" "
              "fall=\"0.1000000014901161\" bipolarTimbre=\"1\" pressureScale=\"1.0\"/>");

    EXPECT_EQ(doc->getChildElement(1)->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<midimap><map param=\"1\" controllernumber=\"7\"/><map param=\"26\" "
              "controllernumber=\"200\"/></midimap>");
}

TEST(StateDocumentWriter, CleansTagsOnACopyAndRoundTripsDocumentsWithoutTags)
{
    FakeStateTarget target;
    PresetData data;
    data.tags = juce::StringArray{"Pad", "PAD", ""};
    target.setPresetData(data);

    auto doc = StateDocument::write(target, {});
    EXPECT_EQ(doc->getStringAttribute("tags"), "Pad");
    // The current program keeps its list as it was.
    EXPECT_EQ(target.params.getPresetData().tags.size(), 3);

    // A document without tags is written back without tags.
    load(target, programWith("3.0", ""));
    EXPECT_TRUE(target.params.getPresetData().tags.isEmpty());
    auto again = StateDocument::write(target, {});
    EXPECT_FALSE(again->hasAttribute("tags"));

    // Tags that clean away to nothing give an empty attribute, which reads back as no tags.
    data.tags = juce::StringArray{" ", ""};
    target.setPresetData(data);
    auto blank = StateDocument::write(target, {});
    EXPECT_EQ(blank->getStringAttribute("tags", "absent"), "");
    StateDocument::read(target, blank.get(), {}, false);
    EXPECT_TRUE(target.params.getPresetData().tags.isEmpty());
}

//==============================================================================
TEST(StateDocumentReader, RoundTripReproducesTheState)
{
    juce::Random random(1234);
    FakeStateTarget source;
    for (int index = 0; index < Params::numHostParameters; ++index)
        source.params.getParameterByIndex(index)->setValueNotifyingHost(random.nextFloat());
    source.set("arpseqlock", 0.0f);
    source.set("midilock", 0.0f);
    for (auto& step : source.steps)
        step = {random.nextInt({-24, 25}), random.nextBool(),  random.nextBool(),
                random.nextBool(),         random.nextFloat(), random.nextFloat()};
    source.numberOfSteps = 1 + random.nextInt(96);
    for (auto& t : source.tuning)
        t = random.nextFloat() * 127.0f;
    source.tuningName = "random";
    source.mpe = {1, 0.25f, 0.75f, 0.3f, 0.7f, false, 0.4f};
    source.params.midiLearnMap.set(3, 12);
    source.params.midiLearnMap.set(255, 76);
    PresetData data;
    data.author = "A";
    data.description = "D";
    data.bankKey = "B";
    data.tags = juce::StringArray{"x", "y"};
    source.setPresetData(data);

    auto doc = StateDocument::write(source, "Name");
    FakeStateTarget restored;
    StateDocument::read(restored, doc.get(), {}, false);

    const juce::StringArray kept{"arpseqlock", "midilock",  "presetup",
                                 "presetdown", "midilearn", "midilearndelete"};
    for (int index = 0; index < Params::numHostParameters; ++index)
    {
        auto* p = restored.params.getParameterByIndex(index);
        const auto id = p->getParameterID();
        if (kept.contains(id))
            EXPECT_EQ(p->getValue(), p->getDefaultValue()) << id;
        else if (id == "panic")
            EXPECT_EQ(p->getValue(), 0.0f);
        else
            EXPECT_EQ(p->getValue(), source.params.getParameterByIndex(index)->getValue()) << id;
    }
    EXPECT_EQ(restored.numberOfSteps, source.numberOfSteps);
    for (int i = 0; i < 96; ++i)
    {
        const auto a = source.steps[(size_t)i];
        const auto b = restored.steps[(size_t)i];
        EXPECT_TRUE(a.noteOffset == b.noteOffset && a.pause == b.pause && a.slide == b.slide &&
                    a.slideAdsr == b.slideAdsr && a.velocity == b.velocity && a.length == b.length)
            << "step " << i;
    }
    EXPECT_EQ(restored.tuning, source.tuning);
    EXPECT_EQ(restored.tuningName, "random");
    EXPECT_EQ(restored.mpe.rise, 0.3f);
    EXPECT_EQ(restored.mpe.fall, 0.7f);
    EXPECT_EQ(restored.mpe.crossfade1, 0.25f);
    EXPECT_EQ(restored.mpe.bipolarTimbre, false);
    EXPECT_EQ(restored.mpe.pressureScale, 0.4f);
    EXPECT_EQ(restored.params.midiLearnMap.get(3), 12);
    EXPECT_EQ(restored.params.midiLearnMap.get(255), 76);
    EXPECT_EQ(restored.params.getProgramName(), "Name");
    const auto restoredData = restored.params.getPresetData();
    EXPECT_EQ(restoredData.author, "A");
    EXPECT_EQ(restoredData.bankKey, "B");
    EXPECT_EQ(restoredData.bankDisplayName, "B");
    EXPECT_EQ(restoredData.tags.joinIntoString(","), "x,y");
    EXPECT_EQ(restored.mpeMessages, 1);
    EXPECT_EQ(restored.programAppliedCount, 1);
}

TEST(StateDocumentReader, VersionConversions)
{
    // One document per version with the same stored values; each row runs only below its threshold.
    const juce::String attributes = "lfosync=\"1\" lforate=\"0.2\" arpseqlength=\"0.3\" arpmode=\"0.4\" "
                                    "arpseqsyncenabled=\"1\" arpseqtempo=\"0.5\" arpseqsyncmode=\"0.5\"";
    struct Case
    {
        const char* version;
        float length, mode, lfoRate, tempo;
    };
    const Case cases[] = {
        {"", 0.3f * 0.6666667f, 0.33333334f, 21.0f / 31.0f, 8.0f / 11.0f},
        {"1.1", 0.3f, 0.33333334f, 21.0f / 31.0f, 8.0f / 11.0f},
        {"1.2", 0.3f, 0.4f, 17.0f / 31.0f, 8.0f / 11.0f},
        {"1.9", 0.3f, 0.4f, 0.2f, 8.0f / 11.0f},
        {"3.0", 0.3f, 0.4f, 0.2f, 0.5f},
    };
    for (const auto& c : cases)
    {
        FakeStateTarget target;
        load(target, programWith(c.version, attributes));
        const juce::String name = juce::String("version \"") + c.version + "\"";
        EXPECT_NEAR(target.value("arpseqlength"), c.length, 1e-6) << name;
        EXPECT_NEAR(target.value("arpmode"), c.mode, 1e-6) << name;
        EXPECT_NEAR(target.value("lforate"), c.lfoRate, 1e-6) << name;
        EXPECT_NEAR(target.value("arpseqtempo"), c.tempo, 1e-6) << name;
    }
}

TEST(StateDocumentReader, SyncConversionReadsTheDocumentAndSwapsModes)
{
    struct Case
    {
        const char* attributes;
        float tempo;
    };
    const Case cases[] = {
        {"arpseqsyncenabled=\"1\" arpseqtempo=\"0.5\" arpseqsyncmode=\"0.5\"", 8.0f / 11.0f}, // s 1 -> 2
        {"arpseqsyncenabled=\"1\" arpseqtempo=\"0\" arpseqsyncmode=\"1\"", 1.0f / 11.0f},     // s 2 -> 1
        {"arpseqsyncenabled=\"1\" arpseqtempo=\"1\"", 9.0f / 11.0f},                          // absent mode 0
        {"arpseqsyncenabled=\"0.4\" arpseqtempo=\"0.5\"", 0.5f},                              // sync off
        {"arpseqtempo=\"0.5\"", 0.5f}, // attribute absent
    };
    for (const auto& c : cases)
    {
        FakeStateTarget target;
        load(target, programWith("1.9", c.attributes));
        EXPECT_NEAR(target.value("arpseqtempo"), c.tempo, 1e-6) << c.attributes;
    }
}

TEST(StateDocumentReader, OlderStepDocumentsShiftSlideFlags)
{
    FakeStateTarget target;
    // 96 entries, 16 in use: entry k carries noteoffset k; slide set on entries 1 and 16 only.
    const auto sequencer = stepsElement(16, 96,
                                        [](int i)
                                        {
                                            juce::String s = "noteoffset=\"" + juce::String(i) + "\"";
                                            if (i == 1 || i == 16)
                                                s << " slide=\"1\" slideadsr=\"1\"";
                                            if (i == 0)
                                                s << " slide=\"1\"";
                                            return s;
                                        });
    load(target, programWith("1.1", "", sequencer));
    EXPECT_EQ(target.steps[0].noteOffset, 0);
    EXPECT_TRUE(target.steps[0].slide) << "entry 1's flags land on step 0";
    EXPECT_TRUE(target.steps[0].slideAdsr);
    EXPECT_FALSE(target.steps[1].slide);
    // Entry 0 and entry 16 both target step 15; the later one wins.
    EXPECT_TRUE(target.steps[15].slide);
    EXPECT_TRUE(target.steps[15].slideAdsr);
    EXPECT_EQ(target.steps[15].noteOffset, 15);
}

TEST(StateDocumentReader, ShortPatternsKeepTheRestOfTheStore)
{
    FakeStateTarget target;
    for (auto& step : target.steps)
        step.noteOffset = 5;
    load(target, programWith("3.0", "", stepsElement(64, 64, [](int) { return "noteoffset=\"-3\""; })));
    EXPECT_EQ(target.steps[63].noteOffset, -3);
    EXPECT_EQ(target.steps[64].noteOffset, 5);
    EXPECT_EQ(target.steps[95].noteOffset, 5);
    EXPECT_EQ(target.numberOfSteps, 64);
}

TEST(StateDocumentReader, MetadataNamesAndMidiMap)
{
    FakeStateTarget target;
    target.params.midiLearnMap.set(10, 5);
    target.params.setProgramPath("/already/set.quendel");
    load(target,
         "<zarn version=\"3.0\" author=\"Ann\" tags=\"a  b\" soundbank=\"\"><programs><program "
         "programname=\"Doc\" "
         "path=\"/doc/path.quendel\" pitchwheel=\"1\" volume=\"0.25\"/></programs>"
         "<midimap><map param=\"26\" controllernumber=\"7\"/></midimap></zarn>",
         false, "Argument");
    EXPECT_EQ(target.params.getProgramName(), "Argument");
    EXPECT_EQ(target.params.getProgramCategory(), "No category");
    EXPECT_EQ(target.params.getProgramPath(), "/already/set.quendel");
    EXPECT_EQ(target.value("volume"), 0.25f);
    EXPECT_EQ(target.params.midiLearnMap.get(7), 26);
    EXPECT_EQ(target.params.midiLearnMap.get(10), 5) << "a map entry the document does not name stays";
    const auto data = target.params.getPresetData();
    EXPECT_EQ(data.author, "Ann");
    EXPECT_EQ(data.tags.size(), 3) << "two blanks in a row give an empty tag";
    EXPECT_TRUE(data.bankKey.isEmpty());

    // The document's own path is taken only while the current program has none.
    target.params.setProgramPath({});
    load(target, "<zarn><programs><program path=\"/doc/path.quendel\"/></programs></zarn>");
    EXPECT_EQ(target.params.getProgramPath(), "/doc/path.quendel");
    EXPECT_EQ(target.params.getProgramName(), "Not Saved");
}

//==============================================================================
// Locks: which parts of the current state a load keeps.
TEST(StateDocumentReader, LocksMatrix)
{
    const juce::String arpValues =
        "arpenabled=\"1\" seqenabled=\"1\" arpseqsyncenabled=\"0\" arpmode=\"0.5\" "
        "arpseqtempo=\"0.9\" arpseqhold=\"1\" arpseqlength=\"0.5\" arpseqshuffle=\"0.7\" "
        "mtsEnabled=\"1\" volume=\"0.1\"";
    const auto inner = stepsElement(8, 8, [](int) { return "noteoffset=\"7\""; }) +
                       "<tuningtable name=\"T\"><entry tuning=\"3\"/></tuningtable>"
                       "<MpeSettings rise=\"0.9\"/>";
    const auto document =
        programWith("3.0", arpValues, inner)
            .replace("<midimap/>", "<midimap><map param=\"5\" controllernumber=\"1\"/></midimap>");

    struct Case
    {
        const char* name;
        bool arpSeqLock, midiLock, tuningLock, mpeLock, sequencerOnly;
    };
    const Case cases[] = {
        {"no lock", false, false, false, false, false},
        {"arp/seq lock", true, false, false, false, false},
        {"arp/seq lock, sequencer only", true, false, false, false, true},
        {"midi lock", false, true, false, false, false},
        {"tuning lock", false, false, true, false, false},
        {"mpe lock", false, false, false, true, false},
        {"sequencer only", false, false, false, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeStateTarget t;
        t.set("arpseqlock", c.arpSeqLock ? 1.0f : 0.0f);
        t.set("midilock", c.midiLock ? 1.0f : 0.0f);
        t.tuningLocked = c.tuningLock;
        t.mpeLocked = c.mpeLock;
        t.set("arpseqtempo", 0.3f);
        t.set("mtsEnabled", 0.0f);
        load(t, document, c.sequencerOnly);

        const bool paramsRead = !c.sequencerOnly;
        EXPECT_EQ(t.value("volume"), paramsRead ? 0.1f : 0.5f);
        EXPECT_EQ(t.value("arpseqtempo"), paramsRead && !c.arpSeqLock ? 0.9f : 0.3f);
        EXPECT_EQ(t.value("arpenabled"), paramsRead && !c.arpSeqLock ? 1.0f : 0.0f);
        EXPECT_EQ(t.value("mtsEnabled"), paramsRead && !c.tuningLock ? 1.0f : 0.0f);
        EXPECT_EQ(t.params.midiLearnMap.get(1), paramsRead && !c.midiLock ? 5 : 0);
        const bool stepsRead = c.sequencerOnly || !c.arpSeqLock;
        EXPECT_EQ(t.steps[0].noteOffset, stepsRead ? 7 : 0);
        EXPECT_EQ(t.stepsChangedCount, stepsRead ? 1 : 0);
        EXPECT_EQ(t.tuning[0], c.tuningLock ? 0.0f : 3.0f);
        EXPECT_EQ(t.tuningName, c.tuningLock ? "" : "T");
        EXPECT_EQ(t.mpe.rise, c.mpeLock ? 0.1f : 0.9f);
        EXPECT_EQ(t.mpeMessages, c.mpeLock ? 0 : 1);
        EXPECT_EQ(t.value("arpseqlock"), c.arpSeqLock ? 1.0f : 0.0f) << "the lock itself is never loaded";
    }
}

//==============================================================================
// Broken and hostile documents: nothing outside the stores, every value finite and in range.
TEST(StateDocumentReader, MalformedDocumentsStayInsideTheStores)
{
    const juce::String cases[] = {
        "<notzarn><programs><program volume=\"0.1\"/></programs></notzarn>",
        "<zarn/>",
        "<zarn><programs/></zarn>",
        "<zarn><programs><other volume=\"0.1\"><sequencer numberofsteps=\"5\"/></other></programs></zarn>",
        programWith("3.0", "volume=\"nan\" filtercutoff=\"inf\" sawvolume=\"-inf\" pulsevolume=\"1e300\" "
                           "noisevolume=\"-7\" arpmode=\"1e999\" polymode=\"banana\""),
        programWith("3.0", "",
                    stepsElement(0, 3,
                                 [](int)
                                 { return "noteoffset=\"99999999999\" velocity=\"nan\" length=\"-5\""; })),
        programWith("3.0", "",
                    stepsElement(-5, 1,
                                 [](int)
                                 { return "noteoffset=\"-99999999999\" velocity=\"7\" length=\"inf\""; })),
        programWith("3.0", "", stepsElement(1000, 300, [](int) { return "noteoffset=\"1\""; })),
        programWith("1.1", "", stepsElement(2147483647, 200, [](int) { return "slide=\"1\""; })),
        programWith("1.1", "", "<sequencer numberofsteps=\"abc\"><step/></sequencer>"),
        programWith("3.0", "",
                    "<tuningtable name=\"x\">" +
                        juce::String::repeatedString("<entry tuning=\"nan\"/><entry tuning=\"1e30\"/>", 200) +
                        "</tuningtable>"),
        programWith("3.0", "",
                    "<MpeSettings crossfade1=\"nan\" crossfade2=\"9\" rise=\"-1\" fall=\"inf\" "
                    "pressureScale=\"1e40\"/>"),
        "<zarn><programs><program/></programs><midimap><map param=\"999\" controllernumber=\"3\"/>"
        "<map param=\"-4\" controllernumber=\"4\"/><map param=\"5\" controllernumber=\"256\"/>"
        "<map param=\"5\" controllernumber=\"-1\"/><map param=\"5\" "
        "controllernumber=\"99999999999999\"/><junk/></midimap></zarn>",
        "<zarn version=\"nan\"><programs><program lfosync=\"1\" lforate=\"nan\"/></programs></zarn>",
        "<zarn version=\"-1e400\"><programs><program lfosync=\"1\" lforate=\"1\" "
        "arpmode=\"1\"/></programs></zarn>",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE(text.substring(0, 160));
        FakeStateTarget t;
        load(t, text);

        for (auto* p : t.getHostParameters())
        {
            const auto v = p->getValue();
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f)
                << dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID();
        }
        EXPECT_TRUE(t.numberOfSteps >= 1 && t.numberOfSteps <= 96);
        for (const auto& s : t.steps)
        {
            EXPECT_TRUE(std::isfinite(s.velocity) && s.velocity >= 0.0f && s.velocity <= 1.0f);
            EXPECT_TRUE(std::isfinite(s.length) && s.length >= 0.0f && s.length <= 1.0f);
            EXPECT_TRUE(s.noteOffset >= -127 && s.noteOffset <= 127);
        }
        for (auto tuning : t.tuning)
            EXPECT_TRUE(std::isfinite(tuning) && tuning >= -128.0f && tuning <= 256.0f);
        for (auto v : {t.mpe.crossfade1, t.mpe.crossfade2, t.mpe.pressureScale})
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f);
        for (auto v : {t.mpe.rise, t.mpe.fall})
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 10.0f);
        for (int c = 0; c < 256; ++c)
        {
            const auto index = t.params.midiLearnMap.get(c);
            EXPECT_TRUE(index >= 0 && index <= 76) << c;
        }

        // The state stays usable: a clean document still loads afterwards.
        load(t, programWith("3.0", "volume=\"0.25\""));
        EXPECT_EQ(t.value("volume"), 0.25f);
    }
}

TEST(StateDocumentReader, RejectedAndPartialDocuments)
{
    {
        FakeStateTarget t;
        t.set("volume", 0.7f);
        load(t, "<preset><programs><program volume=\"0.1\"/></programs></preset>");
        EXPECT_EQ(t.value("volume"), 0.7f) << "another root changes nothing";
        EXPECT_EQ(t.programAppliedCount, 0);
        StateDocument::read(t, nullptr, "x", false);
        EXPECT_EQ(t.params.getProgramName(), "Startup");
    }
    {
        // An empty "programs": metadata only, no program or MPE step.
        FakeStateTarget t;
        load(t, "<zarn author=\"A\"><programs/></zarn>");
        EXPECT_EQ(t.params.getPresetData().author, "A");
        EXPECT_EQ(t.mpeMessages, 0);
        EXPECT_EQ(t.programAppliedCount, 0);
    }
    {
        // A program element with another name: no parameters, but steps and settings are read.
        FakeStateTarget t;
        load(t,
             "<zarn version=\"3.0\"><programs><other volume=\"0.1\" programname=\"X\">"
             "<sequencer numberofsteps=\"5\"/></other></programs></zarn>",
             false, "Arg");
        EXPECT_EQ(t.value("volume"), 0.5f);
        EXPECT_EQ(t.numberOfSteps, 5);
        EXPECT_EQ(t.params.getProgramName(), "Arg");
    }
    {
        // Parameters that older documents lack load switched off, not as they were.
        FakeStateTarget t;
        t.set("distortionamount", 0.8f);
        t.set("filter12db", 1.0f);
        load(t, programWith("1.1", ""));
        EXPECT_EQ(t.value("distortionamount"), 0.0f);
        EXPECT_EQ(t.value("filter12db"), 0.0f);
    }
}
