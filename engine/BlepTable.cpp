#include "engine/BlepTable.h"

#include <cmath>
#include <vector>

// The step is the running integral of a windowed impulse that is itself a weighted sum of sincs
// with the cut-off at the Nyquist frequency of the base rate, spaced half a sample apart around the
// step's centre. The weights come from a least-squares fit that pins the step's characteristic
// points (the pre-ringing dip, the half-way crossing, the overshoot and a few values on the way in
// and out) and otherwise keeps the ringing as small as possible. The window confines the impulse
// to the table, so the step is exactly 0 at the start and exactly 1 at the end.
namespace
{
constexpr int numPoints = BlepTable::numValues;
constexpr double centre = 1028.5;        // in table points: the step passes 0.5 here
constexpr double windowStart = 29.0;     // the step is 0 before this point...
constexpr double windowEnd = 2018.0;     // ...and 1 after this one
constexpr double basisSpacing = 64.0;    // half a sample between the sinc centres
constexpr int basisHalfCount = 14;       // sincs on each side of the centre
constexpr double ringingWeight = 1.0e-2; // weight of "stay near the ideal step" away from the edge
constexpr int ringingGuard = 160;        // points around the centre left free of that wish
constexpr double pinWeight = 1000.0;

struct Pin
{
    bool slope; // false: the step has `value` at `position`; true: the step is flat there
    double position;
    double value;
    double weight;
};

// Values the step must pass and the points where its dip and overshoot peak.
const Pin pins[] = {
    {false, 128.0, -0.000109, 1.0}, {false, 512.0, 0.007178, 1.0},  {false, 896.0, -0.18325, 1.0},
    {false, 960.0, -0.016519, 1.0}, {false, 1000.0, 0.259212, 1.0}, {false, 1024.0, 0.4592, 1.0},
    {false, centre, 0.5, 1.0},      {false, 1048.0, 0.657767, 1.0}, {false, 1088.0, 0.926761, 1.0},
    {false, 1152.0, 1.08671, 1.0},  {false, 1280.0, 0.962024, 1.0}, {false, 1536.0, 0.991741, 1.0},
    {false, 1792.0, 0.998982, 1.0}, {false, 2048.0, 1.0, 10.0},     {true, 896.0, 0.0, 1.0},
    {true, 1152.0, 0.0, 1.0},
};

double sinc(double x)
{
    return std::abs(x) < 1.0e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
}

double blackman(double t)
{
    if (t <= windowStart || t >= windowEnd)
        return 0.0;
    const double u = (t - windowStart) / (windowEnd - windowStart);
    return 0.42 - 0.5 * std::cos(2.0 * M_PI * u) + 0.08 * std::cos(4.0 * M_PI * u);
}

std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b)
{
    const auto n = b.size();
    for (size_t i = 0; i < n; ++i)
    {
        size_t pivot = i;
        for (size_t j = i + 1; j < n; ++j)
            if (std::abs(a[j][i]) > std::abs(a[pivot][i]))
                pivot = j;
        std::swap(a[i], a[pivot]);
        std::swap(b[i], b[pivot]);
        for (size_t j = i + 1; j < n; ++j)
        {
            const double f = a[j][i] / a[i][i];
            for (size_t k = i; k < n; ++k)
                a[j][k] -= f * a[i][k];
            b[j] -= f * b[i];
        }
    }
    std::vector<double> x(n);
    for (size_t i = n; i-- > 0;)
    {
        double s = b[i];
        for (size_t k = i + 1; k < n; ++k)
            s -= a[i][k] * x[k];
        x[i] = s / a[i][i];
    }
    return x;
}
} // namespace

BlepTable::BlepTable()
{
    constexpr int basisCount = 2 * basisHalfCount + 1;
    // impulse[k][i]: basis impulse k over the point interval (i, i + 1); integral[k][p]: its sum
    // up to point p, i.e. the step that basis function alone would make.
    std::vector<std::vector<double>> impulse(basisCount, std::vector<double>(numPoints, 0.0));
    std::vector<std::vector<double>> integral(basisCount, std::vector<double>(numPoints + 1, 0.0));
    for (int k = 0; k < basisCount; ++k)
    {
        const double c = centre + basisSpacing * (k - basisHalfCount);
        double sum = 0.0;
        for (int i = 0; i < numPoints; ++i)
        {
            const double t = i + 0.5;
            impulse[k][i] = blackman(t) * sinc((t - c) / oversampling) / oversampling;
            integral[k][i] = sum;
            sum += impulse[k][i];
        }
        integral[k][numPoints] = sum;
    }

    auto pinRow = [&](const Pin& pin)
    {
        std::vector<double> row(basisCount);
        const int ip = static_cast<int>(pin.position);
        const double f = pin.position - ip;
        for (int k = 0; k < basisCount; ++k)
        {
            if (pin.slope)
            {
                // Flat a quarter point before the pinned index, so that the discrete extremum
                // lands on that index and not on its neighbour.
                const double t = pin.position - 0.25 - 0.5;
                const int i0 = static_cast<int>(std::floor(t));
                const double w = t - i0;
                // In step per sample, so that the wish weighs like the values.
                row[k] = ((1.0 - w) * impulse[k][i0] + w * impulse[k][i0 + 1]) * oversampling;
            }
            else
                row[k] = integral[k][ip] * (1.0 - f) + integral[k][std::min(ip + 1, numPoints)] * f;
        }
        return row;
    };

    std::vector<std::vector<double>> normal(basisCount, std::vector<double>(basisCount, 0.0));
    std::vector<double> rhs(basisCount, 0.0);
    auto accumulate = [&](const std::vector<double>& row, double target, double weight)
    {
        for (int i = 0; i < basisCount; ++i)
        {
            rhs[i] += weight * row[i] * target;
            for (int j = 0; j < basisCount; ++j)
                normal[i][j] += weight * row[i] * row[j];
        }
    };

    for (const auto& pin : pins)
        accumulate(pinRow(pin), pin.value, pinWeight * pin.weight);

    std::vector<double> row(basisCount);
    for (int p = 0; p < numPoints; p += 4)
    {
        if (std::abs(p - 1028) < ringingGuard)
            continue;
        for (int k = 0; k < basisCount; ++k)
            row[k] = integral[k][p];
        accumulate(row, p < 1028 ? 0.0 : 1.0, ringingWeight);
    }
    for (int i = 0; i < basisCount; ++i)
        normal[i][i] += 1.0e-6;

    const auto weights = solve(normal, rhs);

    double total = 0.0;
    for (int k = 0; k < basisCount; ++k)
        total += weights[k] * integral[k][numPoints];

    for (int p = 0; p < numPoints; ++p)
    {
        double s = 0.0;
        for (int k = 0; k < basisCount; ++k)
            s += weights[k] * integral[k][p];
        // Dividing by the total makes the end exactly 1 whatever the fit's rounding.
        step[static_cast<std::size_t>(p)] = static_cast<float>(s / total);
    }

    for (int i = 0; i < tableSize; ++i)
    {
        const auto a = step[static_cast<std::size_t>(i)];
        const auto b = step[static_cast<std::size_t>(i + 1)];
        points[static_cast<std::size_t>(i)] = {1.0f - a, a - b};
    }
}

const BlepTable& BlepTable::get()
{
    static const BlepTable table;
    return table;
}
