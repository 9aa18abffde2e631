// States, preset folders and automation values built to break the plug-ins, handed to the built
// deliverables by the headless host exactly as a host hands them over. Each must leave the host
// running (no crash, no read outside the host's bytes), the plug-in playing finite audio, and
// whatever it keeps within bounds. The fixtures are made here, at test time.

#include <gtest/gtest.h>

#include "processor/api/SafeXml.h"
#include "support/HostProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace
{
struct Deliverable
{
    const char* label;
    juce::File file;
};

std::vector<Deliverable> deliverables()
{
    return {{"VST3", hostprocess::builtVst3Bundle()}, {"VST2", hostprocess::builtVst2Library()}};
}

// A folder of the test's own, deleted afterwards; also a home folder for the host.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(false); }
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    juce::File folder = juce::File::createTempFile("quendel-hostile");
};

// The plug-in's own state layout (the framework's binary form of its document).
juce::MemoryBlock stateBlob(const juce::String& documentText)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt((int)documentText.getNumBytesAsUTF8() + 1);
    out << documentText;
    out.writeByte(0);
    return out.getMemoryBlock();
}

juce::String nestedDocument(int levels)
{
    return "<zarn version=\"3.0\">" + juce::String::repeatedString("<a>", levels) +
           juce::String::repeatedString("</a>", levels) + "</zarn>";
}

// Renders a short phrase with the plug-in's own state bytes handed over first.
hostprocess::Result renderWithState(const Deliverable& d, const Scratch& scratch,
                                    const juce::MemoryBlock& state, const juce::StringArray& extra = {})
{
    const auto in = scratch.file("state-in.bin");
    in.replaceWithData(state.getData(), state.getSize());
    juce::StringArray args{"render",
                           d.file.getFullPathName(),
                           "--out",
                           scratch.file("out.wav").getFullPathName(),
                           "--seconds",
                           "0.5",
                           "--plugin-state-in",
                           in.getFullPathName()};
    args.addArray(extra);
    return hostprocess::run(args);
}

// The document inside a plug-in state the host saved (VST2 chunk or VST3 component state).
std::unique_ptr<juce::XmlElement> documentIn(const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*>(state.getData());
    for (size_t i = 0; i + 8 < state.getSize(); ++i)
        if (std::memcmp(bytes + i, "VC2!", 4) == 0)
            return juce::AudioProcessor::getXmlFromBinary(bytes + i, (int)(state.getSize() - i));
    return nullptr;
}

juce::MemoryBlock savedState(const Deliverable& d, const Scratch& scratch,
                             const juce::StringArray& extra = {})
{
    juce::StringArray args{"render",
                           d.file.getFullPathName(),
                           "--out",
                           scratch.file("saved.wav").getFullPathName(),
                           "--seconds",
                           "0.1",
                           "--plugin-state-out",
                           scratch.file("saved.bin").getFullPathName()};
    args.addArray(extra);
    const auto r = hostprocess::run(args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    juce::MemoryBlock state;
    scratch.file("saved.bin").loadFileAsData(state);
    return state;
}
} // namespace

// JUCE's XML parser descends one call per level: 30,000 levels overflow its stack. Such a document
// is refused on the host's state road and as the preset folder's default preset, which every new
// instance loads while it is constructed (a DAW's plug-in scan included).
TEST(HostileStates, DeeplyNestedDocumentsAreRefused)
{
    const auto deep = nestedDocument(30000);
    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        Scratch scratch;
        const auto r = renderWithState(d, scratch, stateBlob(deep));
        EXPECT_EQ(r.exitCode, 0) << r.output;

        const auto presets = scratch.file("home/.nivomark/ZARN-Quendel-7/presets");
        ASSERT_TRUE(presets.createDirectory());
        ASSERT_TRUE(presets.getChildFile("default.quendel").replaceWithText(deep));
        const auto info = hostprocess::runProgram(juce::File("/usr/bin/env"),
                                                  {"HOME=" + scratch.file("home").getFullPathName(),
                                                   hostprocess::hostExecutable().getFullPathName(), "info",
                                                   d.file.getFullPathName()});
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(info.value("name"), "ZARN Quendel 7");
    }
}

// The plug-in once wrote states like this itself: program name, category and path 1 MB each of
// control characters, about 3 million entity references (12.6 MB) that JUCE's reader needs
// minutes for. Such a state is refused before it is parsed, and what the plug-in keeps and writes
// afterwards stays within the reader's bounds.
TEST(HostileStates, EntityHeavyStateIsRefusedAndWhatIsKeptStaysBounded)
{
    const auto controls = juce::String::repeatedString("&#1;", 1 << 20);
    const auto document = "<zarn version=\"3.0\"><programs><program path=\"" + controls +
                          "\" programname=\"" + controls + "\" category=\"" + controls +
                          "\"/></programs></zarn>";
    const auto hostile = stateBlob(document);
    ASSERT_GT(hostile.getSize(), (size_t)12000000);

    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        Scratch scratch;
        const auto r = renderWithState(d, scratch, hostile,
                                       {"--plugin-state-out", scratch.file("after.bin").getFullPathName()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        juce::MemoryBlock after;
        ASSERT_TRUE(scratch.file("after.bin").loadFileAsData(after));
        EXPECT_LT(after.getSize(), (size_t)SafeXml::maxDocumentSize);
        const auto kept = documentIn(after);
        ASSERT_NE(kept, nullptr);
        const auto* program = kept->getChildByName("programs")->getChildByName("program");
        ASSERT_NE(program, nullptr);
        EXPECT_LE(program->getStringAttribute("programname").length(), SafeXml::maxTextLength);
    }
}

// A host that sends a value that is not a number: the parameter keeps its last value, the sound
// stays finite and the saved state holds numbers only.
TEST(HostileStates, AutomationValuesThatAreNotNumbersAreIgnored)
{
    for (const auto& d : deliverables())
        for (const auto* value : {"nan", "inf", "-inf"})
        {
            SCOPED_TRACE(juce::String(d.label) + " " + value);
            Scratch scratch;
            const auto r = hostprocess::run(
                {"render", d.file.getFullPathName(), "--out", scratch.file("out.wav").getFullPathName(),
                 "--set", "Velocity Volume=0.7", "--set", juce::String("Velocity Volume=") + value,
                 "--plugin-state-out", scratch.file("state.bin").getFullPathName()});
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.value("nonfinite"), "0");
            EXPECT_GT(r.value("peak").getFloatValue(), 0.01f) << "the instance still sounds";
            // The VST3 host side keeps its own copy of what it sent; the VST2 host asks the plug-in.
            if (juce::String(d.label) == "VST2")
            {
                EXPECT_EQ(r.value("nonfinite-parameters"), "0");
            }

            juce::MemoryBlock state;
            ASSERT_TRUE(scratch.file("state.bin").loadFileAsData(state));
            const auto document = documentIn(state);
            ASSERT_NE(document, nullptr);
            const auto* program = document->getChildByName("programs")->getChildByName("program");
            ASSERT_NE(program, nullptr);
            for (int i = 0; i < program->getNumAttributes(); ++i)
            {
                const auto text = program->getAttributeValue(i).toLowerCase();
                EXPECT_FALSE(text.contains("nan") || text.contains("inf")) << program->getAttributeName(i);
            }
            if (juce::String(d.label) == "VST2")
            {
                EXPECT_NEAR(program->getDoubleAttribute("controlvelocityvolume"), 0.7, 1.0e-6);
            }
        }
}

namespace
{
void putBigEndian(juce::MemoryBlock& block, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        block[at + (size_t)i] = (char)(value >> (24 - 8 * i));
}

void putLittleEndian(juce::MemoryBlock& block, size_t at, juce::uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        block[at + (size_t)i] = (char)(value >> (8 * i));
}

// A "CcnK" bank of the layout JUCE's VST3 client reads (160 header bytes, then the chunk).
juce::MemoryBlock bank(const juce::MemoryBlock& chunk, juce::uint32 declaredChunkSize)
{
    juce::MemoryBlock b(160 + chunk.getSize(), true);
    std::memcpy(b.getData(), "CcnK", 4);
    std::memcpy(b.begin() + 8, "FBCh", 4);
    putBigEndian(b, 12, 2);
    std::memcpy(b.begin() + 16, "qNd7", 4);
    putBigEndian(b, 156, declaredChunkSize);
    b.copyFrom(chunk.getData(), 160, chunk.getSize());
    return b;
}
} // namespace

// JUCE's VST3 client reads the lengths it finds inside a state without checking them against the
// bytes the host passed. Each of these states made it read far outside them; the module reads
// only what it is given, and the plug-in plays on.
TEST(HostileStates, MalformedVst3StatesAreReadWithinTheHostsBytes)
{
    const Deliverable vst3{"VST3", hostprocess::builtVst3Bundle()};
    Scratch scratch;
    const auto real = savedState(vst3, scratch);
    ASSERT_GT(real.getSize(), (size_t)200);
    ASSERT_EQ(std::memcmp(real.getData(), "VstW", 4), 0) << "the VST3 state carries the VST2 header";
    const juce::String privateMagic("JUCEPrivateData");
    ASSERT_EQ(std::memcmp(real.begin() + real.getSize() - 15, privateMagic.toRawUTF8(), 15), 0);

    struct Case
    {
        const char* label;
        juce::MemoryBlock state;
    };
    std::vector<Case> cases;
    {
        // A ".vstpreset" image whose chunk list lies 2 GB past its start.
        juce::MemoryBlock preset(64, true);
        std::memcpy(preset.getData(), "VST3", 4);
        putLittleEndian(preset, 40, 0x7ffffff0, 4);
        cases.push_back({"chunk-list offset", preset});
    }
    {
        // A "VstW" header announcing 512 MB of header.
        juce::MemoryBlock header(64, true);
        std::memcpy(header.getData(), "VstW", 4);
        putBigEndian(header, 4, 0x20000008);
        putBigEndian(header, 8, 1);
        cases.push_back({"VstW header length", header});
    }
    {
        // A "CcnK" chunk size with its top bit set reads as negative.
        juce::MemoryBlock chunk(64, true);
        cases.push_back({"CcnK size with the top bit", bank(chunk, 0x80000000u)});
    }
    {
        // A corrupted size of JUCE's private data section at the state's end.
        auto corrupted = real;
        putLittleEndian(corrupted, corrupted.getSize() - 15 - 8, 0x7ffffff0, 8);
        cases.push_back({"private data size", corrupted});
    }
    for (const size_t length : {20, 100, 170, 175})
        cases.push_back({"truncated", juce::MemoryBlock(real.getData(), length)});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.label) + ", " + juce::String((int)c.state.getSize()) + " bytes");
        const auto r = renderWithState(vst3, scratch, c.state);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.value("nonfinite"), "0");
    }

    // The corrupted private data size leaves the plug-in's own document intact: it loads.
    {
        const auto tuned = savedState(vst3, scratch, {"--set", "Velocity Volume=0.7"});
        auto corrupted = tuned;
        putLittleEndian(corrupted, corrupted.getSize() - 15 - 8, 0x7ffffff0, 8);
        const auto r = renderWithState(vst3, scratch, corrupted,
                                       {"--plugin-state-out", scratch.file("after.bin").getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        juce::MemoryBlock after;
        ASSERT_TRUE(scratch.file("after.bin").loadFileAsData(after));
        const auto document = documentIn(after);
        ASSERT_NE(document, nullptr);
        EXPECT_NEAR(document->getChildByName("programs")
                        ->getChildByName("program")
                        ->getDoubleAttribute("controlvelocityvolume"),
                    0.7, 1.0e-6);
    }
}

// A state cut short inside its "CcnK" header gives JUCE's client a negative chunk size, with which
// it reads a few bytes before the state instead of crashing: only a memory checker sees that.
TEST(HostileStates, TruncatedVst3StateIsReadWithinTheHostsBytesUnderValgrind)
{
    const juce::File valgrind("/usr/bin/valgrind");
    if (!valgrind.existsAsFile())
        GTEST_SKIP() << "valgrind is not installed";

    const Deliverable vst3{"VST3", hostprocess::builtVst3Bundle()};
    Scratch scratch;
    const auto real = savedState(vst3, scratch);
    ASSERT_GT(real.getSize(), (size_t)200);
    const juce::MemoryBlock truncated(real.getData(), 170);
    const auto in = scratch.file("truncated.bin");
    ASSERT_TRUE(in.replaceWithData(truncated.getData(), truncated.getSize()));

    const auto r = hostprocess::runProgram(valgrind,
                                           {"--error-exitcode=99", "--leak-check=no", "--track-origins=no",
                                            "-q", hostprocess::hostExecutable().getFullPathName(), "render",
                                            vst3.file.getFullPathName(), "--out",
                                            scratch.file("out.wav").getFullPathName(), "--seconds", "0.01",
                                            "--plugin-state-in", in.getFullPathName()},
                                           540000);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

namespace
{
juce::uint32 bigEndianAt(const juce::MemoryBlock& block, size_t at)
{
    return juce::ByteOrder::bigEndianInt(block.begin() + at);
}

// The state with its private data section (the VST3 client's bypass value tree, between the
// plug-in's bytes and the section's size and "JUCEPrivateData" at the very end) replaced. The
// section lies inside the chunk of the "CcnK" bank behind the "VstW" header, whose two sizes grow
// or shrink with it.
juce::MemoryBlock withPrivateSection(const juce::MemoryBlock& state, const juce::MemoryBlock& section)
{
    constexpr size_t magicSize = 15;
    juce::uint64 oldSize = 0;
    std::memcpy(&oldSize, state.begin() + state.getSize() - magicSize - 8, 8);
    const auto start = state.getSize() - magicSize - 8 - (size_t)oldSize;
    juce::MemoryOutputStream out;
    out.write(state.getData(), start);
    out.write(section.getData(), section.getSize());
    out.writeInt64((juce::int64)section.getSize());
    out.write(state.begin() + state.getSize() - magicSize, magicSize);
    auto result = out.getMemoryBlock();

    const auto growth = (juce::int64)section.getSize() - (juce::int64)oldSize;
    constexpr size_t bankStart = 16; // behind the "VstW" header
    for (const size_t field : {bankStart + 4, bankStart + 156})
        putBigEndian(result, field, (juce::uint32)((juce::int64)bigEndianAt(result, field) + growth));
    return result;
}

// "JUCEPrivateData" as a value tree: its name, then what follows the name.
juce::MemoryBlock privateTree(const juce::MemoryBlock& afterName)
{
    juce::MemoryOutputStream out;
    out.writeString("JUCEPrivateData");
    out.write(afterName.getData(), afterName.getSize());
    return out.getMemoryBlock();
}

// As renderWithState, with the host's address space capped at 4 GB (a state that makes the
// plug-in allocate without end then ends the host instead of the machine's memory).
hostprocess::Result renderWithStateUnderMemoryCap(const Scratch& scratch, const juce::MemoryBlock& state)
{
    const auto in = scratch.file("state-in.bin");
    in.replaceWithData(state.getData(), state.getSize());
    return hostprocess::runProgram(juce::File("/bin/sh"),
                                   {"-c", "ulimit -v 4194304 && exec \"$0\" \"$@\"",
                                    hostprocess::hostExecutable().getFullPathName(), "render",
                                    hostprocess::builtVst3Bundle().getFullPathName(), "--out",
                                    scratch.file("out.wav").getFullPathName(), "--seconds", "0.5",
                                    "--plugin-state-in", in.getFullPathName()});
}

juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryOutputStream out;
    for (auto v : values)
        out.writeByte((char)v);
    return out.getMemoryBlock();
}
} // namespace

// JUCE's VST3 client read its private data section with ValueTree's reader, which descends one call
// per level and believes every count in it. A section nested 50,000 deep overflowed the stack, a
// property count of 1.9 billion kept the load busy for minutes and an array claiming 2^31
// elements allocated until the host died. Such sections are ignored; the one the client writes
// still carries the bypass flag.
TEST(HostileStates, Vst3PrivateSectionsOtherThanTheBypassFlagAreIgnored)
{
    const Deliverable vst3{"VST3", hostprocess::builtVst3Bundle()};
    Scratch scratch;
    const auto real = savedState(vst3, scratch);
    ASSERT_GT(real.getSize(), (size_t)200);

    // numProps 1, "Bypass", a bool (size 1, marker), no children: what the client writes.
    const auto bypassSection = [](bool on)
    {
        juce::MemoryOutputStream rest;
        rest.writeCompressedInt(1);
        rest.writeString("Bypass");
        rest.writeCompressedInt(1);
        rest.writeByte(on ? 2 : 3);
        rest.writeCompressedInt(0);
        return privateTree(rest.getMemoryBlock());
    };
    ASSERT_EQ(std::memcmp(real.getData(), "VstW", 4), 0);
    ASSERT_EQ(withPrivateSection(real, bypassSection(false)), real) << "the client's layout is as expected";

    struct Case
    {
        const char* label;
        juce::MemoryBlock section;
    };
    std::vector<Case> cases;
    {
        // No properties, one child, 50,000 levels deep.
        juce::MemoryOutputStream rest;
        rest.writeCompressedInt(0);
        rest.writeCompressedInt(1);
        for (int level = 0; level < 50000; ++level)
        {
            rest.writeString("a");
            rest.writeCompressedInt(0);
            rest.writeCompressedInt(1);
        }
        rest.writeString("a");
        rest.writeCompressedInt(0);
        rest.writeCompressedInt(0);
        cases.push_back({"nested 50,000 deep", privateTree(rest.getMemoryBlock())});
    }
    {
        // The client's own section with one byte changed: its property count reads 1,887,060,481.
        auto flipped = bypassSection(false);
        flipped[16] = 4;
        cases.push_back({"property count", flipped});
    }
    {
        // "Bypass" holding an array that claims 2^31 - 1 elements.
        juce::MemoryOutputStream rest;
        rest.writeCompressedInt(1);
        rest.writeString("Bypass");
        rest.writeCompressedInt(6);
        rest.writeByte(7);
        rest.write(bytes({4, 0xff, 0xff, 0xff, 0x7f}).getData(), 5);
        cases.push_back({"array length", privateTree(rest.getMemoryBlock())});
    }
    {
        // A second property, and a child, beside the flag.
        juce::MemoryOutputStream rest;
        rest.writeCompressedInt(2);
        rest.writeString("Bypass");
        rest.writeCompressedInt(1);
        rest.writeByte(2);
        rest.writeString("Other");
        rest.writeCompressedInt(1);
        rest.writeByte(2);
        rest.writeCompressedInt(0);
        cases.push_back({"extra property", privateTree(rest.getMemoryBlock())});
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto r = renderWithStateUnderMemoryCap(scratch, withPrivateSection(real, c.section));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.value("nonfinite"), "0");
        EXPECT_GT(r.value("peak").getFloatValue(), 0.01f) << "not bypassed: the section was ignored";
    }

    // The flag the client writes is still read: a bypassed instance stays silent.
    const auto bypassed = renderWithState(vst3, scratch, withPrivateSection(real, bypassSection(true)));
    EXPECT_EQ(bypassed.exitCode, 0) << bypassed.output;
    EXPECT_EQ(bypassed.value("peak").getFloatValue(), 0.0f);
}

// 65,536 entity references in one attribute, inside every bound: JUCE's parser appended each
// one's character to the value by copying the whole value, which kept a host loading the state
// for most of a minute (minutes under a memory checker). The state loads at once in both formats.
TEST(HostileStates, EntityReferencesInOneAttributeLoadAtOnce)
{
    const auto document =
        "<zarn a=\"" + juce::String::repeatedString("&amp;xxxxxxxxx", SafeXml::maxEntities) + "\"/>";
    ASSERT_LE(document.getNumBytesAsUTF8(), (size_t)SafeXml::maxDocumentSize);
    ASSERT_TRUE(SafeXml::isReadable(document));
    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        Scratch scratch;
        const auto in = scratch.file("state-in.bin");
        const auto state = stateBlob(document);
        ASSERT_TRUE(in.replaceWithData(state.getData(), state.getSize()));
        // A bound only a load that copies the value for every reference comes near.
        const auto r = hostprocess::run({"render", d.file.getFullPathName(), "--out",
                                         scratch.file("out.wav").getFullPathName(), "--seconds", "0.5",
                                         "--plugin-state-in", in.getFullPathName()},
                                        60000);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.value("nonfinite"), "0");
    }
}

namespace
{
// A preset file in UTF-16 (little-endian, with its byte-order mark), one code unit at a time, so
// that it can hold what no UTF-8 text can: a lone surrogate.
juce::MemoryBlock utf16Preset(const juce::String& before, juce::uint16 unit, const juce::String& after)
{
    juce::MemoryOutputStream out;
    out.writeShort((short)0xfeff);
    const auto put = [&out](const juce::String& text)
    {
        for (auto c : text)
            out.writeShort((short)c);
    };
    put(before);
    out.writeShort((short)unit);
    put(after);
    return out.getMemoryBlock();
}
} // namespace

// A default preset in UTF-16 whose category holds a lone surrogate: the plug-in wrote it into the
// host's state as "&#55296;", which its own reader refuses, so the saved session came back at the
// factory default. The character is saved as U+FFFD and the session comes back as it was saved.
TEST(HostileStates, NamesFromAUtf16PresetSurviveTheSession)
{
    const auto preset =
        utf16Preset("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zarn version=\"3.0\"><programs>"
                    "<program path=\"\" programname=\"p\" category=\"Cat",
                    0xd800, "Lost\"/></programs></zarn>");
    const auto expected = "Cat" + juce::String::charToString(0xfffd) + "Lost";
    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        Scratch scratch;
        const auto presets = scratch.file("home/.nivomark/ZARN-Quendel-7/presets");
        ASSERT_TRUE(presets.createDirectory());
        ASSERT_TRUE(
            presets.getChildFile("default.quendel").replaceWithData(preset.getData(), preset.getSize()));

        const auto render = [&](const juce::String& home, const juce::StringArray& extra)
        {
            juce::StringArray args{"HOME=" + home, hostprocess::hostExecutable().getFullPathName(),
                                   "render",       d.file.getFullPathName(),
                                   "--out",        scratch.file("out.wav").getFullPathName(),
                                   "--seconds",    "0.1"};
            args.addArray(extra);
            const auto r = hostprocess::runProgram(juce::File("/usr/bin/env"), args);
            EXPECT_EQ(r.exitCode, 0) << r.output;
        };
        const auto saved = scratch.file("saved.bin"), restored = scratch.file("restored.bin");
        render(scratch.file("home").getFullPathName(), {"--plugin-state-out", saved.getFullPathName()});
        // Restored where no default preset exists, as in another user's session.
        ASSERT_TRUE(scratch.file("other-home").createDirectory());
        render(
            scratch.file("other-home").getFullPathName(),
            {"--plugin-state-in", saved.getFullPathName(), "--plugin-state-out", restored.getFullPathName()});

        for (const auto& file : {saved, restored})
        {
            juce::MemoryBlock state;
            ASSERT_TRUE(file.loadFileAsData(state));
            const auto document = documentIn(state);
            ASSERT_NE(document, nullptr);
            const auto* program = document->getChildByName("programs")->getChildByName("program");
            ASSERT_NE(program, nullptr);
            EXPECT_EQ(program->getStringAttribute("category"), expected) << file.getFileName();
        }
    }
}

// A host's sample rate outside what the engine is made for: 4 kHz gave peaks of 14,000, 10 Hz peaks
// in the hundreds, and a millionth of a hertz never returned from the audio thread. Such rates
// render silence, and both ends of the supported range sound within bounds.
TEST(HostileStates, SampleRatesOutsideTheSupportedRangeRenderSilence)
{
    struct Case
    {
        const char* rate;
        bool sounds;
    };
    const Case cases[] = {{"4000", false}, {"10", false},  {"0.000001", false},
                          {"1e7", false},  {"8000", true}, {"768000", true}};
    for (const auto& d : deliverables())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(d.label) + " at " + c.rate + " Hz");
            Scratch scratch;
            // A bound only a render that never ends comes near.
            const auto r = hostprocess::run({"render", d.file.getFullPathName(), "--out",
                                             scratch.file("out.wav").getFullPathName(), "--rate", c.rate,
                                             "--seconds", "0.5", "--set", "Filter Resonance=1"},
                                            60000);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.value("nonfinite"), "0");
            const auto peak = r.value("peak").getFloatValue();
            if (c.sounds)
            {
                EXPECT_GT(peak, 0.01f);
                EXPECT_LT(peak, 2.0f);
            }
            else
            {
                EXPECT_EQ(peak, 0.0f);
            }
        }
}

// A settings file of 30,000 entries made every instance take seconds to build (a DAW's scan
// included). Both deliverables start, set the file aside and keep the keys they know.
TEST(HostileStates, SettingsFileOfVeryManyEntriesIsSetAside)
{
    // Built as one std::string: appending to a juce::String piece by piece copies it each time.
    std::string entries;
    for (int i = 0; i < 30000; ++i)
        entries += "<VALUE name=\"s" + std::to_string(i) + "\" val=\"\"/>";
    const auto settings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"BrowserScale\" "
        "val=\"1.5\"/>" +
        entries + "</PROPERTIES>";
    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        Scratch scratch;
        const auto file = scratch.file("home/.nivomark/ZARN-Quendel-7.xml");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(settings));
        const auto info = hostprocess::runProgram(juce::File("/usr/bin/env"),
                                                  {"HOME=" + scratch.file("home").getFullPathName(),
                                                   hostprocess::hostExecutable().getFullPathName(), "info",
                                                   d.file.getFullPathName()});
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_TRUE(file.getSiblingFile("ZARN-Quendel-7.xml.unreadable").existsAsFile());
        const auto kept = SafeXml::parseFile(file);
        ASSERT_NE(kept, nullptr);
        EXPECT_LT(kept->getNumChildElements(), 16);
        EXPECT_NE(kept->toString().indexOf("BrowserScale"), -1);
    }
}
