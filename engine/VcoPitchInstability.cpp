#include "engine/VcoPitchInstability.h"

#include "engine/FastMath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float twoPi = 6.2831855f;

// out[i] = scale * fastSin(twoPi * phases[i]) + offset[i] (offset may be null), for a whole block.
// The vector form repeats fastSin's operations in the same order, so every lane rounds as the
// scalar function does.
void scaledSines(const float* phases, float scale, const float* offset, float* out) noexcept
{
    constexpr int n = VcoPitchInstability::blockLength;
#if defined(__SSE2__)
    static_assert(n % 4 == 0, "whole vectors");
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 zero = _mm_setzero_ps();
    // fastSin's "v < 0 ? -v : v" differs from clearing the sign bit only for a negative zero:
    // s is a difference of unequal numbers or +0, and the sign of |y| is lost in 0.776 + 0.223 |y|.
    const auto absOf = [&](__m128 v) { return _mm_andnot_ps(signBit, v); };
    for (int i = 0; i < n; i += 4)
    {
        const __m128 x = _mm_mul_ps(_mm_set1_ps(twoPi), _mm_load_ps(phases + i));
        const __m128 k = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.15915494f))));
        const __m128 nonNegative = _mm_cmpge_ps(x, zero);
        const __m128 half = _mm_or_ps(_mm_and_ps(nonNegative, _mm_set1_ps(0.5f)),
                                      _mm_andnot_ps(nonNegative, _mm_set1_ps(-0.5f)));
        const __m128 s = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(k, half), _mm_set1_ps(6.2831855f)), x);
        const __m128 y = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(1.2732395f), s),
                                    _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.40528473f), s), absOf(s)));
        const __m128 sine =
            _mm_mul_ps(y, _mm_add_ps(_mm_set1_ps(0.7763302f), _mm_mul_ps(_mm_set1_ps(0.2230851f), absOf(y))));
        __m128 r = _mm_mul_ps(_mm_set1_ps(scale), sine);
        if (offset != nullptr)
            r = _mm_add_ps(_mm_load_ps(offset + i), r);
        _mm_store_ps(out + i, r);
    }
#else
    for (int i = 0; i < n; ++i)
    {
        const float r = scale * fastmath::fastSin(twoPi * phases[i]);
        out[i] = offset != nullptr ? offset[i] + r : r;
    }
#endif
}

// phase += step[i] (or the constant step), the unwrapped phase to unwrapped[i], the wrapped one to
// wrapped[i].
void advance(float& phase, const float* steps, float constantStep, float* unwrapped, float* wrapped) noexcept
{
    for (int i = 0; i < VcoPitchInstability::blockLength; ++i)
    {
        phase += steps != nullptr ? steps[i] : constantStep;
        unwrapped[i] = phase;
        while (phase > 1.0f)
            phase -= 1.0f;
        wrapped[i] = phase;
    }
}
} // namespace

void VcoPitchInstability::setSampleRate(float newSampleRate)
{
    if (position < computed)
    {
        phase1 = phases1[position];
        phase2 = phases2[position];
        phase3 = phases3[position];
    }
    computed = 0;
    position = 0;
    // 261.6159 Hz is middle C; the three sines run at fixed fractions of it at any rate.
    rate = 261.6159f / newSampleRate;
}

void VcoPitchInstability::computeBlock() noexcept
{
    constexpr int n = blockLength;
    alignas(16) float unwrapped[n];
    alignas(16) float w1[n];
    alignas(16) float w2[n];
    alignas(16) float steps[n];

    advance(phase1, nullptr, 0.3f * rate, unwrapped, phases1);
    scaledSines(unwrapped, 0.0005f, nullptr, w1);

    const float step2 = 1.46f * rate;
    for (int i = 0; i < n; ++i)
        steps[i] = 0.1f * w1[i] + step2;
    advance(phase2, steps, 0.0f, unwrapped, phases2);
    scaledSines(unwrapped, 0.002f, w1, w2);

    const float step3 = 0.7f * rate;
    for (int i = 0; i < n; ++i)
        steps[i] = 0.1f * w2[i] + step3;
    advance(phase3, steps, 0.0f, unwrapped, phases3);
    scaledSines(unwrapped, 0.0004f, w2, values);

    position = 0;
    computed = n;
}
