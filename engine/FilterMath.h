#pragma once

#include <cstdint>
#include <cstring>

// Cheap approximations used per sample by the voice filter's cutoff path. They avoid library
// transcendental calls; their errors (a few thousandths of a semitone for the logarithm)
// are part of the filter's sound, so they are used as they are, not swapped for exact versions.
namespace FilterMath
{
inline float bitsToFloat(uint32_t bits) noexcept
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline uint32_t floatToBits(float f) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline bool isFinite(float f) noexcept
{
    return (floatToBits(f) & 0x7f800000u) != 0x7f800000u;
}

// log2 of a positive float: the exponent from the bit pattern, the mantissa's log from a rational fit.
inline float log2(float x) noexcept
{
    const uint32_t b = floatToBits(x);
    const float m = bitsToFloat((b & 0x007fffffu) | 0x3f000000u);
    return (float)b * 1.1920929e-7f - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

// Sine of t in -pi..pi from a parabola refined by an odd polynomial in it.
inline float sineOfReduced(float t) noexcept
{
    const float p = 1.2732395f * t - 0.40528473f * t * (t < 0.0f ? -t : t);
    const float p2 = p * p;
    const float tail = 0.20363937f * p2 + 0.015124941f * p2 * p2 - 0.00322259f * p2 * p2 * p2;
    return 0.78444487f * p + (p > 0.0f ? tail : (p < 0.0f ? -tail : 0.0f));
}

// tan(w) for w = pi * f / rate with f below half the rate, as the ratio of two fast sines:
// w is shifted by half a turn (so sin and cos both flip sign, which the ratio cancels) and the
// cosine is the sine a quarter turn on.
inline float tan(float w) noexcept
{
    const float turns = (float)(int32_t)(w * 0.15915494f) + (w >= 0.0f ? 0.5f : -0.5f);
    const float r = w - turns * 6.2831855f;
    const float rc = r <= 1.5707964f ? r + 1.5707964f : r - 4.712389f;
    return sineOfReduced(r) / sineOfReduced(rc);
}
} // namespace FilterMath
