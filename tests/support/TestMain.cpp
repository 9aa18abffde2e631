#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// Every test process gets a fresh, empty home folder, so that settings files, preset folders and
// the factory-bank install never touch the real user's files and never leak between processes.
static std::string useTemporaryHome()
{
    std::string pattern = "/tmp/quendel-test-home-XXXXXX";
    if (char* dir = mkdtemp(pattern.data()))
    {
        setenv("HOME", dir, 1);
        return dir;
    }
    return {};
}

int main(int argc, char** argv)
{
    const auto home = useTemporaryHome();
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    if (! home.empty())
        juce::File(home).deleteRecursively(false);
    return result;
}
