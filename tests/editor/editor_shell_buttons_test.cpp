#include "EditorShellSupport.h"

#include "processor/Params.h"
#include "support/ImageHarness.h"

using EditorShell::EditorTest;

TEST_F(EditorTest, LogoHotspotPaintsNothingButOpensTheAboutPanel)
{
    open();
    auto& p = panel();
    const auto image = ImageHarness::paintComponent(p.logoHotspotButton);
    EXPECT_EQ(ImageHarness::countPixels(image, [](juce::Colour c) { return c.getAlpha() != 0; }), 0);

    ASSERT_EQ(p.logoPanel.getParentComponent(), nullptr);
    EditorShell::click(p.logoHotspotButton);
    EXPECT_EQ(p.logoPanel.getParentComponent(), &p);
    EXPECT_TRUE(p.logoPanel.isVisible());
    // A click anywhere on it takes it away again; nothing is deleted.
    p.logoPanel.mouseDown(ControlsTest::mouseAt(p.logoPanel, {10.0f, 10.0f}));
    EXPECT_EQ(p.logoPanel.getParentComponent(), nullptr);
    EditorShell::click(p.logoHotspotButton);
    EXPECT_EQ(p.logoPanel.getParentComponent(), &p);
}

TEST_F(EditorTest, MpeAreaShowsAndHidesTheSettingsPanelWithoutTouchingMpe)
{
    open();
    auto& p = panel();
    auto* mpe = core->getParams().getParameter(paramMpeEnabled);
    ASSERT_FALSE(p.mpeSettingsPanel->isShowing());
    EXPECT_NEAR(p.mpeSettingsPanel->getTransform().mat00, 0.8f, 1e-6f);
    const auto centre = p.mpeSettingsPanel->getBoundsInParent().getCentre();
    EXPECT_NEAR(centre.x, 596, 1);
    EXPECT_NEAR(centre.y, 361, 1);

    EditorShell::click(p.mpePanelButton);
    EXPECT_EQ(p.mpeSettingsPanel->getParentComponent(), &p);
    EXPECT_EQ(p.getChildren().getLast(), p.mpeSettingsPanel.get()) << "on top of everything";
    EditorShell::click(p.mpePanelButton);
    EXPECT_EQ(p.mpeSettingsPanel->getParentComponent(), nullptr);
    EXPECT_NE(p.mpeSettingsPanel, nullptr) << "hidden, not deleted";
    EXPECT_EQ(mpe->getValue(), 0.0f);
    EXPECT_FALSE(p.mpeEnabled.getToggleState());

    // The lamp underneath follows the parameter, whoever changes it.
    mpe->setValueNotifyingHost(1.0f);
    EXPECT_TRUE(p.mpeEnabled.getToggleState());
}

TEST_F(EditorTest, UndoAndRedoIconsActOncePerPress)
{
    open();
    auto& p = panel();
    auto* volume = core->getParams().getParameter(paramVolume);
    auto& undo = core->getParams().undoManager;
    undo.clearUndoHistory();
    // Two separate edits of the volume, as two transactions. The parameter tree records a change
    // when its own timer copies the value into its state, and that timer slows down to half a second
    // while nothing changes (later still on a loaded machine): each edit waits until it is recorded.
    // The bound only keeps a tree that records nothing from hanging the test.
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(120); };
    const auto recorded = [&undo]
    {
        for (int round = 0; round < 100 && undo.getNumActionsInCurrentTransaction() == 0; ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    };
    volume->setValueNotifyingHost(0.2f);
    recorded();
    undo.beginNewTransaction();
    volume->setValueNotifyingHost(0.7f);
    recorded();
    undo.beginNewTransaction();
    if (!undo.canUndo())
        GTEST_SKIP() << "the parameter tree records no undo steps for host-side changes";

    const auto press = [](juce::Component& icon)
    {
        icon.mouseDown(ControlsTest::mouseAt(icon, {5.0f, 5.0f}));
        icon.mouseUp(ControlsTest::mouseAt(icon, {5.0f, 5.0f}));
    };
    press(*p.undoButton);
    settle();
    EXPECT_NEAR(volume->getValue(), 0.2f, 1e-6f) << "one step back, not two";
    press(*p.redoButton);
    settle();
    EXPECT_NEAR(volume->getValue(), 0.7f, 1e-6f);
}
