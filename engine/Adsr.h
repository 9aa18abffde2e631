#pragma once

#include <cmath>
#include <type_traits>

// One envelope generator. Every segment is a one-pole curve whose coefficient is proportional to
// the segment time; the attack aims past 1 (at 1.6) so it ends in finite time with a rounded top,
// the decay speeds up near the peak, and the release slows near full level.
class Adsr
{
public:
    enum State
    {
        retrigger = -1, // quick fall before a new attack
        attack = 0,
        decay = 1, // decay, then sustain
        release = 3,
        idle = 4,
    };

    explicit Adsr(double sampleRate = 44100.0) { setSampleRate(sampleRate); }

    void setSampleRate(double sampleRate)
    {
        rateScale = 3.5 * sampleRate;
        lastAttack = lastDecay = lastRelease = -1.0;
        fastReleaseCoefficient = sampleRate * 0.00045351473922902497;
    }

    // A note-on: an envelope still rising or holding with some level first falls quickly,
    // anything else (released, idle, silent) starts its attack from where it is.
    void startAttack() noexcept { state = (state < release && value > 0.0) ? retrigger : attack; }

    double tick(bool gate, double attackTime, double decayTime, double sustain, double releaseTime) noexcept
    {
        return tick(gate, attackTime, decayTime, sustain, [releaseTime] { return releaseTime; });
    }

    // The same with the release time asked of releaseTimeOf() only while the envelope releases,
    // for an owner whose release time takes reading settings.
    template <typename ReleaseTimeOf,
              typename = std::enable_if_t<std::is_invocable_r_v<double, ReleaseTimeOf&>>>
    double tick(bool gate, double attackTime, double decayTime, double sustain,
                ReleaseTimeOf&& releaseTimeOf) noexcept
    {
        // A coefficient is a pure function of its time, so it is brought up to date only in the
        // segment that uses it: a held note then pays for one comparison, not three.
        if (gate && state == decay)
            return decayStep(decayTime, sustain);
        if (gate && state != release)
        {
            switch (state)
            {
            case retrigger:
            {
                const double f = fastReleaseCoefficient;
                value = value * f / (f + 1.0);
                if (value <= 0.4 || quickRetrigger)
                    state = attack;
                break;
            }
            case attack:
            {
                updateCoefficient(attackTime, lastAttack, attackCoefficient, 1.4, 0.00028);
                const double c = 0.8 * attackCoefficient;
                value = (value * c + 1.6) / (c + 1.0);
                if (value >= 1.0)
                {
                    state = decay;
                    value = 1.0;
                }
                break;
            }
            default:
                break;
            }
            return value;
        }

        state = release;
        updateCoefficient(releaseTimeOf(), lastRelease, releaseCoefficient, 2.8, 0.000224);
        const double fromTop = 1.0 - value;
        const double g = (fromTop * fromTop * fromTop * -0.4 + 0.6) * releaseCoefficient;
        value = (value * g - 0.0001) / (g + 1.0);
        if (value <= 0.0)
        {
            state = idle;
            value = 0.0;
        }
        return value;
    }

    int state = idle;
    double rateScale = 0.0;
    double lastAttack = -1.0;
    double lastDecay = -1.0;
    double lastRelease = -1.0;
    double value = 0.0;
    double attackCoefficient = 0.0;
    double decayCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double fastReleaseCoefficient = 0.0;
    bool quickRetrigger = false;

private:
    double decayStep(double decayTime, double sustain) noexcept
    {
        // At the sustain level a step lands below it and is lifted back to it: the decay aims
        // 1e-6 under the level, far more than the rounding of the step for any decay time.
        if (value == sustain)
            return value;
        updateCoefficient(decayTime, lastDecay, decayCoefficient, 2.5, 0.0005);
        const double h = decayCoefficient * (value > 0.8 ? 4.84 - 4.8 * value : 0.8);
        const double next = (sustain - 0.000001 + value * h) / (h + 1.0);
        value = next > sustain ? next : sustain;
        return value;
    }

    void updateCoefficient(double time, double& lastTime, double& coefficient, double scale,
                           double offset) noexcept
    {
        if (time != lastTime)
        {
            lastTime = time;
            coefficient = (time * scale + offset) * rateScale;
        }
    }
};
