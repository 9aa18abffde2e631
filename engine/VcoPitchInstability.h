#pragma once

// The slow analogue-style pitch wobble shared by every oscillator of the engine: three sines at
// about 78.5, 382 and 183 Hz, each gently phase-modulated by the one before, summing to at most
// about 0.003 semitone. Stepped once per engine sample before the voices read instabilityValue.
//
// The values are worked out a block ahead, the sines of the block side by side in vector lanes;
// every value is exactly the one a sample-by-sample computation gives.
class VcoPitchInstability
{
public:
    static constexpr int blockLength = 16;

    explicit VcoPitchInstability(float sampleRate = 44100.0f) { setSampleRate(sampleRate); }

    // The drift carries on from where it is at the new rate.
    void setSampleRate(float newSampleRate);

    // Advances one sample and refreshes instabilityValue.
    void process() noexcept
    {
        if (++position >= computed)
            computeBlock();
        instabilityValue = values[position];
    }

    float instabilityValue = 0.0f; // semitones

private:
    void computeBlock() noexcept;

    // The phases after the last computed sample.
    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float phase3 = 0.0f;
    float rate = 0.0f;
    // The block: each sample's value and its phases afterwards (a rate change restarts from them).
    alignas(16) float values[blockLength]{};
    alignas(16) float phases1[blockLength]{};
    alignas(16) float phases2[blockLength]{};
    alignas(16) float phases3[blockLength]{};
    int position = 0;
    int computed = 0;
};
