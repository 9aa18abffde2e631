#include "EditorShellSupport.h"

#include "processor/Params.h"

#include <atomic>
#include <thread>

using EditorShell::EditorTest;

// The host may open and close the editor at any time while audio runs, and automation keeps
// arriving on the audio thread meanwhile. Every editor must leave nothing behind that the audio
// thread or a pending update could still reach (the address sanitizer stage runs this too).
TEST_F(EditorTest, OpenedAndClosedTwentyTimesWhileAudioRuns)
{
    core->setPlayConfigDetails(0, 2, 48000.0, 256);
    core->prepareToPlay(48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    auto* cutoff = core->getParams().getParameter(paramFilterCutoff);
    auto* arp = core->getParams().getParameter(paramArpEnabled);
    auto* volume = core->getParams().getParameter(paramVolume);

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            int n = 0;
            while (running.load())
            {
                midi.clear();
                if (n % 8 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n % 24, (juce::uint8)100), 0);
                if (n % 8 == 4)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                core->processBlock(buffer, midi);
                // Host automation as a VST3 host delivers it: on the audio thread, before a block.
                cutoff->setValueNotifyingHost((float)(n % 100) / 100.0f);
                arp->setValueNotifyingHost((n / 16) % 2 == 0 ? 1.0f : 0.0f);
                volume->setValueNotifyingHost(0.5f);
                ++n;
                blocks.store(n);
                std::this_thread::yield();
            }
        });

    for (int round = 0; round < 20; ++round)
    {
        auto& e = open();
        // Let pending updates from the audio thread, the timers and repaints run against this editor.
        for (int tick = 0; tick < 5; ++tick)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            e.panel->parameterDisplay.timerCallback();
            e.panel->timerCallback();
        }
        const auto image = ImageHarness::paintComponent(e);
        EXPECT_EQ(image.getWidth(), e.getWidth());
        // Close, sometimes with an update of the attachments still queued.
        if (round % 2 == 0)
            e.panel->filtercutoff.mouseEnter(ControlsTest::mouseAt(e.panel->filtercutoff, {5.0f, 5.0f}));
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }

    running.store(false);
    audio.join();
    EXPECT_GT(blocks.load(), 20);
    // The processor still answers normally with no editor.
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    core->processBlock(buffer, midi);
    core->releaseResources();
}

TEST_F(EditorTest, ClosingLeavesNoEditorObjectInTheParameterPath)
{
    open();
    auto* cutoff = core->getParams().getParameter(paramFilterCutoff);
    auto* polymode = core->getParams().getParameter(paramPolymode);
    auto* arpmode = core->getParams().getParameter(paramArpMode);
    editor.reset();
    // Any attachment left registered would be called here into a deleted object.
    for (float v : {0.1f, 0.9f})
    {
        cutoff->setValueNotifyingHost(v);
        polymode->setValueNotifyingHost(v);
        arpmode->setValueNotifyingHost(v);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // A new editor shows the values set while none was open.
    open();
    EXPECT_NEAR(panel().filtercutoff.getValue(), 0.9, 1e-6);
    EXPECT_TRUE(panel().polymode.getToggleState());
    EXPECT_EQ(panel().arpmode.getSelectedItemIndex(), 5);
}
