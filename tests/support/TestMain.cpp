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

// Without a DISPLAY, JUCE falls back to ":0.0", so the tests would talk to whatever X server
// happens to run there (and a bare one ends the process on its first atom). Tests run headless
// unless a display is named explicitly.
static void stayHeadlessWithoutDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        setenv("DISPLAY", ":99999", 1);
}

int main(int argc, char** argv)
{
    const auto home = useTemporaryHome();
    stayHeadlessWithoutDisplay();
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    if (!home.empty())
        juce::File(home).deleteRecursively(false);
    return result;
}
