// The loaded tuning's name is set by state restores on a host thread while the editor's timer
// reads it: every read must be a whole name, old or new.

#include "engine/ParamHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(TuningNameThreads, ConcurrentReadsSeeWholeNames)
{
    ParamHelper helper(44100.0f);
    const juce::String first("Werckmeister III.tun"), second(juce::String::repeatedString("Kirnberger ", 40));
    helper.setTuningName(first);

    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                helper.setTuningName(i % 2 == 0 ? second : first);
            stop = true;
        });

    int reads = 0, torn = 0;
    while (!stop.load() || reads < 1000)
    {
        const auto name = helper.getTuningName();
        if (name != first && name != second)
            ++torn;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(helper.getTuningName(), first);
}
