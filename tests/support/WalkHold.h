#pragma once

// Watches every walk of a preset folder while it exists: counts the folders opened, and can hold a
// walk just before it opens its n-th folder until the test releases it or the walk's owner asks it
// to stop. A walk on the test's own thread (the message thread) is never held, since the test could
// not go on; its folders are counted apart.

#include <gtest/gtest.h>

#include "presets/PresetFolderLister.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class WalkHold : public PresetFolderLister::WalkObserver
{
public:
    // 0 holds nothing.
    explicit WalkHold(int holdBeforeFolder = 0) : holdAt(holdBeforeFolder)
    {
        PresetFolderLister::setWalkObserver(this);
    }
    ~WalkHold() override
    {
        release();
        PresetFolderLister::setWalkObserver(nullptr);
    }

    void folderOpening(const juce::File&) override
    {
        std::unique_lock<std::mutex> guard(lock);
        ++opened;
        if (std::this_thread::get_id() == testThread)
            ++openedOnTestThread;
        else if (opened == holdAt)
        {
            held = true;
            changed.notify_all();
            changed.wait(guard, [this] { return released || stopAsked; });
        }
    }

    // Counts only while a walk is held: a stop asked of a walk that had ended already changes nothing.
    void stopRequested() override
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!held)
            return;
        stopAsked = true;
        changed.notify_all();
    }

    // Whether a walk is held now.
    bool isHeld()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return held;
    }

    // Waits until a walk is held; the bound only keeps a broken build from hanging.
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [this] { return held; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }

    int foldersOpened()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return opened;
    }
    int foldersOpenedOnTestThread()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return openedOnTestThread;
    }
    bool wasAskedToStop()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return stopAsked;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    const int holdAt;
    const std::thread::id testThread = std::this_thread::get_id();
    int opened = 0;
    int openedOnTestThread = 0;
    bool held = false;
    bool released = false;
    bool stopAsked = false;
};
