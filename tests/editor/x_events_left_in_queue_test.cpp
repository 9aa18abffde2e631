// The patched X11 window dispatches the events a round trip left in Xlib's queue in a message of
// their own, one at a time (cmake/juce-patches/juce_gui_basics/XEventsLeftInQueue.h). The class
// is compiled here against a stand-in of the X connection, whose queue the test fills and whose
// dispatch it counts, and JUCE's own message loop, which delivers and drops the messages.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>

// Xlib's name of a connection, as XEventsLeftInQueue.h spells it.
typedef struct _XDisplay Display;

namespace xeventsleftinqueue
{
using juce::CallbackMessage;
using juce::MessageManager;

constexpr int QueuedAlready = 0;

// The connection: how many events Xlib holds, and what JUCE's callback for its socket does.
struct Connection
{
    int eventsQueued = 0;
    int dispatches = 0;
    std::function<void()> onDispatch;
};

Connection connection;

struct X11Symbols
{
    static X11Symbols* getInstance()
    {
        static X11Symbols symbols;
        return &symbols;
    }

    int xEventsQueued(::Display*, int) { return connection.eventsQueued; }
    int xConnectionNumber(::Display*) { return 3; }
};

struct XWindowSystem
{
    static XWindowSystem* getInstanceWithoutCreating()
    {
        static XWindowSystem windowSystem;
        return &windowSystem;
    }

    ::Display* getDisplay() { return reinterpret_cast<::Display*>(this); }
};

namespace XWindowSystemUtilities
{
struct ScopedXLock
{
    ScopedXLock() {}
};
} // namespace XWindowSystemUtilities

struct LinuxEventLoopInternal
{
    static void invokeEventLoopCallbackForFd(int)
    {
        ++connection.dispatches;
        if (connection.onDispatch)
            connection.onDispatch();
    }
};

#include "../../cmake/juce-patches/juce_gui_basics/XEventsLeftInQueue.h"

// Runs JUCE's message loop until a pass delivers nothing more: each pass posts a marker behind
// everything posted so far and waits for it.
void deliverEverything()
{
    for (int before = -1; before != connection.dispatches;)
    {
        before = connection.dispatches;
        bool delivered = false;
        MessageManager::callAsync([&delivered] { delivered = true; });
        while (!delivered)
            MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
}

struct XEventsLeftInQueueTest : ::testing::Test
{
    void SetUp() override { connection = {}; }
    void TearDown() override
    {
        connection.onDispatch = nullptr;
        connection.eventsQueued = 0;
        deliverEverything();
    }
};
} // namespace xeventsleftinqueue

using xeventsleftinqueue::connection;
using xeventsleftinqueue::deliverEverything;
using xeventsleftinqueue::XEventsLeftInQueue;
using XEventsLeftInQueueTest = xeventsleftinqueue::XEventsLeftInQueueTest;

TEST_F(XEventsLeftInQueueTest, OneDispatchWaitsAtATimeAndOnlyForQueuedEvents)
{
    XEventsLeftInQueue::dispatchSoon();
    deliverEverything();
    EXPECT_EQ(connection.dispatches, 0) << "nothing was queued";

    connection.eventsQueued = 2;
    for (int roundTrip = 0; roundTrip < 3; ++roundTrip)
        XEventsLeftInQueue::dispatchSoon();
    deliverEverything();
    EXPECT_EQ(connection.dispatches, 1);

    // Delivered: the next round trip that leaves events posts again.
    XEventsLeftInQueue::dispatchSoon();
    deliverEverything();
    EXPECT_EQ(connection.dispatches, 2);
}

// A handler's round trip during the dispatch leaves events again and posts the next dispatch.
// Until that is delivered, no other is posted: not by the vertical blank timer, whose turn comes
// between the two.
TEST_F(XEventsLeftInQueueTest, ADispatchPostedDuringTheLastIsTheOnlyOneWaiting)
{
    connection.eventsQueued = 1;
    connection.onDispatch = []
    {
        if (connection.dispatches != 1)
            return;
        juce::MessageManager::callAsync([] { XEventsLeftInQueue::dispatchSoon(); });
        XEventsLeftInQueue::dispatchSoon();
    };

    XEventsLeftInQueue::dispatchSoon();
    deliverEverything();
    EXPECT_EQ(connection.dispatches, 2);
}

// A modal loop in a handler delivers the dispatch its own round trips posted; what is left
// after it is posted again.
TEST_F(XEventsLeftInQueueTest, ADispatchDeliveredInsideTheLastLeavesTheNextFree)
{
    connection.eventsQueued = 1;
    connection.onDispatch = []
    {
        if (connection.dispatches != 1)
            return;
        XEventsLeftInQueue::dispatchSoon();
        deliverEverything();
    };

    XEventsLeftInQueue::dispatchSoon();
    deliverEverything();
    ASSERT_EQ(connection.dispatches, 2);

    XEventsLeftInQueue::dispatchSoon();
    deliverEverything();
    EXPECT_EQ(connection.dispatches, 3);
}
