#include "engine/HalfbandDesigner.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

bool argumentsValid(int order, double tbw)
{
    return order >= 1 && order <= 64 && std::isfinite(tbw) && tbw > 0.0 && tbw < 0.5;
}

// Selectivity of the half-band: the squared tangent of the pass-band edge's half angle, which is
// also the inverse of the stop-band edge's (the two edges lie symmetric around a quarter of the rate).
double selectivity(double tbw)
{
    const double t = std::tan((1.0 - 2.0 * tbw) * pi * 0.25);
    return t * t;
}

// Nome of the elliptic modulus k, from the complementary modulus by the rapidly converging series
// q = e + 2 e^5 + 15 e^9 + 150 e^13 (the next terms are far below double precision here).
double nome(double k)
{
    const double kPrime = std::sqrt(std::sqrt(1.0 - k * k));
    const double e = 0.5 * (1.0 - kPrime) / (1.0 + kPrime);
    const double e4 = e * e * e * e;
    return e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
}

// Theta-function quotient for coefficient index i (1-based) of a filter of total order n. Both
// series fall off as q^(m^2); forty terms are far more than double precision needs for any nome
// below 1, and the loops stop as soon as the weights vanish.
double thetaQuotient(int i, int n, double q)
{
    double numerator = 0.0;
    for (int m = 0; m < 40; ++m)
    {
        const double weight = std::pow(q, double(m) * double(m + 1));
        const double term = weight * std::sin(double(2 * m + 1) * i * pi / n);
        numerator += (m & 1) ? -term : term;
        if (weight < 1e-30)
            break;
    }

    double denominator = 0.0;
    for (int m = 1; m < 40; ++m)
    {
        const double weight = std::pow(q, double(m) * double(m));
        const double term = weight * std::cos(2.0 * m * i * pi / n);
        denominator += (m & 1) ? -term : term;
        if (weight < 1e-30)
            break;
    }

    return 2.0 * std::pow(q, 0.25) * numerator / (1.0 + 2.0 * denominator);
}
} // namespace

bool HalfbandDesigner::computeCoefsSpecOrderTbw(double* coefs, int order, double transitionBandwidth)
{
    if (coefs == nullptr || !argumentsValid(order, transitionBandwidth))
        return false;

    const double k = selectivity(transitionBandwidth);
    const double q = nome(k);
    const int totalOrder = 2 * order + 1;

    for (int i = 0; i < order; ++i)
    {
        const double w = thetaQuotient(i + 1, totalOrder, q);
        const double ww = w * w;
        const double x = std::sqrt((1.0 - ww * k) * (1.0 - ww / k)) / (1.0 + ww);
        coefs[i] = (1.0 - x) / (1.0 + x);
    }
    return true;
}

double HalfbandDesigner::computeAttenuation(int order, double transitionBandwidth)
{
    if (!argumentsValid(order, transitionBandwidth))
        return 0.0;

    // A half-band elliptic design is self-dual: its stop-band power gain is k1 / (1 + k1), with the
    // discrimination k1 = 4 q^(n/2) to leading order for the nome q and total order n.
    const double q = nome(selectivity(transitionBandwidth));
    const int n = 2 * order + 1;
    const double k1 = 4.0 * std::pow(q, 0.5 * n);
    return -10.0 * std::log10(k1 / (1.0 + k1));
}
