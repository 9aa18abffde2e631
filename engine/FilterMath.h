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

#if defined(__SSE2__)
#include <emmintrin.h>

// Four-lane versions for filtering several voices side by side. Each performs the same single-
// precision operations in the same order as its scalar counterpart (fastmath::fastPow2 for the
// power), so every lane's result is bit for bit the scalar one.
namespace FilterMath
{
inline __m128 select(__m128 mask, __m128 ifSet, __m128 ifClear) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}

inline __m128 truncate(__m128 x) noexcept
{
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
}

inline __m128 exp2(__m128 x) noexcept
{
    const __m128 low = _mm_set1_ps(-126.0f), high = _mm_set1_ps(127.99f);
    __m128 m = select(_mm_cmpge_ps(x, low), x, low);
    m = select(_mm_cmpgt_ps(m, high), high, m);
    const __m128 negative = _mm_and_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 z = _mm_add_ps(_mm_sub_ps(m, truncate(m)), negative);
    const __m128 fit =
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(m, _mm_set1_ps(121.274055f)),
                              _mm_div_ps(_mm_set1_ps(27.728024f), _mm_sub_ps(_mm_set1_ps(4.8425255f), z))),
                   _mm_mul_ps(_mm_set1_ps(1.4901291f), z));
    return _mm_castsi128_ps(_mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(8388608.0f), fit)));
}

// For positive x only (the bit pattern is read as a signed integer).
inline __m128 log2(__m128 x) noexcept
{
    const __m128i b = _mm_castps_si128(x);
    const __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(b, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f000000)));
    const __m128 e =
        _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(b), _mm_set1_ps(1.1920929e-7f)), _mm_set1_ps(124.22552f));
    return _mm_sub_ps(_mm_sub_ps(e, _mm_mul_ps(_mm_set1_ps(1.4980303f), m)),
                      _mm_div_ps(_mm_set1_ps(1.72588f), _mm_add_ps(_mm_set1_ps(0.35208872f), m)));
}

inline __m128 sineOfReduced(__m128 t) noexcept
{
    const __m128 absT = _mm_andnot_ps(_mm_set1_ps(-0.0f), t);
    const __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(1.2732395f), t),
                                _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.40528473f), t), absT));
    const __m128 p2 = _mm_mul_ps(p, p);
    const __m128 tail = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.20363937f), p2),
                                              _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.015124941f), p2), p2)),
                                   _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.00322259f), p2), p2), p2));
    const __m128 zero = _mm_setzero_ps();
    const __m128 signedTail =
        select(_mm_cmpgt_ps(p, zero), tail,
               select(_mm_cmplt_ps(p, zero), _mm_xor_ps(tail, _mm_set1_ps(-0.0f)), zero));
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.78444487f), p), signedTail);
}

inline __m128 tan(__m128 w) noexcept
{
    const __m128 half = select(_mm_cmpge_ps(w, _mm_setzero_ps()), _mm_set1_ps(0.5f), _mm_set1_ps(-0.5f));
    const __m128 turns = _mm_add_ps(truncate(_mm_mul_ps(w, _mm_set1_ps(0.15915494f))), half);
    const __m128 r = _mm_sub_ps(w, _mm_mul_ps(turns, _mm_set1_ps(6.2831855f)));
    const __m128 rc = select(_mm_cmple_ps(r, _mm_set1_ps(1.5707964f)), _mm_add_ps(r, _mm_set1_ps(1.5707964f)),
                             _mm_sub_ps(r, _mm_set1_ps(4.712389f)));
    return _mm_div_ps(sineOfReduced(r), sineOfReduced(rc));
}
} // namespace FilterMath
#endif
