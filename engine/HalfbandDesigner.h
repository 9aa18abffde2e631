#pragma once

// Designs the allpass coefficients of a polyphase IIR half-band low-pass (two parallel chains of
// first-order allpass sections in z^-2), from the number of coefficients and the normalised
// transition bandwidth. The design is the classic elliptic one: the half-band selectivity gives an
// elliptic modulus, its nome is found from a short series, and each coefficient comes from a
// Jacobi theta-function quotient. Runs in double precision; meant for set-up time, not per sample.
class HalfbandDesigner
{
public:
    // Fills coefs[0 .. order-1] in increasing order. transitionBandwidth is relative to the rate of
    // the oversampled signal and must lie strictly between 0 and 0.5; order must be at least 1.
    // Returns false (and leaves coefs untouched) for arguments outside those ranges.
    static bool computeCoefsSpecOrderTbw(double* coefs, int order, double transitionBandwidth);

    // Stop-band attenuation in dB that a design with these arguments reaches.
    static double computeAttenuation(int order, double transitionBandwidth);
};
