#include "engine/BlendEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int lineLength = BlendEngine::delayLineLength;
constexpr int lineMask = lineLength - 1;
constexpr int nominalDelay = lineLength / 2;   // the 1024 samples of latency both kernels report
constexpr float maxFmHalfWindow = 1022.0f;     // keeps the FM delay between 2 and 2046 samples

static_assert ((lineLength & lineMask) == 0, "the delay lines wrap with a mask");

// Brings a read position into [0, lineLength) in bounded time. A position that is not
// finite never becomes an index: it falls back to the nominal read point.
template <typename Real>
Real wrapReadPosition (Real position, Real nominal) noexcept
{
    if (! std::isfinite (position))
        position = nominal;
    const Real length = (Real) lineLength;
    if (position < 0 || position >= length)
        position -= length * std::floor (position / length);
    // Rounding can land exactly on the length (a tiny negative plus the length); that is 0.
    if (! (position >= 0 && position < length))
        position = 0;
    return position;
}

template <typename Real>
float readInterpolated (const float* line, Real position) noexcept
{
    const int index = (int) position;
    const float fraction = (float) (position - (Real) index);
    return (1.0f - fraction) * line[index] + fraction * line[(index + 1) & lineMask];
}

// The scrub offset stays within -lineLength..lineLength (both ends included), wrapped
// arithmetically: the same result as subtracting the length one turn at a time, without
// a loop that a large velocity could keep running for thousands of turns.
double wrapScrubOffset (double offset) noexcept
{
    const double length = lineLength;
    if (offset > length)
        offset -= length * std::ceil ((offset - length) / length);
    else if (offset < -length)
        offset += length * std::ceil ((-length - offset) / length);
    // Only reachable where the double has lost all precision below the length.
    if (! (offset >= -length && offset <= length))
        offset = 0.0;
    return offset;
}
} // namespace

void BlendEngine::processFM (int channel, const float* x, const float* y, float* out, int numSamples,
                             double sampleRate, const FmParams& fm, const WsParams& ws)
{
    const float feedback = fm.feedback / 100.0f;
    const float windowHalf = (float) sampleRate * std::clamp (ws.windowMs, 1.0f, 50.0f) * 0.001f * 0.5f;
    const float halfWindow = windowHalf > 0.0f ? std::min (windowHalf, maxFmHalfWindow) : 0.0f;
    const float depthSamples = fm.depth / 100.0f * halfWindow;
    const float drive = std::clamp (ws.drive / 100.0f, 0.0f, 2.0f);
    const float smoothing = 0.99f * std::clamp (ws.smoothing / 100.0f, 0.0f, 1.0f);

    const auto c = static_cast<size_t> (channel);
    float* line = fmDelayLines[c].data();
    int& writeIndex = fmWriteIndex[c];
    float& smoothedOffset = fmSmoothedOffset[c];
    float& feedbackSample = fmFeedbackSample[c];

    for (int i = 0; i < numSamples; ++i)
    {
        line[writeIndex] = y[i];
        writeIndex = (writeIndex + 1) & lineMask;

        smoothedOffset = (drive * x[i] + feedback * feedbackSample) * depthSamples * (1.0f - smoothing)
                         + smoothing * smoothedOffset;
        // One bad input sample must not leave the smoothing (and so the read point) broken for good.
        if (! std::isfinite (smoothedOffset))
            smoothedOffset = 0.0f;

        const float nominal = (float) (writeIndex - 1 - nominalDelay);
        const float position = wrapReadPosition (std::clamp (smoothedOffset, -halfWindow, halfWindow) + nominal,
                                                 nominal < 0.0f ? nominal + (float) lineLength : nominal);
        const float v = readInterpolated (line, position);

        feedbackSample = std::isfinite (v) ? std::tanh (v) : 0.0f;
        out[i] = v;
    }
}

void BlendEngine::processScrub (int channel, const float* x, const float* y, float* out, int numSamples,
                                const ScrubParams& params)
{
    const double follow = 1.0 - 0.99 * std::clamp ((double) params.smoothing / 100.0, 0.0, 1.0);
    const double scale = params.scale;
    const double biasVelocity = params.bias * 0.01;

    const auto c = static_cast<size_t> (channel);
    float* history = scrubHistory[c].data();
    int& writeIndex = scrubWriteIndex[c];
    double& offset = scrubOffset[c];
    double& velocity = scrubVelocity[c];

    for (int i = 0; i < numSamples; ++i)
    {
        history[writeIndex] = x[i];
        writeIndex = (writeIndex + 1) & lineMask;

        const double nextVelocity = velocity + ((double) y[i] * scale + biasVelocity - velocity) * follow;
        // A non-finite target is skipped rather than kept: the wheel holds its last speed.
        if (std::isfinite (nextVelocity))
            velocity = nextVelocity;

        offset = wrapScrubOffset (offset + velocity);

        const double nominal = (double) (writeIndex - 1 - nominalDelay);
        const double position = wrapReadPosition (nominal + offset, nominal < 0.0 ? nominal + lineLength : nominal);
        out[i] = readInterpolated (history, position);
    }
}
