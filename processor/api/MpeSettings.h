#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

// The user's MPE settings. The MPE settings panel and the state reader write them on the message (or
// host) thread while the audio thread reads them, so every field is an atomic; assigning the block
// copies it field by field. Audio-thread code reads through the clamped getters, because the values
// may come straight from a preset file.
struct MpeSettings
{
    // Steps of the "controlbenderdco" knob: the master pitch-bend range is value x steps, rounded.
    std::atomic<float> pitchbendRangeSteps{12.0f};
    // Master pitch-bend range of the MPE zone in semitones (0 to 96).
    std::atomic<int> masterPitchbendRange{1};
    // Expression mixes read by the voices: crossfade1 for the filter, crossfade2 for the gain
    // (0 = pressure only, 1 = timbre only).
    std::atomic<float> crossfade1{1.0f};
    std::atomic<float> crossfade2{0.0f};
    // Rise and fall of pressure and timbre, in units of two seconds (0.1 = 200 ms).
    std::atomic<float> rise{0.1f};
    std::atomic<float> fall{0.1f};
    // Timbre as -1..1 (true) or 0..1 (false).
    std::atomic<bool> bipolarTimbre{true};
    // Pressure curve: 0 squares the pressure, 0.5 keeps it linear, 1 gives 2p - p^2.
    std::atomic<float> pressureScale{1.0f};

    static constexpr int maxMasterPitchbendRange = 96;
    // Longest rise or fall accepted, in the same units (20 seconds).
    static constexpr float maxRiseFall = 10.0f;

    MpeSettings() = default;
    MpeSettings(const MpeSettings& other) noexcept { *this = other; }

    MpeSettings& operator=(const MpeSettings& other) noexcept
    {
        if (this != &other)
        {
            pitchbendRangeSteps = other.pitchbendRangeSteps.load();
            masterPitchbendRange = other.masterPitchbendRange.load();
            crossfade1 = other.crossfade1.load();
            crossfade2 = other.crossfade2.load();
            rise = other.rise.load();
            fall = other.fall.load();
            bipolarTimbre = other.bipolarTimbre.load();
            pressureScale = other.pressureScale.load();
        }
        return *this;
    }

    // Finite and clamped readers, safe on the audio thread.
    float getCrossfade1() const noexcept
    {
        return clampFinite(crossfade1.load(std::memory_order_relaxed), 0.0f, 1.0f, 1.0f);
    }
    float getCrossfade2() const noexcept
    {
        return clampFinite(crossfade2.load(std::memory_order_relaxed), 0.0f, 1.0f, 0.0f);
    }
    float getRise() const noexcept
    {
        return clampFinite(rise.load(std::memory_order_relaxed), 0.0f, maxRiseFall, 0.1f);
    }
    float getFall() const noexcept
    {
        return clampFinite(fall.load(std::memory_order_relaxed), 0.0f, maxRiseFall, 0.1f);
    }
    float getPressureScale() const noexcept
    {
        return clampFinite(pressureScale.load(std::memory_order_relaxed), 0.0f, 1.0f, 1.0f);
    }
    float getPitchbendRangeSteps() const noexcept
    {
        return clampFinite(pitchbendRangeSteps.load(std::memory_order_relaxed), 0.0f,
                           (float)maxMasterPitchbendRange, 12.0f);
    }
    int getMasterPitchbendRange() const noexcept
    {
        return std::clamp(masterPitchbendRange.load(std::memory_order_relaxed), 0, maxMasterPitchbendRange);
    }
    bool isBipolarTimbre() const noexcept { return bipolarTimbre.load(std::memory_order_relaxed); }

    // Non-finite values fall back to the default, the rest is limited to [low, high].
    static float clampFinite(float value, float low, float high, float fallback) noexcept
    {
        return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
    }
};
