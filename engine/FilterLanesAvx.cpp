// The eight-lane filter kernels built for AVX: this file alone is compiled with AVX (see
// plugin/CMakeLists.txt), and runs only where FilterLanes::avxKernelsUsable() allows it. It
// includes nothing with code of external linkage, so no AVX copy of a shared inline function can
// replace the one the rest of the program calls.

#include "engine/FilterLaneKernels.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace FilterLanes
{
// Read (as data, not code) by the check in the rest of the program.
extern const bool avxKernelsBuilt;
#if defined(__AVX__)
const bool avxKernelsBuilt = true;
#else
const bool avxKernelsBuilt = false;
#endif
} // namespace FilterLanes

#if defined(__AVX__)
namespace
{
// Eight rows of eight floats to eight columns; its own inverse.
inline void transpose(__m256 r[8]) noexcept
{
    __m256 t[8], u[8];
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4)
    {
        u[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i)
    {
        r[i] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x31);
    }
}

// Reads one direction's memories of every lane's oversampler into lane order, and writes them back.
inline void gather(const FilterLanes::Block& b, const FilterLanes::Block::StageOffsets& sharp,
                   const FilterLanes::Block::StageOffsets& wide, FilterLanes::HalfbandState& lanes) noexcept
{
    __m256 sharpX[8], sharpY[8], wideXY[8];
    for (int lane = 0; lane < 8; ++lane)
    {
        const char* base = b.voiceFilter[lane];
        sharpX[lane] = _mm256_loadu_ps(reinterpret_cast<const float*>(base + sharp.x));
        sharpY[lane] = _mm256_loadu_ps(reinterpret_cast<const float*>(base + sharp.y));
        wideXY[lane] = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(base + wide.x))),
            _mm_loadu_ps(reinterpret_cast<const float*>(base + wide.y)), 1);
    }
    transpose(sharpX);
    transpose(sharpY);
    transpose(wideXY);
    for (int i = 0; i < 8; ++i)
    {
        _mm256_store_ps(lanes.sharpX[i], sharpX[i]);
        _mm256_store_ps(lanes.sharpY[i], sharpY[i]);
    }
    for (int i = 0; i < 4; ++i)
    {
        _mm256_store_ps(lanes.wideX[i], wideXY[i]);
        _mm256_store_ps(lanes.wideY[i], wideXY[i + 4]);
    }
}

inline void scatter(const FilterLanes::Block& b, const FilterLanes::Block::StageOffsets& sharp,
                    const FilterLanes::Block::StageOffsets& wide,
                    const FilterLanes::HalfbandState& lanes) noexcept
{
    __m256 sharpX[8], sharpY[8], wideXY[8];
    for (int i = 0; i < 8; ++i)
    {
        sharpX[i] = _mm256_load_ps(lanes.sharpX[i]);
        sharpY[i] = _mm256_load_ps(lanes.sharpY[i]);
    }
    for (int i = 0; i < 4; ++i)
    {
        wideXY[i] = _mm256_load_ps(lanes.wideX[i]);
        wideXY[i + 4] = _mm256_load_ps(lanes.wideY[i]);
    }
    transpose(sharpX);
    transpose(sharpY);
    transpose(wideXY);
    // Unused lanes repeat the first voice with the same values; they are stored first, so the
    // first voice's own lane is the one that stays either way.
    for (int lane = 7; lane >= 0; --lane)
    {
        char* base = b.voiceFilter[lane];
        _mm256_storeu_ps(reinterpret_cast<float*>(base + sharp.x), sharpX[lane]);
        _mm256_storeu_ps(reinterpret_cast<float*>(base + sharp.y), sharpY[lane]);
        _mm_storeu_ps(reinterpret_cast<float*>(base + wide.x), _mm256_castps256_ps128(wideXY[lane]));
        _mm_storeu_ps(reinterpret_cast<float*>(base + wide.y), _mm256_extractf128_ps(wideXY[lane], 1));
    }
}

// PolyphaseOversampler's allpass section: (v - y) a + x, remembering v and the result.
inline __m256 section(__m256 v, float* x, float* y, float a) noexcept
{
    const __m256 out = (v - _mm256_load_ps(y)) * _mm256_set1_ps(a) + _mm256_load_ps(x);
    _mm256_store_ps(x, v);
    _mm256_store_ps(y, out);
    return out;
}

// processChains of one stage (order 8: the sharp one, order 4: the wide one): its two allpass chains
// side by side, sections alternating between them.
template <int order>
inline void chains(__m256 v0, __m256 v1, __m256& out0, __m256& out1, float (&x)[order][FilterLanes::maxLanes],
                   float (&y)[order][FilterLanes::maxLanes], const float* a) noexcept
{
    for (int i = 0; i < order; i += 2)
    {
        v0 = section(v0, x[i], y[i], a[i]);
        v1 = section(v1, x[i + 1], y[i + 1], a[i + 1]);
    }
    out0 = v0;
    out1 = v1;
}

// A section of both allpass chains of a stage at once, up to four voices: lanes 0-3 the first
// chain's, lanes 4-7 the second's (a paired residence's rows).
inline __m256 pairedSection(__m256 v, float* x, float* y, const float* a) noexcept
{
    const __m256 out = (v - _mm256_load_ps(y)) * _mm256_load_ps(a) + _mm256_load_ps(x);
    _mm256_store_ps(x, v);
    _mm256_store_ps(y, out);
    return out;
}

template <int rows, int memoryRows>
inline __m256 pairedChains(__m256 v, float (&x)[memoryRows][FilterLanes::maxLanes],
                           float (&y)[memoryRows][FilterLanes::maxLanes],
                           const float (&a)[rows][FilterLanes::maxLanes]) noexcept
{
    static_assert(rows <= memoryRows, "a paired stage uses the first rows of the memories");
    for (int j = 0; j < rows; ++j)
        v = pairedSection(v, x[j], y[j], a[j]);
    return v;
}

// The two chains' outputs, halved sum: lanes 0-3 plus lanes 4-7.
inline __m128 pairedSum(__m256 chains) noexcept
{
    return _mm_set1_ps(0.5f) * (_mm256_castps256_ps128(chains) + _mm256_extractf128_ps(chains, 1));
}

// One value of each of the four poles of the voices in the first `voices` lanes (2 or 4), pole
// after pole: two voices fill one register (lanes 0-1 the first pole, 2-3 the second, and so
// on), four voices two (the first and second pole, then the third and fourth).
template <int voices> struct PoleRows
{
    static_assert(voices == 2 || voices == 4, "two or four voices");
    static constexpr int count = voices / 2;
    __m256 row[count];

    // From one register per pole, the voices in its first lanes.
    static PoleRows pack(__m128 p0, __m128 p1, __m128 p2, __m128 p3) noexcept
    {
        if constexpr (voices == 2)
            return {{_mm256_set_m128(_mm_movelh_ps(p2, p3), _mm_movelh_ps(p0, p1))}};
        else
            return {{_mm256_set_m128(p1, p0), _mm256_set_m128(p3, p2)}};
    }

    // Back to one register per pole, the voices in its first lanes.
    template <int pole> __m128 get() const noexcept
    {
        const __m256 r = row[pole * count / 4];
        const int half = voices == 2 ? pole / 2 : pole % 2;
        const __m128 h = half == 0 ? _mm256_castps256_ps128(r) : _mm256_extractf128_ps(r, 1);
        return voices == 2 && pole % 2 == 1 ? _mm_movehl_ps(h, h) : h;
    }
};

// runLadders for the voices in the first `voices` lanes (2 or 4; with two, lanes 2 and 3 of the
// state are left as they are). ladderStep's saturation of the four poles is independent from pole
// to pole, so it runs on the poles of every voice at once, in PoleRows. Every value is computed
// by the same operations in the same order.
template <int voices>
inline void poleRowLadders(FilterLanes::Block& b, FilterLanes::LadderState& state) noexcept
{
    using Rows = PoleRows<voices>;
    __m128 s0 = _mm_load_ps(state.stage[0]), s1 = _mm_load_ps(state.stage[1]),
           s2 = _mm_load_ps(state.stage[2]), s3 = _mm_load_ps(state.stage[3]);
    __m128 lastInput = _mm_load_ps(state.lastInput);
    const __m128 g = _mm_load_ps(b.g), k = _mm_load_ps(b.k);
    const __m128 twelveDb = _mm_load_ps(reinterpret_cast<const float*>(b.twelveDb));
    const __m128 feedback = _mm_set1_ps(28.0f) * k;
    const Rows poleG = Rows::pack(g, g, g, g);
    Rows stages = Rows::pack(s0, s1, s2, s3);

    for (int i = 0; i < 4; ++i)
    {
        const __m128 x = _mm_load_ps(b.x[i]);
        const __m128 d = _mm_set1_ps(2.0f) * (lastInput + x) + _mm_set1_ps(0.14f) + feedback * s3;
        const __m128 d2 = d * d;
        const __m128 inputGain = (d2 + _mm_set1_ps(50.0f)) / (_mm_set1_ps(15.0f) * d2 + _mm_set1_ps(50.0f));

        const Rows drive = Rows::pack(inputGain, s0, s1, s2);
        Rows gi, hi;
        for (int j = 0; j < Rows::count; ++j)
        {
            const __m256 e = _mm256_set1_ps(-0.6f) * drive.row[j] + stages.row[j] + _mm256_set1_ps(0.14f);
            const __m256 e2 = e * e;
            const __m256 z = e2 * e2;
            const __m256 numerator =
                (z * z + _mm256_set1_ps(105.0f) * z + _mm256_set1_ps(200.0f)) * poleG.row[j];
            const __m256 denominator =
                _mm256_set1_ps(6.0f) * z * z + _mm256_set1_ps(220.0f) * z + _mm256_set1_ps(200.0f);
            gi.row[j] = numerator / denominator;
            hi.row[j] = denominator / (denominator + numerator);
        }
        const __m128 gi0 = gi.template get<0>(), gi1 = gi.template get<1>(), gi2 = gi.template get<2>(),
                     gi3 = gi.template get<3>();
        const __m128 hi0 = hi.template get<0>(), hi1 = hi.template get<1>(), hi2 = hi.template get<2>(),
                     hi3 = hi.template get<3>();

        const __m128 p3 = gi3 * hi3 * hi2;
        const __m128 p2 = gi2 * hi1 * p3;
        const __m128 p1 = gi1 * hi0 * p2;
        const __m128 p0 = inputGain * gi0 * p1;
        const __m128 y4 = (p3 * s2 + hi3 * s3 + p2 * s1 + p1 * s0 + p0 * x) / (p0 * k + _mm_set1_ps(1.0f));

        const __m128 v = (x - k * y4) * inputGain;
        const __m128 y1 = (gi0 * v + s0) * hi0;
        const __m128 y2 = (gi1 * y1 + s1) * hi1;
        const __m128 y3 = (gi2 * y2 + s2) * hi2;

        lastInput = x;
        const Rows into = Rows::pack(v, y1, y2, y3), out = Rows::pack(y1, y2, y3, y4);
        for (int j = 0; j < Rows::count; ++j)
            stages.row[j] = stages.row[j] + _mm256_set1_ps(2.0f) * gi.row[j] * (into.row[j] - out.row[j]);
        s0 = stages.template get<0>();
        s1 = stages.template get<1>();
        s2 = stages.template get<2>();
        s3 = stages.template get<3>();
        _mm_store_ps(b.y[i], _mm_blendv_ps(y4, y2, twelveDb));
    }

    float* const rows[5] = {state.stage[0], state.stage[1], state.stage[2], state.stage[3], state.lastInput};
    const __m128 values[5] = {s0, s1, s2, s3, lastInput};
    for (int row = 0; row < 5; ++row)
        if constexpr (voices == 2)
            _mm_storel_pi(reinterpret_cast<__m64*>(rows[row]), values[row]);
        else
            _mm_store_ps(rows[row], values[row]);
}

// Upsampling (the wide stage to twice the rate, then the sharp stage for each half), the ladder,
// and downsampling (each pair through the sharp stage, the two results through the wide one).
inline void filterSteps(FilterLanes::Block& b, FilterLanes::HalfbandState& up,
                        FilterLanes::HalfbandState& down, FilterLanes::LadderState& ladder) noexcept
{
    const __m256 in = _mm256_load_ps(b.input);
    __m256 half0, half1, x0, x1, x2, x3;
    chains<4>(in, in, half0, half1, up.wideX, up.wideY, b.wideCoefficients);
    chains<8>(half0, half0, x0, x1, up.sharpX, up.sharpY, b.sharpCoefficients);
    chains<8>(half1, half1, x2, x3, up.sharpX, up.sharpY, b.sharpCoefficients);

    const __m256 gain = _mm256_load_ps(b.gain);
    const __m256 quarter = _mm256_set1_ps(0.25f);
    _mm256_store_ps(b.x[0], quarter * x0 * gain * _mm256_load_ps(b.firstFactor));
    _mm256_store_ps(b.x[1], quarter * x1 * gain);
    _mm256_store_ps(b.x[2], quarter * x2 * gain);
    _mm256_store_ps(b.x[3], quarter * x3 * gain);

    lanekernels::runLadders<8>(b, ladder);

    const __m256 halfGain = _mm256_set1_ps(0.5f);
    __m256 c0, c1;
    chains<8>(_mm256_load_ps(b.y[1]), _mm256_load_ps(b.y[0]), c0, c1, down.sharpX, down.sharpY,
              b.sharpCoefficients);
    const __m256 a = halfGain * (c0 + c1);
    chains<8>(_mm256_load_ps(b.y[3]), _mm256_load_ps(b.y[2]), c0, c1, down.sharpX, down.sharpY,
              b.sharpCoefficients);
    const __m256 bb = halfGain * (c0 + c1);
    chains<4>(bb, a, c0, c1, down.wideX, down.wideY, b.wideCoefficients);
    _mm256_store_ps(b.output, halfGain * (c0 + c1));
}
} // namespace
#endif

namespace FilterLanes
{
void updateCutoffsAvx(Block& block) noexcept
{
    lanekernels::updateCutoffs<8>(block);
}

void runLaddersAvx(Block& block) noexcept
{
    lanekernels::runLadders<8>(block, block.ladder);
}

void runFilterAvx(Block& b) noexcept
{
#if defined(__AVX__)
    HalfbandState up, down;
    gather(b, b.upSharp, b.upWide, up);
    gather(b, b.downSharp, b.downWide, down);
    filterSteps(b, up, down, b.ladder);
    scatter(b, b.upSharp, b.upWide, up);
    scatter(b, b.downSharp, b.downWide, down);
#else
    (void)b;
#endif
}

#if defined(__AVX__)
namespace
{
template <int voices> inline void pairedResidentFilter(Block& b, Residence& r) noexcept
{
    lanekernels::inputGains<4>(b);
    const __m128 in = _mm_load_ps(b.input);
    const __m256 halves =
        pairedChains<2>(_mm256_set_m128(in, in), r.up.wideX, r.up.wideY, b.pairedWideCoefficients);
    const __m256 x01 = pairedChains<4>(_mm256_permute2f128_ps(halves, halves, 0x00), r.up.sharpX, r.up.sharpY,
                                       b.pairedSharpCoefficients);
    const __m256 x23 = pairedChains<4>(_mm256_permute2f128_ps(halves, halves, 0x11), r.up.sharpX, r.up.sharpY,
                                       b.pairedSharpCoefficients);

    const __m128 gain = _mm_load_ps(b.gain);
    const __m256 gains = _mm256_set_m128(gain, gain);
    const __m256 quarter = _mm256_set1_ps(0.25f);
    const __m256 in01 = quarter * x01 * gains;
    const __m256 in23 = quarter * x23 * gains;
    _mm_store_ps(b.x[0], _mm256_castps256_ps128(in01) * _mm_load_ps(b.firstFactor));
    _mm_store_ps(b.x[1], _mm256_extractf128_ps(in01, 1));
    _mm_store_ps(b.x[2], _mm256_castps256_ps128(in23));
    _mm_store_ps(b.x[3], _mm256_extractf128_ps(in23, 1));

    poleRowLadders<voices>(b, r.ladder);

    const __m128 first = pairedSum(pairedChains<4>(_mm256_set_m128(_mm_load_ps(b.y[0]), _mm_load_ps(b.y[1])),
                                                   r.down.sharpX, r.down.sharpY, b.pairedSharpCoefficients));
    const __m128 second = pairedSum(pairedChains<4>(_mm256_set_m128(_mm_load_ps(b.y[2]), _mm_load_ps(b.y[3])),
                                                    r.down.sharpX, r.down.sharpY, b.pairedSharpCoefficients));
    const __m128 out = pairedSum(pairedChains<2>(_mm256_set_m128(first, second), r.down.wideX, r.down.wideY,
                                                 b.pairedWideCoefficients));
    _mm_store_ps(b.output, out);

    const __m128 exponent = _mm_castsi128_ps(_mm_set1_epi32(0x7f800000));
    auto notFinite = [exponent](__m128 v)
    { return _mm_movemask_ps(_mm_cmpeq_ps(_mm_and_ps(v, exponent), exponent)); };
    b.faults = notFinite(out) | notFinite(_mm_load_ps(r.ladder.stage[3]));
}
} // namespace
#endif

void runPairedResidentFilterAvx(Block& b, Residence& r) noexcept
{
#if defined(__AVX__)
    pairedResidentFilter<4>(b, r);
#else
    (void)b;
    (void)r;
#endif
}

void runTwoVoiceResidentFilterAvx(Block& b, Residence& r) noexcept
{
#if defined(__AVX__)
    pairedResidentFilter<2>(b, r);
#else
    (void)b;
    (void)r;
#endif
}

void runResidentFilterAvx(Block& b, Residence& residence) noexcept
{
#if defined(__AVX__)
    lanekernels::inputGains<8>(b);
    filterSteps(b, residence.up, residence.down, residence.ladder);
    // The fault guard's test: exponent bits all set means infinite or not a number.
    const __m256 exponent = _mm256_castsi256_ps(_mm256_set1_epi32(0x7f800000));
    auto notFinite = [exponent](__m256 v)
    { return _mm256_movemask_ps(_mm256_cmp_ps(_mm256_and_ps(v, exponent), exponent, _CMP_EQ_OQ)); };
    b.faults = notFinite(_mm256_load_ps(b.output)) | notFinite(_mm256_load_ps(residence.ladder.stage[3]));
#else
    (void)b;
    (void)residence;
#endif
}
} // namespace FilterLanes
