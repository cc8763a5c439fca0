/*
 * Combines two signals x and y sample by sample through one of nine operations. Each sample passes
 * through balance gains, an optional opposed spectral tilt, optional tanh drive, the operation, a
 * tanh limiter and an optional half-wave rectify blend. The per-channel low-pass states in
 * mathLowpassX and mathLowpassY carry over between calls.
 */
#include "engine/BlendEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
// Any operation code outside 1 to 9 falls to the default case, a plain product without the DC
// offset.
enum MathOperation
{
    multiply = 1,
    subtract = 2,
    divide = 3,
    minimum = 4,
    maximum = 5,
    bitwiseXor = 6,
    absoluteDifference = 7,
    signMultiply = 8,
    add = 9
};

// 2 pi times 700 Hz: the corner of the tilt's one-pole low-passes.
constexpr float tiltCornerRadiansPerSecond = 4398.23f;
constexpr float tiltThreshold = 0.0001f;
constexpr float smallestDivisor = 0.001f;

// Three of the operations can jump to full scale on quiet input; only they are tamed.
bool isTamed (int operation) noexcept
{
    return operation == divide || operation == bitwiseXor || operation == signMultiply;
}

// One low-pass step; a state made non-finite by bad input starts again from silence.
inline float stepLowpass (float& state, float in, float coefficient) noexcept
{
    state = in * (1.0f - coefficient) + coefficient * state;
    if (! std::isfinite (state))
        state = 0.0f;
    return state;
}

inline float combine (int operation, float a1, float a2, float dcOffset) noexcept
{
    switch (operation)
    {
        case multiply:           return (a1 + dcOffset) * a2;
        case subtract:           return a1 - a2;
        case divide:
        {
            // The divisor keeps its sign but has a magnitude of at least 0.001, and zero or NaN
            // gives +0.001; with a1 = 0.5 and a2 = 0.0002 the quotient is 500, clamped to 1.
            const float divisor = std::abs (a2) >= smallestDivisor ? a2
                                : (a2 < 0.0f ? -smallestDivisor : smallestDivisor);
            return std::clamp (a1 / divisor, -1.0f, 1.0f);
        }
        case minimum:            return std::min (a1, a2);
        case maximum:            return std::max (a1, a2);
        case bitwiseXor:
            // Both samples become 16-bit words, are XORed, and the result is scaled back to about
            // -1 to 1.
            return (float) (int16_t) (BlendEngine::toInt16 (a1) ^ BlendEngine::toInt16 (a2)) / 32767.0f;
        case absoluteDifference: return std::abs (a1 - a2);
        case signMultiply:       return a2 >= 0.0f ? a1 : -a1;
        case add:                return a1 + a2;
        default:                 return a1 * a2;
    }
}
} // namespace

void BlendEngine::processMath (int channel, const float* x, const float* y, float* out, int numSamples,
                               double sampleRate, const MathParams& params)
{
    if (numSamples < 1)
        return;

    const int operation = params.operation;
    // A balance of 50 gives both inputs unity gain; 0 doubles x and silences y.
    const float balance = params.balance / 100.0f;
    const float gainX = 2.0f * (1.0f - balance);
    const float gainY = 2.0f * balance;
    const float rectify = params.rectify / 100.0f;
    // A tame of 100 caps the tamed operations at 0.15.
    const float tameLimit = isTamed (operation) ? 1.0f - 0.85f * std::clamp (params.tame / 100.0f, 0.0f, 1.0f) : 1.0f;

    const float drive = std::clamp (params.drive / 100.0f, 0.0f, 1.0f);
    const bool driveOn = params.drive > 0.0f;
    const float preGain = std::pow (10.0f, 1.5f * drive);
    const float postGain = operation == multiply ? std::pow (10.0f, -drive) : std::pow (10.0f, -drive / 2.0f);
    // Dividing by tameLimit before the tanh and multiplying after keeps the small-signal gain at
    // postGain while peaks approach tameLimit.
    const float limiterInputGain = postGain / tameLimit;

    const float dcOffset = std::clamp (params.dcOffset / 100.0f, 0.0f, 1.0f);
    const float tilt = std::clamp (params.tilt / 100.0f, -1.0f, 1.0f);
    const bool tiltOn = std::abs (tilt) > tiltThreshold;
    // At 44100 Hz this is about 0.905.
    const float lowpassCoefficient = std::exp (-tiltCornerRadiansPerSecond / std::max ((float) sampleRate, 1.0f));

    // The channel is not range-checked, so it must index the low-pass arrays.
    const auto c = static_cast<size_t> (channel);
    float& lowpassX = mathLowpassX[c];
    float& lowpassY = mathLowpassY[c];

    for (int i = 0; i < numSamples; ++i)
    {
        float a = x[i];
        float b = y[i];

        // The low-passes run even with the tilt off, so turning it on starts from settled states.
        const float lowX = stepLowpass (lowpassX, a, lowpassCoefficient);
        const float lowY = stepLowpass (lowpassY, b, lowpassCoefficient);

        if (tiltOn)
        {
            // Low frequencies, where the sample is close to lowX, are scaled by 1 - tilt and high
            // ones by 1 + tilt; y gets the opposite tilt.
            a = a + (a - 2.0f * lowX) * tilt;
            b = b - (b - 2.0f * lowY) * tilt;
        }

        float a1 = a * gainX;
        float a2 = b * gainY;

        if (driveOn)
        {
            a1 = std::tanh (a1 * preGain);
            a2 = std::tanh (a2 * preGain);
        }

        float o = std::tanh (combine (operation, a1, a2, dcOffset) * limiterInputGain) * tameLimit;

        // A rectify of 1 drops every negative sample, and values between blend toward that.
        if (rectify > 0.0f)
            o = rectify * std::max (o, 0.0f) + (1.0f - rectify) * o;

        out[i] = o;
    }
}

int16_t BlendEngine::toInt16 (float s) noexcept
{
    // Full scale maps to 32767, and anything below -32768 is held there.
    const float scaled = 32767.0f * s;
    if (scaled < -32768.0f)
        return -32768;
    // A NaN has no word; converting it would be undefined.
    if (std::isnan (scaled))
        return 0;
    return (int16_t) std::min (scaled, 32767.0f);
}
