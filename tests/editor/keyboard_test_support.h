#pragma once

// Shared set-up of the keyboard, wheel and MPE panel tests: the processor as a host makes it,
// blocks rendered with the MIDI they return, and synthetic mouse events.

#include "editor/ZarnKeyboardComponent.h"
#include "processor/Params.h"
#include "processor/ZarnCore.h"
#include "processor/ZarnMpeProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace KeyboardTest
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

inline std::unique_ptr<ZarnCore> makeCore()
{
    std::unique_ptr<ZarnCore> core(dynamic_cast<ZarnCore*>(createPluginFilter()));
    core->setRateAndBufferSizeDetails(sampleRate, blockSize);
    core->prepareToPlay(sampleRate, blockSize);
    return core;
}

// One block as the host renders it; returns the MIDI the processor hands back (the notes its
// voices played, while MIDI output is on).
inline std::vector<juce::MidiMessage> renderBlock(ZarnCore& core, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> audio(2, blockSize);
    audio.clear();
    core.processBlock(audio, midi);
    std::vector<juce::MidiMessage> out;
    for (const auto m : midi)
        out.push_back(m.getMessage());
    return out;
}

inline bool containsNoteOn(const std::vector<juce::MidiMessage>& messages, int note)
{
    for (const auto& m : messages)
        if (m.isNoteOn() && m.getNoteNumber() == note)
            return true;
    return false;
}

inline bool containsNoteOff(const std::vector<juce::MidiMessage>& messages, int note)
{
    for (const auto& m : messages)
        if (m.isNoteOff() && m.getNoteNumber() == note)
            return true;
    return false;
}

// A mouse event on `component` at `position` for a press that started at `downPosition`.
inline juce::MouseEvent
mouseAt(juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
        juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downPosition, now, 1, position != downPosition);
}

inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position)
{
    return mouseAt(component, position, position);
}

// A click as the framework delivers it: press and release at one point.
inline void click(juce::Component& component, juce::Point<float> position = {5.0f, 5.0f})
{
    component.mouseDown(mouseAt(component, position));
    component.mouseUp(mouseAt(component, position));
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline juce::String describe(juce::Colour c)
{
    return "0x" + c.toDisplayString(true);
}

// A window on the desktop with no window system behind it: the framework finds keys under the
// mouse only in components that are on the desktop, and a peer of our own makes that independent
// of whether an X server happens to run (a bare one would end the process on its first window).
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer(juce::Component& owner, int styleFlags) : juce::ComponentPeer(owner, styleFlags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> localPos, bool) const override
    {
        return bounds.withZeroOrigin().contains(localPos);
    }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

class HeadlessWindow : public juce::Component
{
public:
    juce::ComponentPeer* createNewPeer(int styleFlags, void*) override
    {
        return new HeadlessPeer(*this, styleFlags);
    }
};

// The keyboard strip as the panel builds and places it: on the processor's keyboard state, MPE
// processor, keyboard bridge and no-host tree, at 932 x 158 with the modulation wheel shown.
class StripFixture : public ::testing::Test
{
protected:
    std::unique_ptr<ZarnKeyboardComponent> makeStrip(bool modulationWheelShown = true,
                                                     ZarnDisplayParemterChangedCallback* display = nullptr)
    {
        auto strip = std::make_unique<ZarnKeyboardComponent>(
            core->getKeyboardState(), core->getMpeProcessor(), core->getKeyboardBridge(),
            *core->getParams().noHostTree, display);
        strip->modulationWheel.setVisible(modulationWheelShown);
        strip->setBounds(238, 554, 932, 158);
        strip->setVisible(true);
        return strip;
    }

    // Keys are found under a point only in a component that is on the desktop.
    void putOnDesktop(juce::Component& strip)
    {
        window.setBounds(0, 0, 1192, 722);
        window.addChildComponent(strip);
        window.setVisible(true);
        window.addToDesktop(0);
    }

    // Switches MPE as the panel's switch does and lets the audio thread carry it out.
    void switchMpe(bool on)
    {
        auto& mpe = core->getMpeProcessor();
        if (on)
            mpe.setZone(mpe.mpeSettings.getMasterPitchbendRange());
        else
            mpe.setLegacyMode();
        renderBlock(*core);
    }

    std::unique_ptr<ZarnCore> core = makeCore();
    HeadlessWindow window;
};

// A point on the lower part of a white key of the strip's keyboard at the design size (key width
// 37.28 from C2), in the keyboard's coordinates: `whiteKeysAboveC2` keys to the right of C2.
inline juce::Point<float> whiteKeyPoint(int whiteKeysAboveC2)
{
    return {(float)whiteKeysAboveC2 * 37.28f + 18.0f, 130.0f};
}
// Middle C is the fifteenth white key from C2.
constexpr int middleCWhiteKeys = 14;
} // namespace KeyboardTest
