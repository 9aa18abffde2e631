#include <gtest/gtest.h>

#include "support/HostProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace
{
struct Deliverable
{
    const char* label;
    juce::File file;
    const char* format;
    const char* category;
};

std::vector<Deliverable> deliverables()
{
    return {{"VST3", hostprocess::builtVst3Bundle(), "VST3", "Instrument|Synth"},
            {"VST2", hostprocess::builtVst2Library(), "VST", "Synth"}};
}

juce::File temporaryFile(const juce::String& name)
{
    // In the test process's own home: test processes running at once never share the file.
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
}
} // namespace

TEST(Deliverables, ReportTheirIdentityAndBuses)
{
    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        ASSERT_TRUE(d.file.exists()) << d.file.getFullPathName();
        const auto r = hostprocess::run({"info", d.file.getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.value("format"), d.format);
        EXPECT_EQ(r.value("name"), "ZARN Quendel 7");
        EXPECT_EQ(r.value("vendor"), "ZARN-Nivomark");
        EXPECT_EQ(r.value("version"), "4.0.1");
        EXPECT_EQ(r.value("category"), d.category);
        EXPECT_EQ(r.value("instrument"), "yes");
        EXPECT_EQ(r.value("midi-in"), "yes");
        EXPECT_EQ(r.value("midi-out"), "yes");
        EXPECT_EQ(r.value("inputs"), "0");
        EXPECT_EQ(r.value("outputs"), "2");
    }
}

TEST(Deliverables, Vst2UniqueIdIsThePluginCode)
{
    const auto r = hostprocess::run({"info", hostprocess::builtVst2Library().getFullPathName()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.value("id"), "qNd7");
}

// The VST3 factory interface as the module exports it (declared with external linkage, so the
// compiler cannot assume that nothing implements it).
namespace vst3probe
{
struct PClassInfo
{
    char cid[16];
    int cardinality;
    char category[32];
    char name[64];
};
struct IPluginFactory
{
    virtual int queryInterface(const char*, void**) = 0;
    virtual unsigned addRef() = 0;
    virtual unsigned release() = 0;
    virtual int getFactoryInfo(void*) = 0;
    virtual int countClasses() = 0;
    virtual int getClassInfo(int, PClassInfo*) = 0;
};

} // namespace vst3probe

// The VST3 component's class id is the one derived from the VST2 id and name, so that hosts
// replace the VST2 plug-in by the VST3 one in existing projects: "VST" + the four-character code
// + the first nine characters of the lower-cased name, as 32 hex digits.
TEST(Deliverables, Vst3ClassIdReplacesTheVst2Plugin)
{
    const auto so = hostprocess::builtVst3Bundle().getChildFile("Contents/x86_64-linux/ZARN-Quendel-7.so");
    void* module = dlopen(so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using ModuleEntry = bool (*)(void*);
    using GetFactory = vst3probe::IPluginFactory* (*)();
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(module, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(module, "GetPluginFactory"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(getFactory, nullptr);
    ASSERT_TRUE(entry(module));

    auto* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    vst3probe::PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), 0);
    EXPECT_STREQ(info.category, "Audio Module Class");

    // "VST" + 'qNd7' + "zarn quen" (lower-cased name, nine characters).
    const char expected[16] = {'V', 'S', 'T', 'q', 'N', 'd', '7', 'z',
                               'a', 'r', 'n', ' ', 'q', 'u', 'e', 'n'};
    EXPECT_EQ(std::memcmp(info.cid, expected, 16), 0)
        << "class id " << juce::String::toHexString(info.cid, 16).toStdString();
    factory->release();

    if (auto exit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit")))
        exit();
    dlclose(module);
}

TEST(Deliverables, RenderFiniteStereoAudioAndRoundTripTheirState)
{
    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        const auto wav = temporaryFile(juce::String("quendel-render-") + d.label + ".wav");
        const auto r = hostprocess::run({"render", d.file.getFullPathName(), "--out", wav.getFullPathName(),
                                         "--rate", "48000", "--block", "256", "--varying-blocks"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.value("nonfinite"), "0");
        EXPECT_TRUE(wav.existsAsFile());

        const auto roundTrip = hostprocess::run({"roundtrip", d.file.getFullPathName()});
        EXPECT_EQ(roundTrip.exitCode, 0) << roundTrip.output;
        EXPECT_EQ(roundTrip.value("state-identical"), "yes");
        wav.deleteFile();
    }
}

TEST(Deliverables, MissingOrBrokenPluginFilesGiveAClearErrorNotACrash)
{
    const auto garbage = temporaryFile("quendel-garbage.so");
    garbage.replaceWithText("this is not a shared library");
    const auto emptyBundle = temporaryFile("quendel-empty.vst3");
    emptyBundle.createDirectory();
    const auto noEntry = temporaryFile("quendel-no-entry.so");
    // A real shared library without a VST2 entry point.
    juce::File("/lib/x86_64-linux-gnu/libm.so.6").copyFileTo(noEntry);

    const juce::File cases[] = {juce::File("/nonexistent/ZARN-Quendel-7.so"), garbage, emptyBundle, noEntry,
                                juce::File("/etc/hostname")};
    for (const auto& file : cases)
    {
        SCOPED_TRACE(file.getFullPathName());
        const auto r = hostprocess::run({"info", file.getFullPathName()});
        EXPECT_EQ(r.exitCode, 1) << r.output; // a clean failure, not a signal (128 + n)
        EXPECT_TRUE(r.output.contains("error:")) << r.output;
    }
    garbage.deleteFile();
    emptyBundle.deleteRecursively();
    noEntry.deleteFile();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Both deliverables expose the processor's 75 host parameters in its order, with its names,
// defaults and value texts; "presetup" and "presetdown" are not automatable. The VST3 one adds
// JUCE's bypass and MIDI controller parameters after them.
TEST(Deliverables, ExposeTheHostParameters)
{
    std::unique_ptr<juce::AudioProcessor> reference(createPluginFilter());
    const auto& expected = reference->getParameters();
    ASSERT_EQ(expected.size(), 75);

    for (const auto& d : deliverables())
    {
        SCOPED_TRACE(d.label);
        const auto r = hostprocess::run({"info", d.file.getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto lines = r.linesStartingWith("param ");
        ASSERT_GE(lines.size(), 75);
        for (int i = 0; i < 75; ++i)
        {
            const auto* p = expected[i];
            const auto line = lines[i];
            EXPECT_TRUE(line.startsWith("param " + juce::String(i) + " \"" + p->getName(128) + "\"")) << line;
            EXPECT_TRUE(line.contains("default " + juce::String(p->getDefaultValue(), 6))) << line;
            EXPECT_TRUE(line.contains("text \"" + p->getText(p->getDefaultValue(), 128) + "\"")) << line;
            EXPECT_TRUE(line.endsWith(p->isAutomatable() ? "automatable 1" : "automatable 0")) << line;
        }
        if (juce::String(d.format) == "VST3")
        {
            EXPECT_TRUE(r.output.contains("\"Bypass\""));
            EXPECT_TRUE(r.output.contains("\"MIDI CC 0|1\""));
        }
        else
            EXPECT_EQ(r.value("parameters"), "75");
    }
}
