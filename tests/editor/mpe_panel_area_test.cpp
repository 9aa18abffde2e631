/*
 * Drives the editor's MPE area through the shared editor fixture. Clicks on the MPE panel button
 * add the settings panel as the topmost child and refresh it from the processor, and further
 * clicks remove it again. The panel's ON button moves both the processor and the editor's MPE
 * switch. The keyboard strip follows that switch only when its timer callback runs, and it takes
 * its layout and colours from each theme.
 */
#include "EditorShellSupport.h"

#include "processor/Params.h"
#include "processor/ZarnMpeProcessor.h"

using MpeAreaTest = EditorShell::EditorTest;

// The editor here is never put on the screen, so nothing in it is "showing": the MPE area still
// opens and closes the MPE settings panel by whether the panel is one of its children.
TEST_F(MpeAreaTest, ClicksOnTheMpeAreaOpenAndCloseTheSettingsPanel)
{
    open();
    auto& p = panel();
    auto& settings = *p.mpeSettingsPanel;
    ASSERT_FALSE(p.isShowing());
    EXPECT_EQ(settings.getParentComponent(), nullptr) << "hidden when the panel is built";
    // These are the settings panel's own bounds, before its scale; they are the same as those of
    // the panel built directly in the panel tests.
    EXPECT_EQ(settings.getBounds(), juce::Rectangle<int>(450, 251, 590, 400));

    // Set before opening, so the knob's value can only come from the refresh done on showing.
    core->getMpeProcessor().mpeSettings.crossfade2 = 0.35f;
    EditorShell::click(p.mpePanelButton);
    EXPECT_EQ(settings.getParentComponent(), &p);
    EXPECT_EQ(p.getIndexOfChildComponent(&settings), p.getNumChildComponents() - 1) << "the topmost child";
    EXPECT_TRUE(settings.isVisible());
    EXPECT_DOUBLE_EQ(settings.mpe2Knob->getValue(), 0.35) << "refreshed from the processor when shown";
    EXPECT_FALSE(p.mpeEnabled.getToggleState()) << "opening the panel leaves MPE as it is";
    EXPECT_FALSE(core->getMpeProcessor().isMpeEnabled());

    // The close toggle is set without notification; closing from the MPE area must clear it, so
    // the panel never reopens with its X still on.
    settings.closeButton->setToggleState(true, juce::dontSendNotification);
    EditorShell::click(p.mpePanelButton);
    EXPECT_EQ(settings.getParentComponent(), nullptr);
    EXPECT_FALSE(settings.closeButton->getToggleState());

    // Shown again, and closed with its own X this time.
    EditorShell::click(p.mpePanelButton);
    ASSERT_EQ(settings.getParentComponent(), &p);
    settings.closeButton->mouseDown(ControlsTest::mouseAt(*settings.closeButton, {5.0f, 5.0f}));
    settings.closeButton->mouseUp(ControlsTest::mouseAt(*settings.closeButton, {5.0f, 5.0f}));
    EXPECT_EQ(settings.getParentComponent(), nullptr);
    EditorShell::click(p.mpePanelButton);
    EXPECT_EQ(settings.getParentComponent(), &p) << "the next click on the MPE area opens it again";
}

TEST_F(MpeAreaTest, OnInThePanelLightsTheMpeSwitchAndTheStripFollows)
{
    open();
    auto& p = panel();
    EditorShell::click(p.mpePanelButton);
    auto& settings = *p.mpeSettingsPanel;

    EditorShell::click(*settings.onButton);
    EXPECT_TRUE(core->getMpeProcessor().isMpeEnabled());
    EXPECT_TRUE(p.mpeEnabled.getToggleState()) << "the MPE switch shows the parameter";

    // No timer runs in the test, and the strip swaps keyboards only in this callback, so each
    // change is followed by a direct call.
    p.keyboardStrip.timerCallback();
    EXPECT_TRUE(p.keyboardStrip.mpeKeyboard->isVisible());
    EXPECT_FALSE(p.keyboardStrip.midiKeyboard.isVisible());

    EditorShell::click(*settings.onButton);
    EXPECT_FALSE(core->getMpeProcessor().isMpeEnabled());
    EXPECT_FALSE(p.mpeEnabled.getToggleState());
    p.keyboardStrip.timerCallback();
    EXPECT_TRUE(p.keyboardStrip.midiKeyboard.isVisible());
}

TEST_F(MpeAreaTest, KeyboardStripSitsAlongTheBottomWithBothWheelsInTheThemesColours)
{
    open();
    auto& strip = panel().keyboardStrip;
    EXPECT_EQ(strip.getParentComponent(), &panel());
    // The pitch wheel sits at 10 with width 37; a 10-pixel gap puts the modulation wheel at 57, a
    // second gap puts the keyboard at 104, and 104 + 820 = 924 of the strip's 932 pixels are used.
    EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(238, 554, 932, 158));
    EXPECT_TRUE(strip.modulationWheel.isVisible());
    EXPECT_EQ(strip.pitchWheel.getBounds(), juce::Rectangle<int>(10, 2, 37, 156));
    EXPECT_EQ(strip.modulationWheel.getBounds(), juce::Rectangle<int>(57, 2, 37, 156));
    EXPECT_EQ(strip.midiKeyboard.getBounds(), juce::Rectangle<int>(104, 2, 820, 156));

    for (int theme = 0; theme < ZarnScalableComponent::numThemes; ++theme)
    {
        // setLookAndFeelColours has to push the strip's accent and background into both wheels and
        // into the MPE keyboard's label colour.
        panel().colourTheme = theme;
        panel().setLookAndFeelColours();
        EXPECT_NE(strip.accentColour, juce::Colour(0xff777777)) << "theme " << theme;
        EXPECT_EQ(strip.pitchWheel.accentColour, strip.accentColour) << "theme " << theme;
        EXPECT_EQ(strip.modulationWheel.backgroundColour, strip.backgroundColour) << "theme " << theme;
        EXPECT_EQ(strip.mpeKeyboard->findColour(juce::MPEKeyboardComponent::textLabelColourId),
                  strip.accentColour)
            << "theme " << theme;
    }
}
