#include "engine/BlendEngine.h"
#include "engine/SpectralFrameScheme.h"

#include <limits>

namespace
{
// Per-frame smoothing coefficient for a time in milliseconds. A time at or below
// zero (or one too short for the frame rate) follows at once instead of giving a
// negative or non-finite coefficient.
float envelopeCoefficient (float frameRate, float timeMs) noexcept
{
    const float framesPerTimeConstant = frameRate * timeMs * 0.001f;
    if (! (framesPerTimeConstant > 0.0f))
        return 1.0f;
    return 1.0f - std::exp (-1.0f / framesPerTimeConstant);
}
} // namespace

void BlendEngine::setupFftVocoder (int resolution, int numChannels, double sampleRate, const VocoderParams& params)
{
    auto& g = fftVocoder;
    const int order = spectralframes::clampedOrder (resolution);

    if (order != g.order || numChannels != g.numChannels || sampleRate != g.sampleRate)
    {
        const int size = 1 << order;
        g.order = order;
        g.fftSize = size;
        g.hopSize = size / 4;
        g.numChannels = numChannels;
        g.sampleRate = sampleRate;

        // Storage exists from prepare for the channels that process can name; a setup
        // called on its own makes it here.
        if (numChannels > 0)
            reserveSpectralStorage (numChannels);
        g.window = transforms.isPrepared() ? transforms.window (order) : nullptr;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = g.channelStates[(size_t) c];
            spectralframes::restartRings (channel, channel.carrierRing, channel.modulatorRing, size);
            std::fill_n (channel.envelope.begin(), size / 2 + 1, 0.0f);
        }

        g.attackMsCache = -1.0f;
        g.releaseMsCache = -1.0f;
        g.emphasisDbCache = std::numeric_limits<float>::quiet_NaN();
    }

    if (params.attackMs != g.attackMsCache || params.releaseMs != g.releaseMsCache)
    {
        g.attackMsCache = params.attackMs;
        g.releaseMsCache = params.releaseMs;
        const float frameRate = (float) g.sampleRate / (float) g.hopSize;
        g.attackCoeff = envelopeCoefficient (frameRate, params.attackMs);
        g.releaseCoeff = envelopeCoefficient (frameRate, params.releaseMs);
    }

    if (params.hfEmphasisDb != g.emphasisDbCache || std::isnan (params.hfEmphasisDb) || std::isnan (g.emphasisDbCache))
    {
        g.emphasisDbCache = params.hfEmphasisDb;
        g.emphasisGain = std::pow (10.0f, params.hfEmphasisDb / 20.0f);
    }
}

void BlendEngine::processFftVocoder (int channel, const float* x, const float* y, float* out, int numSamples)
{
    auto& g = fftVocoder;
    if (numSamples < 1)
        return;

    if (channel < 0 || channel >= g.numChannels)
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    auto& state = g.channelStates[(size_t) channel];
    spectralframes::stepRings (state, state.carrierRing.data(), state.modulatorRing.data(), g.fftSize, g.hopSize,
                               y, x, out, numSamples, [&] { processFftVocoderFrame (state); });
}

void BlendEngine::processFftVocoderFrame (StftChannel& state)
{
    auto& g = fftVocoder;
    const int half = g.fftSize / 2;
    const auto frame = frameTransformsFor (g.order);

    const float* carrier = frame.analyseFirst (state.carrierRing.data(), state.writeIndex);
    const float* modulator = frame.analyseSecond (state.modulatorRing.data(), state.writeIndex);
    float* spectrum = frame.clearedOutputSpectrum();

    const float emphasisSlope = g.emphasisGain - 1.0f;
    const float inverseHalf = 1.0f / (float) half; // exact: half is a power of two
    const float attackCoeff = g.attackCoeff, releaseCoeff = g.releaseCoeff;
    float* envelope = state.envelope.data();

    // Written as selects rather than branches, so that the compiler runs it in SIMD lanes.
    for (int k = 0; k <= half; ++k)
    {
        const float carrierMagnitude = spectralframes::magnitude (carrier + 2 * k);
        const float modulatorMagnitude = spectralframes::magnitude (modulator + 2 * k);

        const float previous = envelope[k];
        const float coefficient = modulatorMagnitude > previous ? attackCoeff : releaseCoeff;
        const float smoothed = (modulatorMagnitude - previous) * coefficient + previous;

        // A non-finite input sample would otherwise stay in the envelope for good.
        const float kept = std::abs (smoothed) <= std::numeric_limits<float>::max() ? smoothed : 0.0f;
        envelope[k] = kept;

        // A carrier bin of 1e-10 or less stays silent; the guard only keeps its lane's
        // unused quotient finite.
        const bool audible = carrierMagnitude > 1.0e-10f;
        const float gain = ((float) k * inverseHalf * emphasisSlope + 1.0f) * kept / (audible ? carrierMagnitude : 1.0f);
        spectrum[2 * k] = audible ? gain * carrier[2 * k] : 0.0f;
        spectrum[2 * k + 1] = audible ? gain * carrier[2 * k + 1] : 0.0f;
    }

    frame.overlapAdd (state.outputRing.data(), state.writeIndex);
}
