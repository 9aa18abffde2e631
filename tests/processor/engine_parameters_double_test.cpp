// The engine's tests run on a stand-in for the parameter registry; these tests hold the stand-in to
// the real registry, so the engine's tests start from the plug-in's parameters and defaults.
#include "engine/EngineParametersDouble.h"
#include "processor/api/AudioProcessorDummy.h"
#include "processor/Params.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One callback of forEachParameter: the parameter's id and whether it was handed the host tree.
struct Visited
{
    juce::String id;
    bool onHostTree;
};

// Records ids in the order the registry calls back. With a null hostTree, every entry counts as on
// the host tree.
std::vector<Visited> visitOrder(IEngineParameters& registry,
                                const juce::AudioProcessorValueTreeState* hostTree)
{
    std::vector<Visited> order;
    registry.forEachParameter(
        [&](const juce::String& id, juce::AudioProcessorValueTreeState& tree) {
            // Compares tree addresses, so only the very same tree object counts as the host tree.
            order.push_back({id, hostTree == nullptr || &tree == hostTree});
        });
    return order;
}
} // namespace

TEST(EngineParametersDouble, EveryRowMatchesTheRegistrysParameter)
{
    AudioProcessorDummy processor;
    Params params(processor);
    const auto& rows = enginetest::parameterRows();
    // One row per parameter, with each row's position standing for the parameter's creation index.
    ASSERT_EQ((int)rows.size(), Params::numParameters);
    for (int index = 0; index < (int)rows.size(); ++index)
    {
        const auto& row = rows[(size_t)index];
        auto* parameter = params.getParameterByIndex(index);
        ASSERT_NE(parameter, nullptr) << index;
        EXPECT_EQ(parameter->paramID, row.id) << "creation index " << index;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ(range.start, 0.0f) << row.id;
        EXPECT_EQ(range.end, row.maximum) << row.id;
        // getDefaultValue is normalised to 0..1, so it is mapped back to the parameter's own units
        // before it is compared with the row.
        EXPECT_EQ(parameter->convertFrom0to1(parameter->getDefaultValue()), row.defaultValue) << row.id;
    }
}

TEST(EngineParametersDouble, VisitsInTheRegistrysOrderOnTheSameTrees)
{
    AudioProcessorDummy processor;
    Params params(processor);
    enginetest::EngineParametersDouble stand;

    const auto real = visitOrder(params, params.hostTree.get());
    std::vector<Visited> standIn;
    stand.forEachParameter(
        [&](const juce::String& id, juce::AudioProcessorValueTreeState&) {
            standIn.push_back({id, stand.getParameterIndex(id) < enginetest::numHostParameters});
        });

    ASSERT_EQ(real.size(), standIn.size());
    for (size_t i = 0; i < real.size(); ++i)
    {
        EXPECT_EQ(real[i].id, standIn[i].id) << "position " << i;
        EXPECT_EQ(real[i].onHostTree, standIn[i].onHostTree) << real[i].id;
        // Besides the order, the same id must give the same index in both registries.
        EXPECT_EQ(params.getParameterIndex(real[i].id), stand.getParameterIndex(standIn[i].id)) << real[i].id;
    }
    // The pitch wheel is looked up in the real registry's visits, where it must be reported on a
    // tree other than the host tree.
    const bool pitchWheelOnHostTree =
        std::find_if(real.begin(), real.end(), [](const Visited& v) { return v.id == paramPitchWheel; })
            ->onHostTree;
    EXPECT_FALSE(pitchWheelOnHostTree) << "the wheels live on the no-host tree";
}
