#include "engine/BlendEngine.h"
#include "engine/SpectralFrameScheme.h"

#include <cstdint>
#include <cstring>
#include <limits>

// Frame rules of the spectral gate, phase swap and bin interleave: each frame
// analyses X and Y, fills the output spectrum bin by bin from 0 to N/2, and
// overlap-adds its inverse.

namespace
{
template <typename BinRule>
void runBlockFrame (const spectralframes::FrameTransforms& transforms, SpectralChannel& state, BinRule&& rule)
{
    float* xs = transforms.analyseFirst (state.xRing.data(), state.writeIndex);
    float* ys = transforms.analyseSecond (state.yRing.data(), state.writeIndex);
    float* outs = transforms.clearedOutputSpectrum();

    rule (xs, ys, outs, transforms.getSize() / 2);

    transforms.overlapAdd (state.outputRing.data(), state.writeIndex);
}

constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

// Position of bin k between DC (0) and Nyquist (1). half is a power of two, so multiplying
// by its reciprocal is exact: the same as dividing, without a division per bin.
inline float binPosition (int k, float inverseHalf) noexcept { return (float) k * inverseHalf; }

// The value when `keep` holds, else +0: a mask over its bits, which has no branch.
inline float keptIf (bool keep, float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    bits &= keep ? ~0u : 0u;
    std::memcpy (&value, &bits, sizeof (bits));
    return value;
}

// The largest of atLeast and the magnitudes at even positions 0 to 2 half, NaN ignored.
// Four running maxima that do not wait on one another, where one would wait on every
// comparison; a maximum is exact, so their order changes nothing.
float largestMagnitude (const float* magnitudes, int half, float atLeast) noexcept
{
    float lanes[4] { atLeast, atLeast, atLeast, atLeast };
    int k = 0;
    for (; k + 3 <= half; k += 4)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = std::max (lanes[lane], magnitudes[2 * (k + lane)]);
    for (; k <= half; ++k)
        lanes[0] = std::max (lanes[0], magnitudes[2 * k]);
    return std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
}

// Y's unit vector gives a bin Y's phase without the round trip through angles (the
// same to float precision), unless Y has no direction to give.
inline bool hasUsablePhase (float magnitudeY) noexcept
{
    return magnitudeY > 0.0f && magnitudeY <= std::numeric_limits<float>::max();
}

// X's phase moved by `weight` of the shortest way to Y's, at X's magnitude.
inline void rotateTowards (float reX, float imX, float magnitude, float reY, float imY, float weight, float* out) noexcept
{
    const float phaseX = std::atan2 (imX, reX);
    const float phaseY = std::atan2 (imY, reY);
    float difference = phaseY - phaseX;
    difference -= std::floor ((difference + pi) / twoPi) * twoPi;
    const float phase = difference * weight + phaseX;
    out[0] = std::cos (phase) * magnitude;
    out[1] = std::sin (phase) * magnitude;
}

// Every bin at the full weight: X's magnitude on Y's phase. The division is guarded so
// that the selects run in SIMD lanes; bins without a usable phase of Y are done after.
void takeMagnitudeOfXAndPhaseOfY (const float* xs, const float* ys, float* outs, int half) noexcept
{
    int unusableBins = 0;
    for (int k = 0; k <= half; ++k)
    {
        const float reX = xs[2 * k], imX = xs[2 * k + 1];
        const float reY = ys[2 * k], imY = ys[2 * k + 1];
        const float magnitude = std::sqrt (reX * reX + imX * imX);
        const float magnitudeY = std::sqrt (reY * reY + imY * imY);
        const bool usable = hasUsablePhase (magnitudeY);
        const float scale = magnitude / (usable ? magnitudeY : 1.0f);
        outs[2 * k] = reY * scale;
        outs[2 * k + 1] = imY * scale;
        unusableBins += usable ? 0 : 1;
    }

    if (unusableBins > 0)
        for (int k = 0; k <= half; ++k)
            if (! hasUsablePhase (std::sqrt (ys[2 * k] * ys[2 * k] + ys[2 * k + 1] * ys[2 * k + 1])))
            {
                const float reX = xs[2 * k], imX = xs[2 * k + 1];
                rotateTowards (reX, imX, std::sqrt (reX * reX + imX * imX), ys[2 * k], ys[2 * k + 1], 1.0f, outs + 2 * k);
            }
}
} // namespace

void BlendEngine::processSpectralGateFrame (SpectralChannel& state, const SpectralGateParams& params)
{
    runBlockFrame (frameTransformsFor (spectralGate.order), state, [&params] (const float* xs, float* ys, float* outs, int half)
    {
        // Y's magnitudes replace its real parts: the decision pass needs nothing else of Y.
        for (int k = 0; k <= half; ++k)
            ys[2 * k] = spectralframes::magnitude (ys + 2 * k);

        const float loudest = largestMagnitude (ys, half, 1.0e-10f);

        const float threshold = std::clamp (params.threshold / 100.0f, 0.0f, 1.0f);
        const float tilt = params.tilt / 100.0f;
        const float inverseHalf = 1.0f / (float) half;

        // Masks rather than branches: the verdicts of noise are unpredictable, and the
        // compiler runs masks in SIMD lanes.
        for (int k = 0; k <= half; ++k)
        {
            const float f = binPosition (k, inverseHalf);
            const float tilted = ((2.0f * f - 1.0f) * tilt + 1.0f) * threshold;
            const float limit = (tilted > 0.0f ? tilted : 0.0f) * loudest;
            const bool passes = ys[2 * k] >= limit;
            outs[2 * k] = keptIf (passes, xs[2 * k]);
            outs[2 * k + 1] = keptIf (passes, xs[2 * k + 1]);
        }
    });
}

void BlendEngine::processPhaseSwapFrame (SpectralChannel& state, const PhaseSwapParams& params)
{
    runBlockFrame (frameTransformsFor (phaseSwap.order), state, [&params] (const float* xs, const float* ys, float* outs, int half)
    {
        const float amount = std::clamp (params.amount / 100.0f, 0.0f, 1.0f);
        const float tilt = params.tilt / 100.0f;
        const float inverseHalf = 1.0f / (float) half;

        // Without tilt every bin has the same weight; the two ends of the range, the
        // defaults among them, then need no angles at all and run in SIMD lanes.
        if (tilt == 0.0f && (amount == 0.0f || amount == 1.0f))
        {
            if (amount == 0.0f)
                std::copy (xs, xs + 2 * (half + 1), outs);
            else
                takeMagnitudeOfXAndPhaseOfY (xs, ys, outs, half);
            return;
        }

        for (int k = 0; k <= half; ++k)
        {
            const float f = binPosition (k, inverseHalf);
            const float weight = std::clamp (((2.0f * f - 1.0f) * tilt + 1.0f) * amount, 0.0f, 1.0f);
            const float reX = xs[2 * k], imX = xs[2 * k + 1];

            // With no weight the phase is X's own (d * 0 + pX is pX for any finite d),
            // so X's bin is copied as it is and none of the four transcendentals run.
            if (weight == 0.0f)
            {
                outs[2 * k] = reX;
                outs[2 * k + 1] = imX;
                continue;
            }

            const float magnitude = std::sqrt (reX * reX + imX * imX);

            if (weight == 1.0f)
            {
                const float reY = ys[2 * k], imY = ys[2 * k + 1];
                const float magnitudeY = std::sqrt (reY * reY + imY * imY);
                if (hasUsablePhase (magnitudeY))
                {
                    const float scale = magnitude / magnitudeY;
                    outs[2 * k] = reY * scale;
                    outs[2 * k + 1] = imY * scale;
                    continue;
                }
            }

            rotateTowards (reX, imX, magnitude, ys[2 * k], ys[2 * k + 1], weight, outs + 2 * k);
        }
    });
}

void BlendEngine::processBinInterleaveFrame (SpectralChannel& state, const BinInterleaveParams& params)
{
    runBlockFrame (frameTransformsFor (binInterleave.order), state, [&params] (const float* xs, const float* ys, float* outs, int half)
    {
        const int chunk = std::clamp (params.chunkBins, 1, 8);
        const float tilt = std::clamp (params.tilt / 100.0f, -1.0f, 1.0f);
        const float inverseHalf = 1.0f / (float) half;

        // The parity of k / chunk, counted along rather than divided out at every bin.
        int parity = 0, inChunk = 0;
        for (int k = 0; k <= half; ++k)
        {
            const float f = binPosition (k, inverseHalf);
            const float select = (2.0f * f - 1.0f) * tilt + (float) parity;
            const float* source = select > 0.5f ? ys : xs;
            outs[2 * k] = source[2 * k];
            outs[2 * k + 1] = source[2 * k + 1];

            if (++inChunk == chunk)
            {
                inChunk = 0;
                parity ^= 1;
            }
        }
    });
}
