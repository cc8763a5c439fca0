#include "engine/BlendEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;

// A time at or below zero (the second sequencer can push one there) would make the
// coefficient negative and the envelope diverge; it counts as an instant response.
constexpr float shortestTimeMs = 1.0e-6f;

float envelopeCoefficient (float sampleRate, float timeMs) noexcept
{
    if (! (timeMs > 0.0f))
        timeMs = shortestTimeMs;
    return 1.0f - std::exp (-1.0f / (sampleRate * timeMs * 0.001f));
}

struct EnvelopeFollower
{
    float attack, release;

    // One step on the stored envelope; a state made non-finite by bad input restarts from silence.
    float step (float& envelope, float in) const noexcept
    {
        const float level = std::abs (in);
        envelope += (level - envelope) * (level > envelope ? attack : release);
        if (! std::isfinite (envelope))
            envelope = 0.0f;
        return envelope;
    }
};

EnvelopeFollower followerFor (double sampleRate, const SidechainParams& params) noexcept
{
    const float sr = (float) sampleRate;
    return { envelopeCoefficient (sr, params.attackMs), envelopeCoefficient (sr, params.releaseMs) };
}
} // namespace

void BlendEngine::processSidechainDuck (int channel, const float* x, const float* y, float* out, int numSamples,
                                        double sampleRate, const SidechainParams& params)
{
    const auto follower = followerFor (sampleRate, params);
    const float threshold = params.threshold / 100.0f;
    const float depth = params.depth / 100.0f;
    const float span = std::max (1.0f - threshold, 0.01f);
    float& envelope = duckEnvelope[static_cast<size_t> (channel)];

    for (int i = 0; i < numSamples; ++i)
    {
        const float env = follower.step (envelope, x[i]);
        // An envelope of 0.25 already counts as full level for the duck.
        const float gain = std::clamp ((std::min (4.0f * env, 1.0f) - threshold) / span, 0.0f, 1.0f);
        out[i] = (1.0f - gain * depth) * y[i];
    }
}

void BlendEngine::processAmplitudeFollow (int channel, const float* x, const float* y, float* out, int numSamples,
                                          double sampleRate, const SidechainParams& params)
{
    const auto follower = followerFor (sampleRate, params);
    const float threshold = params.threshold / 100.0f;
    const float depth = params.depth / 100.0f;
    const float span = std::max (1.0f - threshold, 0.01f);
    float& envelope = followEnvelope[static_cast<size_t> (channel)];

    for (int i = 0; i < numSamples; ++i)
    {
        const float env = follower.step (envelope, x[i]);
        const float gain = std::clamp ((env - threshold) / span, 0.0f, 1.0f);
        out[i] = (gain * depth + 1.0f - depth) * y[i];
    }
}

void BlendEngine::processAM (int channel, const float* x, const float* y, float* out, int numSamples,
                             double sampleRate, const AmParams& params)
{
    const float depth = params.depth / 100.0f;
    const float dcOffset = params.dcOffset / 100.0f;
    const float increment = params.lfoRateHz > 0.0f ? params.lfoRateHz * twoPi / (float) sampleRate : 0.0f;

    if (! (increment > 0.0f) || ! std::isfinite (increment))
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = (x[i] * depth + dcOffset) * y[i];
        return;
    }

    float& phase = amPhase[static_cast<size_t> (channel)];

    for (int i = 0; i < numSamples; ++i)
    {
        const float current = phase;
        // Kept within one turn: an ever-growing float phase would lose the increment
        // to rounding after a few minutes and freeze the oscillator.
        phase = current + increment;
        if (phase >= twoPi)
            phase = phase - twoPi < twoPi ? phase - twoPi : std::fmod (phase, twoPi);
        if (! (phase >= 0.0f && phase < twoPi))
            phase = 0.0f;

        out[i] = ((std::sin (current) + x[i]) * depth + dcOffset) * y[i];
    }
}
