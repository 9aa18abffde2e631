#include <gtest/gtest.h>

#include "support/HostProcess.h"

// The host conformance checks (quendel-host conformance) on both built deliverables, one test per
// group so that CTest runs them side by side. Each prints its checks; any "FAIL" line fails here.
namespace
{
struct ConformanceCase
{
    const char* deliverable;
    const char* group;
};

class Conformance : public ::testing::TestWithParam<ConformanceCase>
{
};

juce::File pluginFile(const juce::String& deliverable)
{
    return deliverable == "vst3" ? hostprocess::builtVst3Bundle() : hostprocess::builtVst2Library();
}

// The VST2 chunk is the processor's own state (the VST3 one carries a wrapper header even when the
// processor writes nothing).
bool pluginHasState()
{
    return hostprocess::run({"info", hostprocess::builtVst2Library().getFullPathName()})
               .value("state-size")
               .getIntValue() > 0;
}
} // namespace

TEST_P(Conformance, PassesEveryCheck)
{
    const auto& c = GetParam();
    const auto plugin = pluginFile(c.deliverable);
    const juce::String group(c.group);
    if (group == "state" || group == "broken-states")
    {
        ASSERT_TRUE(pluginHasState()) << "the plug-in writes no state, so its restore cannot be checked";
    }

    const auto r = hostprocess::run({"conformance", plugin.getFullPathName(), "--only", group}, 900000);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.value("conformance-failures"), "0") << r.output;
    EXPECT_TRUE(r.linesStartingWith("check ").size() > 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Deliverables, Conformance,
    ::testing::Values(ConformanceCase{"vst3", "rates"}, ConformanceCase{"vst3", "parameters"},
                      ConformanceCase{"vst3", "state"}, ConformanceCase{"vst3", "threads"},
                      ConformanceCase{"vst3", "lifecycle"}, ConformanceCase{"vst3", "broken-states"},
                      ConformanceCase{"vst3", "editor"}, ConformanceCase{"vst2", "editor"},
                      ConformanceCase{"vst2", "rates"}, ConformanceCase{"vst2", "parameters"},
                      ConformanceCase{"vst2", "state"}, ConformanceCase{"vst2", "threads"},
                      ConformanceCase{"vst2", "lifecycle"}, ConformanceCase{"vst2", "broken-states"}),
    [](const ::testing::TestParamInfo<ConformanceCase>& info)
    {
        return juce::String(info.param.deliverable + juce::String("_") + info.param.group)
            .replace("-", "_")
            .toStdString();
    });
