#pragma once

// The voice filter's cutoff path and ladder with one voice per vector lane, for four or eight
// lanes. Every operation is the single-voice one (VoiceFilter::updateCutoff, FilterMath,
// fastmath::fastPow2), in the same order and precision, so each lane gives exactly the
// single-voice result; the ladder step has the single-voice step's operations (ladderStepPoles in
// VoiceFilter.cpp, the poles side by side) in their order.
//
// Written with the compiler's vector types, so one text serves every instruction set: built for
// SSE2 an eight-lane vector becomes two four-lane halves stepped in one loop (their chains of
// dependent divisions overlap), built for AVX one register. Everything here has internal linkage:
// the AVX translation unit includes it too, and its AVX code must never stand in for these
// functions elsewhere.

#include "engine/FilterLanes.h"

#include <cstdint>
#include <cstring>

// The vectors never cross a call boundary (everything is inlined), so the warning that passing
// them by value depends on the instruction set does not apply; it is reported where the kernels
// are inlined, so it stays off for the rest of the including file.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
namespace lanekernels
{
template <int lanes> struct Vectors;

template <> struct Vectors<4>
{
    typedef float F __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));
};

template <> struct Vectors<8>
{
    typedef float F __attribute__((vector_size(32)));
    typedef std::int32_t I __attribute__((vector_size(32)));
    typedef double D __attribute__((vector_size(64)));
};

template <typename V, typename T> inline __attribute__((always_inline)) V load(const T* values) noexcept
{
    V v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

template <typename V, typename T>
inline __attribute__((always_inline)) void store(T* values, const V& v) noexcept
{
    std::memcpy(values, &v, sizeof v);
}

template <typename V, typename T> inline __attribute__((always_inline)) V splat(T value) noexcept
{
    V v;
    for (unsigned i = 0; i < sizeof v / sizeof value; ++i)
        v[i] = value;
    return v;
}

template <typename To, typename From> inline __attribute__((always_inline)) To bits(const From& v) noexcept
{
    static_assert(sizeof(To) == sizeof(From), "a reinterpretation keeps the size");
    To t;
    std::memcpy(&t, &v, sizeof t);
    return t;
}

// mask ? a : b per lane (mask lanes all bits set or clear), with the bitwise operations the
// four-lane code always used.
template <typename F, typename I>
inline __attribute__((always_inline)) F select(const I& mask, const F& a, const F& b) noexcept
{
    return bits<F>((mask & bits<I>(a)) | (~mask & bits<I>(b)));
}

template <int N>
inline __attribute__((always_inline)) typename Vectors<N>::F
truncate(const typename Vectors<N>::F& x) noexcept
{
    using F = typename Vectors<N>::F;
    using I = typename Vectors<N>::I;
    return __builtin_convertvector(__builtin_convertvector(x, I), F);
}

// fastmath::fastPow2.
template <int N>
inline __attribute__((always_inline)) typename Vectors<N>::F exp2(const typename Vectors<N>::F& x) noexcept
{
    using F = typename Vectors<N>::F;
    using I = typename Vectors<N>::I;
    const F low = splat<F>(-126.0f), high = splat<F>(127.99f);
    F m = select<F>(x >= low, x, low);
    m = select<F>(m > high, high, m);
    const F negative = bits<F>((x < splat<F>(0.0f)) & bits<I>(splat<F>(1.0f)));
    const F z = (m - truncate<N>(m)) + negative;
    const F fit = m + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z;
    return bits<F>(__builtin_convertvector(8388608.0f * fit, I));
}

// FilterMath::log2, for positive x only (the bit pattern is read as a signed integer).
template <int N>
inline __attribute__((always_inline)) typename Vectors<N>::F log2(const typename Vectors<N>::F& x) noexcept
{
    using F = typename Vectors<N>::F;
    using I = typename Vectors<N>::I;
    const I b = bits<I>(x);
    const F m = bits<F>((b & 0x007fffff) | 0x3f000000);
    const F e = __builtin_convertvector(b, F) * 1.1920929e-7f - 124.22552f;
    return e - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

// FilterMath::sineOfReduced.
template <int N>
inline __attribute__((always_inline)) typename Vectors<N>::F
sineOfReduced(const typename Vectors<N>::F& t) noexcept
{
    using F = typename Vectors<N>::F;
    using I = typename Vectors<N>::I;
    const F absT = bits<F>(bits<I>(t) & 0x7fffffff);
    const F p = 1.2732395f * t - 0.40528473f * t * absT;
    const F p2 = p * p;
    const F tail = 0.20363937f * p2 + 0.015124941f * p2 * p2 - 0.00322259f * p2 * p2 * p2;
    const F zero = splat<F>(0.0f);
    const F negativeTail = bits<F>(bits<I>(tail) ^ splat<I>(std::int32_t(0x80000000u)));
    const F signedTail = select<F>(p > zero, tail, select<F>(p < zero, negativeTail, zero));
    return 0.78444487f * p + signedTail;
}

// FilterMath::tan.
template <int N>
inline __attribute__((always_inline)) typename Vectors<N>::F tan(const typename Vectors<N>::F& w) noexcept
{
    using F = typename Vectors<N>::F;
    const F half = select<F>(w >= splat<F>(0.0f), splat<F>(0.5f), splat<F>(-0.5f));
    const F turns = truncate<N>(w * 0.15915494f) + half;
    const F r = w - turns * 6.2831855f;
    const F rc = select<F>(r <= splat<F>(1.5707964f), r + 1.5707964f, r - 4.712389f);
    return sineOfReduced<N>(r) / sineOfReduced<N>(rc);
}

// The first N lanes of VoiceFilter::updateCutoff up to the resonance shaping, which the caller
// finishes per lane from q and shapingRamp. Fills q, shapingRamp, cutoffHz and g.
template <int N> inline __attribute__((always_inline)) void updateCutoffs(FilterLanes::Block& b) noexcept
{
    using F = typename Vectors<N>::F;
    using D = typename Vectors<N>::D;
    const F y = __builtin_convertvector(__builtin_convertvector(load<F>(b.cutoff), D) + 0.15, F);
    const F x = exp2<N>(12.425205f * y) * 0.00014204545f * load<F>(b.rate.scale);
    const F l = log2<N>(x);
    F n =
        48.0f * load<F>(b.fm) + 48.0f + (load<F>(b.keyPitch) - 36.0f) * load<F>(b.keyAmount) + 12.000029f * l;
    n = __builtin_convertvector(__builtin_convertvector(n, D) * 0.0833333333333333, F) * 0.9999976f;
    const F hz = 440.0f * exp2<N>(n);

    const D q = __builtin_convertvector(hz, D) * load<D>(b.rate.inverseMaxCutoff);
    store(b.q, q);
    store(b.shapingRamp, 0.6f * __builtin_convertvector(q, F) - 0.21f);

    // The four-lane code's max-then-min: hz is positive and finite here, so it equals std::clamp.
    const F zero = splat<F>(0.0f), maxCutoff = load<F>(b.rate.maxCutoff);
    F clamped = select<F>(hz > zero, hz, zero);
    clamped = select<F>(clamped < maxCutoff, clamped, maxCutoff);
    store(b.cutoffHz, clamped);
    store(b.g, tan<N>(clamped * load<F>(b.rate.radiansPerHz)));
}

// VoiceFilter::inputGains on the first N lanes: rawInput, resonance, shaping and volumeCorrection
// in, input, gain and firstFactor out.
template <int N> inline __attribute__((always_inline)) void inputGains(FilterLanes::Block& b) noexcept
{
    using F = typename Vectors<N>::F;
    using I = typename Vectors<N>::I;
    const F raw = load<F>(b.rawInput);
    // Finite exactly when the magnitude is below infinity (not a number compares false); a
    // comparison of floats, which AVX without AVX2 has for eight lanes, unlike one of integers.
    const F magnitude = bits<F>(bits<I>(raw) & 0x7fffffff);
    const F finite = select<F>(magnitude < splat<F>(__builtin_inff()), raw, splat<F>(0.0f));
    const F low = splat<F>(-1.0e6f), high = splat<F>(1.0e6f);
    store(b.input, select<F>(finite < low, low, select<F>(high < finite, high, finite)));

    const F r = load<F>(b.resonance);
    const F gain = 0.035749998f + 0.05525f * r;
    const F distance = bits<F>(bits<I>(r - 0.5f) & 0x7fffffff);
    store(b.gain, select<F>(load<I>(b.volumeCorrection), gain * (1.75f - 1.5f * distance), gain));
    const F inverseResonance = 1.0f - r;
    const F ir2 = inverseResonance * inverseResonance;
    store(b.firstFactor, 1.0f - 0.37f * load<F>(b.shaping) * (1.0f - ir2 * ir2 * inverseResonance));
}

// One step of the ladder for one voice per lane: x in, the states and the last input updated, the
// second and fourth poles' outputs out. Each lane gives the one-voice step's result
// (ladderStepPoles in VoiceFilter.cpp, which computes the same values with the poles side by side).
template <typename F>
inline __attribute__((always_inline)) void ladderStep(const F x, const F g, const F k, F& lastInput, F& s0,
                                                      F& s1, F& s2, F& s3, F& y2, F& y4) noexcept
{
    // Input saturation, driven by the input and the fourth pole's state through the feedback.
    const F d = 2.0f * (lastInput + x) + 0.14f + 28.0f * k * s3;
    const F d2 = d * d;
    const F inputGain = (d2 + 50.0f) / (15.0f * d2 + 50.0f);

    // Per-pole saturation from the states before this step; the four are independent.
    // R = (z^2 + 105 z + 200) / (6 z^2 + 220 z + 200) with z = e^4, folded into the pole gain
    // G = R g and H = 1 / (1 + G) so that each pole costs two independent divisions.
    F gi[4], hi[4];
    const F drive[4] = {inputGain, s0, s1, s2};
    const F state[4] = {s0, s1, s2, s3};
    for (int p = 0; p < 4; ++p)
    {
        const F e = -0.6f * drive[p] + state[p] + 0.14f;
        const F e2 = e * e;
        const F z = e2 * e2;
        const F numerator = (z * z + 105.0f * z + 200.0f) * g;
        const F denominator = 6.0f * z * z + 220.0f * z + 200.0f;
        gi[p] = numerator / denominator;
        hi[p] = denominator / (denominator + numerator);
    }

    // Zero-delay feedback: solve the loop for the fourth pole's output first.
    const F p3 = gi[3] * hi[3] * hi[2];
    const F p2 = gi[2] * hi[1] * p3;
    const F p1 = gi[1] * hi[0] * p2;
    const F p0 = inputGain * gi[0] * p1;
    y4 = (p3 * s2 + hi[3] * s3 + p2 * s1 + p1 * s0 + p0 * x) / (p0 * k + 1.0f);

    const F v = (x - k * y4) * inputGain;
    const F y1 = (gi[0] * v + s0) * hi[0];
    y2 = (gi[1] * y1 + s1) * hi[1];
    const F y3 = (gi[2] * y2 + s2) * hi[2];

    lastInput = x;
    s0 = s0 + 2.0f * gi[0] * (v - y1);
    s1 = s1 + 2.0f * gi[1] * (y1 - y2);
    s2 = s2 + 2.0f * gi[2] * (y2 - y3);
    s3 = s3 + 2.0f * gi[3] * (y3 - y4);
}

// Four ladder steps on the first N lanes: x[0..3] in, y[0..3] out, state updated.
template <int N>
inline __attribute__((always_inline)) void runLadders(FilterLanes::Block& b,
                                                      FilterLanes::LadderState& state) noexcept
{
    using F = typename Vectors<N>::F;
    using I = typename Vectors<N>::I;
    F s0 = load<F>(state.stage[0]), s1 = load<F>(state.stage[1]), s2 = load<F>(state.stage[2]),
      s3 = load<F>(state.stage[3]);
    F lastInput = load<F>(state.lastInput);
    const F g = load<F>(b.g), k = load<F>(b.k);
    const I twelveDb = load<I>(b.twelveDb);

    for (int i = 0; i < 4; ++i)
    {
        const F x = load<F>(b.x[i]);
        F y2, y4;
        ladderStep(x, g, k, lastInput, s0, s1, s2, s3, y2, y4);
        store(b.y[i], select<F>(twelveDb, y2, y4));
    }

    store(state.stage[0], s0);
    store(state.stage[1], s1);
    store(state.stage[2], s2);
    store(state.stage[3], s3);
    store(state.lastInput, lastInput);
}
// PolyphaseOversampler's allpass section on the first N lanes: (v - y) a + x, remembering v and
// the result.
template <int N>
inline __attribute__((always_inline)) typename Vectors<N>::F section(const typename Vectors<N>::F& v,
                                                                     float* x, float* y, float a) noexcept
{
    using F = typename Vectors<N>::F;
    const F out = (v - load<F>(y)) * a + load<F>(x);
    store(x, v);
    store(y, out);
    return out;
}

// One stage's two allpass chains side by side, sections alternating between them (the order-8
// stage is the sharp one, the order-4 stage the wide one), as PolyphaseOversampler steps them.
template <int N, int order>
inline __attribute__((always_inline)) void
chains(typename Vectors<N>::F v0, typename Vectors<N>::F v1, typename Vectors<N>::F& out0,
       typename Vectors<N>::F& out1, float (&x)[order][FilterLanes::maxLanes],
       float (&y)[order][FilterLanes::maxLanes], const float* a) noexcept
{
    for (int i = 0; i < order; i += 2)
    {
        v0 = section<N>(v0, x[i], y[i], a[i]);
        v1 = section<N>(v1, x[i + 1], y[i + 1], a[i + 1]);
    }
    out0 = v0;
    out1 = v1;
}

// A whole filter sample on the first N lanes of filters kept in lane order: input gains,
// upsampling (the wide stage to twice the rate, then the sharp stage for each half), the ladder,
// downsampling (each pair through the sharp stage, the two results through the wide one), as
// VoiceFilter::process does for one voice. Fills output, and faults with one bit per lane whose
// output or fourth pole is not finite.
template <int N>
inline __attribute__((always_inline)) void runResidentFilter(FilterLanes::Block& b,
                                                             FilterLanes::Residence& r) noexcept
{
    using F = typename Vectors<N>::F;
    using I = typename Vectors<N>::I;
    inputGains<N>(b);

    const F in = load<F>(b.input);
    F half0, half1, x0, x1, x2, x3;
    chains<N, 4>(in, in, half0, half1, r.up.wideX, r.up.wideY, b.wideCoefficients);
    chains<N, 8>(half0, half0, x0, x1, r.up.sharpX, r.up.sharpY, b.sharpCoefficients);
    chains<N, 8>(half1, half1, x2, x3, r.up.sharpX, r.up.sharpY, b.sharpCoefficients);

    const F gain = load<F>(b.gain);
    store(b.x[0], 0.25f * x0 * gain * load<F>(b.firstFactor));
    store(b.x[1], 0.25f * x1 * gain);
    store(b.x[2], 0.25f * x2 * gain);
    store(b.x[3], 0.25f * x3 * gain);

    runLadders<N>(b, r.ladder);

    F c0, c1;
    chains<N, 8>(load<F>(b.y[1]), load<F>(b.y[0]), c0, c1, r.down.sharpX, r.down.sharpY, b.sharpCoefficients);
    const F first = 0.5f * (c0 + c1);
    chains<N, 8>(load<F>(b.y[3]), load<F>(b.y[2]), c0, c1, r.down.sharpX, r.down.sharpY, b.sharpCoefficients);
    const F second = 0.5f * (c0 + c1);
    chains<N, 4>(second, first, c0, c1, r.down.wideX, r.down.wideY, b.wideCoefficients);
    const F out = 0.5f * (c0 + c1);
    store(b.output, out);

    // The fault guard's test: exponent bits all set means infinite or not a number.
    const I exponent = splat<I>(std::int32_t(0x7f800000));
    const I notFinite =
        ((bits<I>(out) & exponent) == exponent) | ((load<I>(r.ladder.stage[3]) & exponent) == exponent);
    int faults = 0;
    for (int lane = 0; lane < N; ++lane)
        faults |= (notFinite[lane] != 0 ? 1 : 0) << lane;
    b.faults = faults;
}
} // namespace lanekernels
} // namespace
