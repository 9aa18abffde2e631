#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "support/HostProcess.h"
#include "support/ImageHarness.h"
#include "support/TestPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// The host's "editor" command shows the built plug-in's editor in a real window on a private X
// server, as a DAW would, and writes a picture of the window. The picture must be what the editor
// paints: it is compared with the same editor painted offscreen in this process.
namespace
{
struct Shown
{
    hostprocess::Result result;
    juce::Image picture;
};

// Runs the host's editor command with HOME set to `home`.
Shown showEditor(const XvfbServer& server, const juce::File& plugin, const juce::File& home,
                 const juce::String& name)
{
    const auto picture = home.getChildFile(name + ".png");
    Shown shown;
    shown.result = hostprocess::runProgram(
        juce::File("/usr/bin/env"), {"DISPLAY=" + server.getDisplay(), "HOME=" + home.getFullPathName(),
                                     hostprocess::hostExecutable().getFullPathName(), "editor",
                                     plugin.getFullPathName(), "--out", picture.getFullPathName()});
    shown.picture = juce::ImageFileFormat::loadFrom(picture);
    return shown;
}

// The editor the plug-in creates, painted offscreen onto the black of an empty window, with the
// settings found in `home`.
juce::Image paintEditorOffscreen(const juce::File& home)
{
    const auto previousHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::Image result;
    {
        std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
        if (editor != nullptr)
        {
            const auto painted = ImageHarness::paintComponent(*editor);
            result = juce::Image(juce::Image::RGB, painted.getWidth(), painted.getHeight(), true);
            juce::Graphics g(result);
            g.fillAll(juce::Colours::black);
            g.drawImageAt(painted, 0, 0);
        }
        editor.reset();
    }
    setenv("HOME", previousHome.toRawUTF8(), 1);
    return result;
}

juce::Image asArgb(const juce::Image& image)
{
    return image.convertedToFormat(juce::Image::ARGB);
}

// Writes both pictures where a failing comparison can be looked at.
juce::File keepForInspection(const juce::Image& window, const juce::Image& offscreen,
                             const juce::String& name)
{
    const auto folder = testpaths::buildFolder().getChildFile("test-output/editor-window");
    folder.createDirectory();
    for (const auto& [image, suffix] : {std::pair{window, "window"}, std::pair{offscreen, "offscreen"}})
    {
        const auto file = folder.getChildFile(name + "-" + suffix + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }
    return folder;
}

juce::File freshHome(const juce::String& name)
{
    return testpaths::freshFolder("editor-" + name);
}

class EditorWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<XvfbServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { ASSERT_TRUE(server->isRunning()) << server->getError(); }

    static std::unique_ptr<XvfbServer> server;
};
std::unique_ptr<XvfbServer> EditorWindow::server;

struct Deliverable
{
    const char* label;
    juce::File file;
};

std::vector<Deliverable> deliverables()
{
    return {{"VST3", hostprocess::builtVst3Bundle()}, {"VST2", hostprocess::builtVst2Library()}};
}
} // namespace

// The first start (no settings) and a start with the keyboard strip shown: the panel alone is
// 1192 x 556, with the strip 1192 x 722; either way the window holds exactly the panel.
TEST_F(EditorWindow, WindowHasThePanelsSizeAndShowsWhatThePanelPaints)
{
    struct Case
    {
        const char* name;
        const char* settings; // the settings file's content, or nullptr for none
        const char* windowSize;
    };
    const Case cases[] = {
        {"fresh", nullptr, "1192x556"},
        {"keyboard",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<PROPERTIES>\n  <VALUE name=\"keyboardvisible\" val=\"1\"/>\n</PROPERTIES>\n",
         "1192x722"},
    };
    for (const auto& d : deliverables())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(d.label) + " " + c.name);
            const auto home = freshHome(juce::String(d.label) + "-" + c.name);
            if (c.settings != nullptr)
            {
                const auto settings = home.getChildFile(".nivomark/ZARN-Quendel-7.xml");
                ASSERT_TRUE(settings.create().wasOk() && settings.replaceWithText(c.settings));
            }

            const auto shown = showEditor(*server, d.file, home, "editor");
            ASSERT_EQ(shown.result.exitCode, 0) << shown.result.output;
            EXPECT_EQ(shown.result.value("painted"), "yes");
            EXPECT_EQ(shown.result.value("settled"), "yes");
            EXPECT_EQ(shown.result.value("window"), c.windowSize);
            ASSERT_TRUE(shown.picture.isValid()) << shown.result.output;
            EXPECT_EQ(juce::String(shown.picture.getWidth()) + "x" + juce::String(shown.picture.getHeight()),
                      c.windowSize);

            // The same panel painted offscreen with the same settings. Both are the same drawing
            // code on the same software renderer; text and edges may still round differently, so
            // a few pixels may differ, and most not at all.
            const auto offscreen = paintEditorOffscreen(home);
            ASSERT_TRUE(offscreen.isValid());
            ASSERT_EQ(shown.picture.getBounds(), offscreen.getBounds());
            const auto difference = ImageHarness::compare(asArgb(shown.picture), asArgb(offscreen), 24);
            const int pixels = offscreen.getWidth() * offscreen.getHeight();
            EXPECT_LE(difference.pixelsOverTolerance, pixels / 100)
                << "worst at " << difference.worstPixel.toString() << ", by "
                << difference.maxChannelDifference << "; pictures in "
                << keepForInspection(shown.picture, offscreen, juce::String(d.label) + "-" + c.name)
                       .getFullPathName();
            home.deleteRecursively();
        }
}

// Without a display to open the window on, or without a file for the picture, the command says so
// and fails; it never reports a picture it did not take.
TEST(EditorCommand, FailsWithoutADisplayOrAPictureFile)
{
    const auto home = freshHome("refusals");
    const auto plugin = hostprocess::builtVst3Bundle().getFullPathName();
    const auto picture = home.getChildFile("editor.png").getFullPathName();
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        {"no display",
         {"DISPLAY=:65000", hostprocess::hostExecutable().getFullPathName(), "editor", plugin, "--out",
          picture},
         "cannot connect to the X display"},
        {"no picture file",
         {"DISPLAY=:65000", hostprocess::hostExecutable().getFullPathName(), "editor", plugin},
         "--out <file.png> is required"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto arguments = c.arguments;
        arguments.insert(0, "HOME=" + home.getFullPathName());
        const auto r = hostprocess::runProgram(juce::File("/usr/bin/env"), arguments);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(r.output.contains(c.message)) << r.output;
        EXPECT_FALSE(r.output.contains("picture:")) << r.output;
        EXPECT_FALSE(home.getChildFile("editor.png").exists());
    }
    home.deleteRecursively();
}
