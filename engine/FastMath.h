#pragma once

#include <cstdint>
#include <cstring>

// Cheap replacements for exp2 and sin on the per-sample paths of the voices. Both are evaluated in
// single precision with fixed constants, so every voice computes exactly the same numbers on every
// platform; their accuracy (about 1e-4 relative for 2^x, 1e-3 absolute for the sine) is far below
// what the ear resolves in pitch or in a slow wobble.
namespace fastmath
{

inline float floatFromBits(std::int32_t bits) noexcept
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// 2^x by building the float's bit pattern from a rational fit of the fractional part.
inline float fastPow2(float x) noexcept
{
    // Below -126 the result would be denormal; NaN also lands here (the comparison is false),
    // so a broken pitch gives a tiny frequency instead of an undefined conversion.
    float m = (x >= -126.0f) ? x : -126.0f;
    // Above 128 the float overflows anyway; keeping the conversion to int inside its range
    // avoids undefined behaviour and gives the largest finite value instead.
    if (m > 127.99f)
        m = 127.99f;
    const float z = m - static_cast<float>(static_cast<int>(m)) + (x < 0.0f ? 1.0f : 0.0f);
    const float scaled = 8388608.0f * (m + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z);
    return floatFromBits(static_cast<std::int32_t>(scaled));
}

// Sine of x (radians) from a parabola through the half period, refined by a second parabola.
inline float fastSin(float x) noexcept
{
    const float k = static_cast<float>(static_cast<int>(x * 0.15915494f));
    const float s = (x >= 0.0f) ? (k + 0.5f) * 6.2831855f - x : (k - 0.5f) * 6.2831855f - x;
    const float absS = s < 0.0f ? -s : s;
    const float y = 1.2732395f * s - 0.40528473f * s * absS;
    const float absY = y < 0.0f ? -y : y;
    return y * (0.7763302f + 0.2230851f * absY);
}

} // namespace fastmath
