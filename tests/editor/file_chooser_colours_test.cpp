// Without a system file dialog the framework's own chooser opens (load, load preset, save) and is
// drawn in the editor look, which is the framework's default look while an editor lives. Its
// folder and file names, its path box and its file name box must be readable in every theme.

#include "EditorShellSupport.h"

#include "support/ImageHarness.h"

#include <map>

using EditorShell::EditorTest;

namespace
{
double luminance(juce::Colour c)
{
    const auto channel = [](juce::uint8 v)
    {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
}

// The contrast (1 to 21) between the most frequent colour of `area`, its ground, and the pixel
// that stands out most from it, its ink.
double inkContrast(const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[ImageHarness::pixelAt(image, x, y).getARGB()];
    juce::uint32 ground = 0;
    int most = 0;
    for (const auto& [argb, n] : counts)
        if (n > most)
            std::tie(ground, most) = std::make_pair(argb, n);

    const double g = luminance(juce::Colour(ground));
    double best = 1.0;
    for (const auto& [argb, n] : counts)
    {
        const double l = luminance(juce::Colour(argb));
        best = std::max(best, (std::max(l, g) + 0.05) / (std::min(l, g) + 0.05));
    }
    return best;
}

class FileChooserColours : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        folder.getChildFile("Bass Sounds").createDirectory();
        folder.getChildFile("Acid Drive.quendel").replaceWithText("x");
        folder.getChildFile("Warm Pad.quendel").replaceWithText("x");
    }

    juce::TemporaryFile temporary;
    juce::File folder = [this]
    {
        temporary.getFile().createDirectory();
        return temporary.getFile();
    }();
};
} // namespace

TEST_F(FileChooserColours, NamesAreReadableInEveryTheme)
{
    for (int theme = 0; theme < ZarnScalableComponent::numThemes; ++theme)
    {
        startWith({{backgroundColourTypeProperty, juce::String(theme)}});
        open();
        ASSERT_EQ(panel().colourTheme, theme);

        // The list of the chooser, with its folder and file names.
        juce::TimeSliceThread thread("chooser list");
        thread.startThread();
        juce::WildcardFileFilter filter("*.quendel", "*", "presets");
        juce::DirectoryContentsList contents(&filter, thread);
        contents.setDirectory(folder, true, true);
        for (int i = 0; i < 500 && (contents.isStillLoading() || contents.getNumFiles() < 3); ++i)
            juce::Thread::sleep(10);
        ASSERT_EQ(contents.getNumFiles(), 3);
        juce::FileListComponent list(contents);
        list.setSize(300, 3 * list.getRowHeight());
        list.updateContent(); // as the list's change message would
        const auto listImage = ImageHarness::paintComponent(list);
        for (int row = 0; row < 3; ++row)
        {
            const juce::Rectangle<int> names(40, row * list.getRowHeight(), 200, list.getRowHeight());
            EXPECT_GE(inkContrast(listImage, names), 4.5) << "theme " << theme << ", row " << row;
        }
        thread.stopThread(1000);

        // The whole browser: the path box at its top and the file name box with its label.
        juce::FileBrowserComponent browser(juce::FileBrowserComponent::saveMode |
                                               juce::FileBrowserComponent::canSelectFiles,
                                           folder, &filter, nullptr);
        browser.setSize(500, 400);
        browser.setFileName("Warm Pad.quendel");
        const auto browserImage = ImageHarness::paintComponent(browser);
        const juce::Rectangle<int> pathBox(60, 0, 300, 24), fileBox(0, 376, 500, 24);
        EXPECT_GE(inkContrast(browserImage, pathBox), 4.5) << "theme " << theme << ", path box";
        EXPECT_GE(inkContrast(browserImage, fileBox.withWidth(60)), 4.5)
            << "theme " << theme << ", \"file:\"";
        EXPECT_GE(inkContrast(browserImage, fileBox.withTrimmedLeft(60)), 4.5)
            << "theme " << theme << ", name";
    }
}

// The list's size and date columns (shown once it is wider than 450 pixels) and the button that
// goes up a folder, on the dialog's ground as the chooser's window draws it.
TEST_F(FileChooserColours, SizesDatesAndTheUpArrowAreReadableInEveryTheme)
{
    const auto onDialogGround = [](juce::Component& c)
    {
        const auto ground = c.findColour(juce::AlertWindow::backgroundColourId);
        return ImageHarness::paintWith(
            c.getWidth(), c.getHeight(), [&](juce::Graphics& g) { c.paintEntireComponent(g, true); }, ground);
    };

    for (int theme = 0; theme < ZarnScalableComponent::numThemes; ++theme)
    {
        startWith({{backgroundColourTypeProperty, juce::String(theme)}});
        open();
        ASSERT_EQ(panel().colourTheme, theme);

        juce::TimeSliceThread thread("chooser list");
        thread.startThread();
        juce::WildcardFileFilter filter("*.quendel", "*", "presets");
        juce::DirectoryContentsList contents(&filter, thread);
        contents.setDirectory(folder, true, true);
        for (int i = 0; i < 500 && (contents.isStillLoading() || contents.getNumFiles() < 3); ++i)
            juce::Thread::sleep(10);
        ASSERT_EQ(contents.getNumFiles(), 3);
        juce::FileListComponent list(contents);
        list.setSize(600, 3 * list.getRowHeight());
        list.updateContent();
        list.selectRow(2); // a selected row draws its texts in the highlight colours
        const auto listImage = onDialogGround(list);
        for (int row = 0; row < 3; ++row)
        {
            if (contents.getFile(row).isDirectory())
                continue; // a folder shows no size or date
            const juce::Rectangle<int> sizeAndDate(420, row * list.getRowHeight(), 170, list.getRowHeight());
            EXPECT_GE(inkContrast(listImage, sizeAndDate), 4.5) << "theme " << theme << ", row " << row;
        }
        thread.stopThread(1000);

        juce::FileBrowserComponent browser(juce::FileBrowserComponent::openMode |
                                               juce::FileBrowserComponent::canSelectFiles,
                                           folder, &filter, nullptr);
        browser.setSize(500, 400);
        juce::Button* up = nullptr;
        for (auto* child : browser.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                up = button;
        ASSERT_NE(up, nullptr);
        ASSERT_TRUE(up->isEnabled()) << "the temporary folder has a parent";
        const auto browserImage = onDialogGround(browser);
        EXPECT_GE(inkContrast(browserImage, up->getBounds()), 4.5) << "theme " << theme << ", up arrow";
    }
}

// The path box's up and down arrows, at its right end, stand out from the box in every theme (the
// editor's drop-down lists draw theirs in the theme's caption colour, which is dark in the grey and
// green themes, as the path box's ground is).
TEST_F(FileChooserColours, ThePathBoxArrowsAreReadableInEveryTheme)
{
    for (int theme = 0; theme < ZarnScalableComponent::numThemes; ++theme)
    {
        startWith({{backgroundColourTypeProperty, juce::String(theme)}});
        open();
        ASSERT_EQ(panel().colourTheme, theme);

        juce::WildcardFileFilter filter("*.quendel", "*", "presets");
        juce::FileBrowserComponent browser(juce::FileBrowserComponent::openMode |
                                               juce::FileBrowserComponent::canSelectFiles,
                                           folder, &filter, nullptr);
        browser.setSize(500, 400);
        juce::ComboBox* pathBox = nullptr;
        for (auto* child : browser.getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*>(child))
                pathBox = box;
        ASSERT_NE(pathBox, nullptr);
        const auto image = ImageHarness::paintComponent(browser);
        // The box's button: a square at its right end.
        const auto box = pathBox->getBounds();
        const auto arrows = box.withLeft(box.getRight() - box.getHeight()).reduced(1);
        EXPECT_GE(inkContrast(image, arrows), 4.5) << "theme " << theme;
    }
}
