#include "engine/BlendEngine.h"
#include "engine/SpectralFrameScheme.h"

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

// Position of bin k between DC (0) and Nyquist (1).
inline float binPosition (int k, int half) noexcept { return (float) k / (float) half; }
} // namespace

void BlendEngine::processSpectralGateFrame (SpectralChannel& state, const SpectralGateParams& params)
{
    runBlockFrame (frameTransformsFor (spectralGate.order), state, [&params] (const float* xs, float* ys, float* outs, int half)
    {
        // Y's magnitudes replace its real parts: the decision pass needs nothing else of Y.
        float loudest = 1.0e-10f;
        for (int k = 0; k <= half; ++k)
        {
            const float magnitude = spectralframes::magnitude (ys + 2 * k);
            ys[2 * k] = magnitude;
            loudest = std::max (loudest, magnitude);
        }

        const float threshold = std::clamp (params.threshold / 100.0f, 0.0f, 1.0f);
        const float tilt = params.tilt / 100.0f;

        for (int k = 0; k <= half; ++k)
        {
            const float f = binPosition (k, half);
            const float limit = std::max (((2.0f * f - 1.0f) * tilt + 1.0f) * threshold, 0.0f) * loudest;
            if (ys[2 * k] >= limit)
            {
                outs[2 * k] = xs[2 * k];
                outs[2 * k + 1] = xs[2 * k + 1];
            }
        }
    });
}

void BlendEngine::processPhaseSwapFrame (SpectralChannel& state, const PhaseSwapParams& params)
{
    runBlockFrame (frameTransformsFor (phaseSwap.order), state, [&params] (const float* xs, const float* ys, float* outs, int half)
    {
        constexpr float pi = 3.1415927f;
        constexpr float twoPi = 6.2831855f;
        const float amount = std::clamp (params.amount / 100.0f, 0.0f, 1.0f);
        const float tilt = params.tilt / 100.0f;

        for (int k = 0; k <= half; ++k)
        {
            const float f = binPosition (k, half);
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

            // With the full weight the bin takes Y's phase whole: Y's unit vector gives its
            // cosine and sine without the round trip through angles (the same to float precision).
            if (weight == 1.0f)
            {
                const float reY = ys[2 * k], imY = ys[2 * k + 1];
                const float magnitudeY = std::sqrt (reY * reY + imY * imY);
                if (magnitudeY > 0.0f && std::isfinite (magnitudeY))
                {
                    const float scale = magnitude / magnitudeY;
                    outs[2 * k] = reY * scale;
                    outs[2 * k + 1] = imY * scale;
                    continue;
                }
            }

            const float phaseX = std::atan2 (imX, reX);
            const float phaseY = std::atan2 (ys[2 * k + 1], ys[2 * k]);
            float difference = phaseY - phaseX;
            difference -= std::floor ((difference + pi) / twoPi) * twoPi;
            const float phase = difference * weight + phaseX;
            outs[2 * k] = std::cos (phase) * magnitude;
            outs[2 * k + 1] = std::sin (phase) * magnitude;
        }
    });
}

void BlendEngine::processBinInterleaveFrame (SpectralChannel& state, const BinInterleaveParams& params)
{
    runBlockFrame (frameTransformsFor (binInterleave.order), state, [&params] (const float* xs, const float* ys, float* outs, int half)
    {
        const int chunk = std::clamp (params.chunkBins, 1, 8);
        const float tilt = std::clamp (params.tilt / 100.0f, -1.0f, 1.0f);

        for (int k = 0; k <= half; ++k)
        {
            const float f = binPosition (k, half);
            const float select = (2.0f * f - 1.0f) * tilt + (float) ((k / chunk) & 1);
            const float* source = select > 0.5f ? ys : xs;
            outs[2 * k] = source[2 * k];
            outs[2 * k + 1] = source[2 * k + 1];
        }
    });
}
