/*
 * Tests how ZarnMidiProcessorBase passes parameter changes on to a parameter's listeners. A change
 * with the last argument true waits in a fixed-size queue until timerCallback drains it in order.
 * A change with false is applied before the call returns. Unknown ids are dropped, and pending
 * changes die with the object. Registry supplies plain AudioParameterFloat objects through
 * ITreeStateWrapper, and Recorder logs what each parameter's listeners receive. Most tests stop
 * the base's timer and call timerCallback themselves, so they decide exactly when the queue is
 * drained.
 */
#include <gtest/gtest.h>

#include "processor/ZarnMidiProcessorBase.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A registry of a few plain 0..1 parameters.
class Registry : public ITreeStateWrapper
{
public:
    // Each id gets a 0..1 float parameter with default 0 and version hint 1, so every test starts
    // with all values at 0.
    explicit Registry(std::initializer_list<const char*> ids)
    {
        for (auto* id : ids)
            parameters.push_back(
                std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, 1}, id, 0.0f, 1.0f, 0.0f));
    }

    // Linear search on paramID; an id that is not held returns nullptr, which is what the base
    // receives for "nosuchparameter".
    juce::RangedAudioParameter* getParameter(const juce::String& id) override
    {
        for (auto& parameter : parameters)
            if (parameter->paramID == id)
                return parameter.get();
        return nullptr;
    }

    // Dereferences the lookup directly, so it may only be called with ids the registry holds.
    float value(const char* id) { return getParameter(id)->getValue(); }

    // unique_ptr keeps each parameter at a fixed address, so pointers handed out by getParameter
    // and the listeners attached to them stay valid.
    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
};

// Records every value a parameter's listeners receive.
struct Recorder : juce::AudioProcessorParameter::Listener
{
    // Attaches at construction and detaches in the destructor, so the parameter must outlive the
    // Recorder.
    explicit Recorder(juce::RangedAudioParameter& p) : parameter(p) { parameter.addListener(this); }
    ~Recorder() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float v) override { values.push_back(v); }
    // Counts both gesture begins and gesture ends.
    void parameterGestureChanged(int, bool) override { ++gestures; }

    juce::RangedAudioParameter& parameter;
    std::vector<float> values;
    int gestures = 0;
};

// The declaration order matters: registry is built before base and the Recorders that look
// parameters up in it, and it is destroyed after them.
class NotificationTest : public ::testing::Test
{
protected:
    Registry registry{"pitchwheel", "modulationwheel", "filtercutoff"};
    ZarnMidiProcessorBase base{registry};
    Recorder pitch{*registry.getParameter("pitchwheel")};
    Recorder modulation{*registry.getParameter("modulationwheel")};
};
} // namespace

TEST_F(NotificationTest, QueuedChangesWaitForTheTimerAndKeepTheirOrder)
{
    // Without this the base's own timer could drain the queue between the calls below and make the
    // "nothing yet" checks racy.
    base.stopTimer(); // the test drives the timer itself
    base.notifyHostAboutParameterChange("pitchwheel", 0.2f, true);
    base.notifyHostAboutParameterChange("modulationwheel", 0.7f, true);
    base.notifyHostAboutParameterChange("pitchwheel", 0.4f, true);
    base.notifyHostAboutParameterChange("pitchwheel", 0.6f, true);

    EXPECT_TRUE(pitch.values.empty());
    EXPECT_FLOAT_EQ(registry.value("pitchwheel"), 0.0f);
    EXPECT_EQ(base.getNumPendingChanges(), 4);

    // A single drain delivers all four changes in queue order, and the parameter ends at the last
    // one.
    base.timerCallback();

    EXPECT_EQ(pitch.values, (std::vector<float>{0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(modulation.values, (std::vector<float>{0.7f}));
    EXPECT_FLOAT_EQ(registry.value("pitchwheel"), 0.6f);
    EXPECT_EQ(pitch.gestures, 0) << "MIDI-driven changes carry no change gesture";
    EXPECT_EQ(base.getNumPendingChanges(), 0);

    base.timerCallback();
    EXPECT_EQ(pitch.values.size(), 3u) << "a drained queue applies nothing twice";
}

TEST_F(NotificationTest, OfflineChangeReachesTheListenersBeforeTheCallReturns)
{
    base.stopTimer();
    // false takes the direct path, so the listener and the stored value see 0.25 with nothing
    // queued.
    base.notifyHostAboutParameterChange("modulationwheel", 0.25f, false);

    EXPECT_EQ(modulation.values, (std::vector<float>{0.25f}));
    EXPECT_FLOAT_EQ(registry.value("modulationwheel"), 0.25f);
    EXPECT_EQ(base.getNumPendingChanges(), 0);
}

TEST_F(NotificationTest, ChangeOfAnUnknownParameterIsDropped)
{
    base.stopTimer();
    base.notifyHostAboutParameterChange("nosuchparameter", 0.5f, true);
    base.notifyHostAboutParameterChange("nosuchparameter", 0.5f, false);
    EXPECT_EQ(base.getNumPendingChanges(), 0);
    base.timerCallback();
    EXPECT_TRUE(pitch.values.empty());
}

TEST_F(NotificationTest, PendingChangesAreDroppedWithTheObject)
{
    {
        // The timer of this object is never driven here, so its queued change is never applied
        // before it is destroyed.
        ZarnMidiProcessorBase shortLived(registry);
        shortLived.notifyHostAboutParameterChange("pitchwheel", 0.9f, true);
    }
    EXPECT_TRUE(pitch.values.empty());
    EXPECT_FLOAT_EQ(registry.value("pitchwheel"), 0.0f);
}

// While the message thread is blocked the ring fills up; further changes are coalesced per
// parameter and still arrive after the queued ones, so every parameter ends at its newest value.
TEST_F(NotificationTest, FullQueueCoalescesFurtherChangesAndKeepsTheNewestValue)
{
    base.stopTimer();
    const int capacity = ZarnMidiProcessorBase::queueCapacity;
    // Strictly increasing values, for example i = 3 gives 0.00003, so the order checks can compare
    // neighbours.
    const auto valueOf = [](int i) { return (float)i / 100000.0f; };
    for (int i = 0; i < capacity; ++i)
        base.notifyHostAboutParameterChange("pitchwheel", valueOf(i), true);
    EXPECT_EQ(base.getNumPendingChanges(), capacity);

    for (int i = capacity; i < capacity + 10; ++i)
        base.notifyHostAboutParameterChange("pitchwheel", valueOf(i), true);
    base.notifyHostAboutParameterChange("modulationwheel", 0.5f, true);
    EXPECT_EQ(base.getNumPendingChanges(), capacity) << "the ring never grows";

    // The ten overflowing pitch changes collapse into one entry carrying the newest,
    // valueOf(capacity + 9), which is why capacity + 1 values arrive.
    base.timerCallback();

    ASSERT_EQ((int)pitch.values.size(), capacity + 1);
    for (size_t i = 1; i < pitch.values.size(); ++i)
        ASSERT_LT(pitch.values[i - 1], pitch.values[i]) << "order broken at " << i;
    EXPECT_FLOAT_EQ(pitch.values.back(), valueOf(capacity + 9));
    EXPECT_EQ(modulation.values, (std::vector<float>{0.5f}));

    // A change made while an older value still waited in the overflow must not be overtaken by it.
    for (int i = 0; i < capacity; ++i)
        base.notifyHostAboutParameterChange("modulationwheel", 0.1f, true);
    // The ring is full of modulation changes, so 0.3 can only wait in the overflow.
    base.notifyHostAboutParameterChange("pitchwheel", 0.3f, true); // overflow
    base.timerCallback();
    base.notifyHostAboutParameterChange("pitchwheel", 0.8f, true);
    // Whatever the first drain left waiting, the older 0.3 must not land after 0.8.
    base.timerCallback();
    EXPECT_FLOAT_EQ(registry.value("pitchwheel"), 0.8f);
}

// The audio thread queues many changes while the message thread drains them; run this under
// ThreadSanitizer to check the hand-over (-DQUENDEL_SANITIZE=thread).
TEST_F(NotificationTest, ProducerThreadAndTimerThreadHandOverEveryChangeInOrder)
{
    base.stopTimer();
    constexpr int changes = 200000;
    std::atomic<bool> producing{true};

    std::thread consumer(
        [&]
        {
            // Values in the overflow are not counted by getNumPendingChanges (the count stays at
            // capacity), so the loop can end with one of them still waiting.
            while (producing.load() || base.getNumPendingChanges() > 0)
            {
                base.timerCallback();
                std::this_thread::yield();
            }
            // The extra drain picks up such a last coalesced value.
            base.timerCallback();
        });

    std::thread producer(
        [&]
        {
            for (int i = 1; i <= changes; ++i)
            {
                // Pitch values run i / changes up to exactly 1.0; modulation gets every second i,
                // so its last value is also 1.0.
                base.notifyHostAboutParameterChange("pitchwheel", (float)i / changes, true);
                if (i % 2 == 0)
                    base.notifyHostAboutParameterChange("modulationwheel", (float)i / changes, true);
            }
            producing = false;
        });

    producer.join();
    consumer.join();

    ASSERT_FALSE(pitch.values.empty());
    // Coalescing may skip values, but each value delivered must be newer than the one before.
    for (size_t i = 1; i < pitch.values.size(); ++i)
        ASSERT_LT(pitch.values[i - 1], pitch.values[i]) << "order broken at " << i;
    for (size_t i = 1; i < modulation.values.size(); ++i)
        ASSERT_LT(modulation.values[i - 1], modulation.values[i]) << "order broken at " << i;
    EXPECT_FLOAT_EQ(registry.value("pitchwheel"), 1.0f);
    EXPECT_FLOAT_EQ(registry.value("modulationwheel"), 1.0f);
}
