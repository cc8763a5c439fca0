#include "engine/BlendEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Lanes = juce::dsp::SIMDRegister<float>;
using LaneMask = Lanes::vMaskType;
constexpr int laneCount = (int) Lanes::SIMDNumElements;

// Samples run per pass over the bands: the per-sample partial sums stay in L1, and a
// band whose state went non-finite is reset at the end of each chunk.
constexpr int chunkLength = 64;

constexpr double fallbackSampleRate = 44100.0;
// Stands in for envelope times at or below zero, which would make the coefficient
// negative (or undefined) and the envelope diverge; it gives a coefficient of 1.
constexpr float shortestEnvelopeMs = 1.0e-6f;

static_assert (VocoderBandArrays::capacity == BlendEngine::maxFilterBankBands, "the bank holds every band count");
static_assert (VocoderBandArrays::capacity % laneCount == 0, "bands are run in whole SIMD groups");

int roundUpToLanes (int bands)
{
    return (bands + laneCount - 1) / laneCount * laneCount;
}

double usableSampleRate (double sampleRate)
{
    return (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : fallbackSampleRate;
}

float envelopeCoefficient (float sampleRate, float timeMs)
{
    if (! (timeMs > 0.0f))
        timeMs = shortestEnvelopeMs;

    return 1.0f - std::exp (-1.0f / (sampleRate * timeMs * 0.001f));
}

// Clearing the sign bit is one instruction; Lanes::abs multiplies and subtracts.
Lanes magnitude (Lanes v) noexcept
{
    return v & LaneMask::expand (0x7fffffffu);
}

LaneMask finiteLanes (Lanes v) noexcept
{
    return Lanes::lessThanOrEqual (magnitude (v), Lanes::expand (std::numeric_limits<float>::max()));
}

// Coefficients and states of one SIMD group of adjacent bands, held in registers
// while a chunk of samples runs through them.
struct BandGroup
{
    Lanes b0, b2, a1, a2, emphasisGain, invQ;
    Lanes carrierX1, carrierX2, carrierY1, carrierY2;
    Lanes modulatorX1, modulatorX2, modulatorY1, modulatorY2;
    Lanes envelope;

    void load (const VocoderBandArrays& bands, const VocoderBandStateArrays& state, int first) noexcept
    {
        b0 = Lanes::fromRawArray (bands.b0 + first);
        b2 = Lanes::fromRawArray (bands.b2 + first);
        a1 = Lanes::fromRawArray (bands.a1 + first);
        a2 = Lanes::fromRawArray (bands.a2 + first);
        emphasisGain = Lanes::fromRawArray (bands.emphasisGain + first);
        invQ = Lanes::fromRawArray (bands.invQ + first);

        carrierX1 = Lanes::fromRawArray (state.carrierX1 + first);
        carrierX2 = Lanes::fromRawArray (state.carrierX2 + first);
        carrierY1 = Lanes::fromRawArray (state.carrierY1 + first);
        carrierY2 = Lanes::fromRawArray (state.carrierY2 + first);
        modulatorX1 = Lanes::fromRawArray (state.modulatorX1 + first);
        modulatorX2 = Lanes::fromRawArray (state.modulatorX2 + first);
        modulatorY1 = Lanes::fromRawArray (state.modulatorY1 + first);
        modulatorY2 = Lanes::fromRawArray (state.modulatorY2 + first);
        envelope = Lanes::fromRawArray (state.envelope + first);
    }

    // Stores the states back; a band with any non-finite state starts again from
    // silence, so one bad input sample cannot leave the band NaN forever.
    void store (VocoderBandStateArrays& state, int first) const noexcept
    {
        const auto finite = finiteLanes (carrierX1) & finiteLanes (carrierX2) & finiteLanes (carrierY1)
                          & finiteLanes (carrierY2) & finiteLanes (modulatorX1) & finiteLanes (modulatorX2)
                          & finiteLanes (modulatorY1) & finiteLanes (modulatorY2) & finiteLanes (envelope);

        (carrierX1 & finite).copyToRawArray (state.carrierX1 + first);
        (carrierX2 & finite).copyToRawArray (state.carrierX2 + first);
        (carrierY1 & finite).copyToRawArray (state.carrierY1 + first);
        (carrierY2 & finite).copyToRawArray (state.carrierY2 + first);
        (modulatorX1 & finite).copyToRawArray (state.modulatorX1 + first);
        (modulatorX2 & finite).copyToRawArray (state.modulatorX2 + first);
        (modulatorY1 & finite).copyToRawArray (state.modulatorY1 + first);
        (modulatorY2 & finite).copyToRawArray (state.modulatorY2 + first);
        (envelope & finite).copyToRawArray (state.envelope + first);
    }

    // One sample through the group's bands; returns each band's weighted carrier.
    template <bool divideByQ>
    Lanes step (Lanes carrier, Lanes modulator, Lanes attackCoeff, Lanes releaseCoeff) noexcept
    {
        // b1 is zero for this band-pass, so its two terms are left out.
        const auto yc = b0 * carrier + b2 * carrierX2 - a1 * carrierY1 - a2 * carrierY2;
        carrierX2 = carrierX1;
        carrierX1 = carrier;
        carrierY2 = carrierY1;
        carrierY1 = yc;

        const auto ym = b0 * modulator + b2 * modulatorX2 - a1 * modulatorY1 - a2 * modulatorY2;
        modulatorX2 = modulatorX1;
        modulatorX1 = modulator;
        modulatorY2 = modulatorY1;
        modulatorY1 = ym;

        const auto e = magnitude (ym);
        const auto rising = Lanes::greaterThan (e, envelope);
        // Exact select: one of the two terms is +0.
        const auto coeff = (attackCoeff & rising) + (releaseCoeff & ~rising);
        envelope = envelope + (e - envelope) * coeff;

        if constexpr (divideByQ)
            return envelope * yc * emphasisGain * invQ;
        else
            return envelope * yc * emphasisGain;
    }
};

// Runs `groupCount` SIMD groups side by side, so that the filters' dependency chains
// of one group overlap with the others' arithmetic.
template <bool divideByQ, int groupCount>
void runBandGroups (const VocoderBandArrays& bands, VocoderBandStateArrays& state, int firstBand,
                    const float* x, const float* y, Lanes* partialSums, int length,
                    Lanes attackCoeff, Lanes releaseCoeff) noexcept
{
    BandGroup groups[groupCount];
    for (int g = 0; g < groupCount; ++g)
        groups[g].load (bands, state, firstBand + g * laneCount);

    for (int i = 0; i < length; ++i)
    {
        const auto carrier = Lanes::expand (y[i]);
        const auto modulator = Lanes::expand (x[i]);
        auto sum = groups[0].template step<divideByQ> (carrier, modulator, attackCoeff, releaseCoeff);
        for (int g = 1; g < groupCount; ++g)
            sum = sum + groups[g].template step<divideByQ> (carrier, modulator, attackCoeff, releaseCoeff);
        partialSums[i] = partialSums[i] + sum;
    }

    for (int g = 0; g < groupCount; ++g)
        groups[g].store (state, firstBand + g * laneCount);
}
} // namespace

VocoderBand VocoderBandArrays::get (int band) const noexcept
{
    const auto i = (size_t) std::clamp (band, 0, capacity - 1);
    return { b0[i], b1[i], b2[i], a1[i], a2[i], emphasisGain[i], invQ[i] };
}

VocoderBandState VocoderBandStateArrays::get (int band) const noexcept
{
    const auto i = (size_t) std::clamp (band, 0, capacity - 1);
    return { carrierX1[i], carrierX2[i], carrierY1[i], carrierY2[i],
             modulatorX1[i], modulatorX2[i], modulatorY1[i], modulatorY2[i], envelope[i] };
}

VocoderBandState BlendEngine::getFilterBankBandState (int channel, int band) const noexcept
{
    if (channel < 0 || channel >= (int) bandStates.size())
        return {};

    return bandStates[(size_t) channel].get (band);
}

void BlendEngine::resetFilterBank (int numChannels)
{
    std::fill (std::begin (bands.b0), std::end (bands.b0), 0.0f);
    std::fill (std::begin (bands.b1), std::end (bands.b1), 0.0f);
    std::fill (std::begin (bands.b2), std::end (bands.b2), 0.0f);
    std::fill (std::begin (bands.a1), std::end (bands.a1), 0.0f);
    std::fill (std::begin (bands.a2), std::end (bands.a2), 0.0f);
    std::fill (std::begin (bands.emphasisGain), std::end (bands.emphasisGain), 1.0f);
    std::fill (std::begin (bands.invQ), std::end (bands.invQ), 1.0f);

    // clear() then resize() value-initialises every channel and keeps the storage.
    bandStates.clear();
    bandStates.resize ((size_t) std::max (numChannels, 0));

    bandCount = 0;
    bankChannels = 0;
    bankSampleRate = 0.0;
}

void BlendEngine::setupFilterBankVocoder (int numBands, int numChannels, double sampleRate, const VocoderParams& params)
{
    numBands = std::clamp (numBands, 0, maxFilterBankBands);
    sampleRate = usableSampleRate (sampleRate);
    const auto sr = (float) sampleRate;

    if (numBands != bandCount || numChannels != bankChannels || sampleRate != bankSampleRate)
    {
        bandCount = numBands;
        bankChannels = numChannels;
        bankSampleRate = sampleRate;

        const float base = sr * 0.5f / 20.0f;
        const auto bandsF = (float) numBands;
        for (int i = 0; i < numBands; ++i)
        {
            const float lo = 20.0f * std::pow (base, (float) i / bandsF);
            const float hi = 20.0f * std::pow (base, (float) (i + 1) / bandsF);
            const float fc = std::sqrt (lo * hi);
            const float w = fc * 6.2831855f / sr;
            const float q = fc / std::max (1.0f, hi - lo);
            const float sinW = std::sin (w);
            const float alpha = sinW / (2.0f * q);
            const float a0 = 1.0f + alpha;

            bands.b0[i] = 0.5f * sinW / a0;
            bands.b1[i] = 0.0f;
            bands.b2[i] = -0.5f * sinW / a0;
            bands.a1[i] = -2.0f * std::cos (w) / a0;
            bands.a2[i] = (1.0f - alpha) / a0;
            bands.invQ[i] = 1.0f / std::max (q, 0.001f);
        }

        // The lanes that pad the last SIMD group get silent filters.
        const int paddedBands = roundUpToLanes (numBands);
        for (int i = numBands; i < paddedBands; ++i)
            bands.b0[i] = bands.b1[i] = bands.b2[i] = bands.a1[i] = bands.a2[i] = 0.0f;

        const auto channelsToClear = std::min ((size_t) std::max (numChannels, 0), bandStates.size());
        for (size_t c = 0; c < channelsToClear; ++c)
        {
            auto& s = bandStates[c];
            for (auto* field : { s.carrierX1, s.carrierX2, s.carrierY1, s.carrierY2,
                                 s.modulatorX1, s.modulatorX2, s.modulatorY1, s.modulatorY2, s.envelope })
                std::fill (field, field + paddedBands, 0.0f);
        }

        bankAttackMs = -1.0f;
        bankReleaseMs = -1.0f;
        bankEmphasisDb = std::numeric_limits<float>::quiet_NaN();
    }

    if (params.attackMs != bankAttackMs || params.releaseMs != bankReleaseMs)
    {
        bankAttackMs = params.attackMs;
        bankReleaseMs = params.releaseMs;
        bankAttackCoeff = envelopeCoefficient (sr, params.attackMs);
        bankReleaseCoeff = envelopeCoefficient (sr, params.releaseMs);
    }

    if (params.hfEmphasisDb != bankEmphasisDb)
    {
        bankEmphasisDb = params.hfEmphasisDb;
        // A NaN or infinite emphasis would make every gain NaN: it counts as flat.
        const float emphasisDb = std::isfinite (params.hfEmphasisDb) ? params.hfEmphasisDb : 0.0f;
        const float topGain = std::pow (10.0f, emphasisDb / 20.0f);
        for (int i = 0; i < bandCount; ++i)
        {
            const float t = bandCount > 1 ? (float) i / (float) (bandCount - 1) : 0.0f;
            bands.emphasisGain[i] = 1.0f + (topGain - 1.0f) * t;
        }
    }
}

template <bool divideByQ>
void BlendEngine::runFilterBank (int channel, const float* x, const float* y, float* out, int numSamples,
                                 float outputScale, float driveGain)
{
    if (numSamples <= 0)
        return;

    // No bank for this channel: the sum over no bands is silence.
    if (channel < 0 || channel >= (int) bandStates.size() || bandCount <= 0)
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    auto& state = bandStates[(size_t) channel];
    const int groupCount = roundUpToLanes (bandCount) / laneCount;
    const auto attackCoeff = Lanes::expand (bankAttackCoeff);
    const auto releaseCoeff = Lanes::expand (bankReleaseCoeff);

    // One SIMD partial sum per sample; the output is written only after every band
    // has read the chunk's inputs, so out may alias x or y.
    Lanes partialSums[chunkLength];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);
        const float* xChunk = x + start;
        const float* yChunk = y + start;

        for (int i = 0; i < length; ++i)
            partialSums[i] = Lanes::expand (0.0f);

        int group = 0;
        for (; group + 2 <= groupCount; group += 2)
            runBandGroups<divideByQ, 2> (bands, state, group * laneCount, xChunk, yChunk, partialSums, length, attackCoeff, releaseCoeff);
        for (; group < groupCount; ++group)
            runBandGroups<divideByQ, 1> (bands, state, group * laneCount, xChunk, yChunk, partialSums, length, attackCoeff, releaseCoeff);

        for (int i = 0; i < length; ++i)
        {
            const float sum = partialSums[i].sum();
            if constexpr (divideByQ)
                out[start + i] = sum * outputScale;
            else
                out[start + i] = std::tanh (sum * outputScale * driveGain);
        }
    }
}

void BlendEngine::processClassicVocoder (int channel, const float* x, const float* y, float* out, int numSamples)
{
    const float scale = 20.0f / std::sqrt ((float) std::max (bandCount, 1));
    runFilterBank<true> (channel, x, y, out, numSamples, scale, 1.0f);
}

void BlendEngine::processDistortedVocoder (int channel, const float* x, const float* y, float* out, int numSamples,
                                           const VocoderParams& params)
{
    const float bandScale = bandCount > 1 ? std::sqrt ((float) bandCount) : 1.0f;
    // A NaN drive would make every sample NaN: it counts as the neutral middle.
    const float drive = std::isnan (params.drive) ? 0.5f : params.drive;
    const float driveGain = std::pow (10.0f, 2.0f * (drive - 0.5f));
    runFilterBank<false> (channel, x, y, out, numSamples, bandScale, driveGain);
}
