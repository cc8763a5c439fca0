/*
 * Runs one block of a two-input blend: prepare() sizes every per-channel state vector and builds
 * each spectral mode's setup, and process() then runs the chosen algorithm kernel and the shared
 * output stage. process() splits a block longer than the prepared size into chunks and calls
 * itself on each. For each call it copies the dry inputs, designs the output stage and runs the
 * per-block setup of the chosen algorithm. It then runs the kernels channel by channel, and the
 * output stage on each pair of channels. process() indexes state that only prepare() creates, so
 * prepare() must run first and again whenever the channel count grows.
 */
#include "engine/BlendEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
int filterBankBandsFor (int resolution)
{
    // A power of two capped at the bank size: resolution 5 gives 32 bands, 12 gives 4096 and is
    // capped to 1024, and a negative resolution gives 1.
    return std::min (1 << std::clamp (resolution, 0, 12), BlendEngine::maxFilterBankBands);
}

// A view of samples [start, start + length) of a buffer, without allocating
// (JUCE keeps up to 32 channel pointers inside the buffer object).
juce::AudioBuffer<float> viewOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    // Clips the range to the buffer's end. With 100 samples, start 96 and length 8, this gives 4;
    // a start at or past the end gives 0.
    const int available = std::max (0, std::min (length, buffer.getNumSamples() - start));
    // An empty view keeps the buffer's pointers but has zero samples, so it never offsets past the
    // end.
    if (buffer.getNumChannels() == 0 || available == 0)
        return juce::AudioBuffer<float> (const_cast<float* const*> (buffer.getArrayOfReadPointers()), buffer.getNumChannels(), 0);

    // The const_cast only satisfies the constructor's signature; process() only reads these views.
    return juce::AudioBuffer<float> (const_cast<float* const*> (buffer.getArrayOfReadPointers()),
                                     buffer.getNumChannels(), start, available);
}
} // namespace

BlendEngine::BlendEngine() = default;
BlendEngine::~BlendEngine() = default;

void BlendEngine::prepare (int numChannels, int blockSize, double sampleRate,
                           const VocoderParams& vocoder, const SpectralGateParams& gate,
                           const PhaseSwapParams& swap, const BinInterleaveParams& interleave)
{
    // Negative counts become zero channels. The block size is at least 1, so after prepare() the
    // copies always have a sample and process() can chunk.
    numChannels = std::max (numChannels, 0);
    const auto channels = static_cast<size_t> (numChannels);
    preparedChannels = numChannels;
    preparedBlockSize = std::max (blockSize, 1);

    for (auto* copy : { &mainCopy, &sidechainCopy })
    {
        // With avoidReallocating set, a later prepare() at the same or a smaller size keeps the
        // existing memory.
        copy->setSize (numChannels, preparedBlockSize, false, false, true);
        copy->clear();
    }

    // Zeroing here makes prepare() a full reset of filter, envelope and phase history as well as a
    // resize.
    for (auto* state : { &lowCutZ1, &lowCutZ2, &highCutZ1, &highCutZ2, &lowShelfZ1, &lowShelfZ2,
                         &highShelfZ1, &highShelfZ2, &duckEnvelope, &followEnvelope, &amPhase,
                         &fmFeedbackSample, &mathLowpassX, &mathLowpassY, &fmSmoothedOffset })
        state->assign (channels, 0.0f);

    // Each channel gets its own 2048-sample line. The FM and scrub kernels wrap their indices with
    // a mask, so the length must stay a power of two.
    fmDelayLines.assign (channels, std::vector<float> (delayLineLength, 0.0f));
    fmWriteIndex.assign (channels, 0);
    scrubHistory.assign (channels, std::vector<float> (delayLineLength, 0.0f));
    scrubWriteIndex.assign (channels, 0);
    scrubOffset.assign (channels, 0.0);
    scrubVelocity.assign (channels, 0.0);

    // The probabilistic switcher's choice, hold and crossfade counters all start from zero on
    // every channel.
    probChoice.assign (channels, 0);
    probHoldCount.assign (channels, 0);
    probIndependent.assign (channels, 0);
    probFadeSource.assign (channels, 0);
    probFadeCount.assign (channels, 0);
    probFadeLength.assign (channels, 0);

    levelRamps.assign (channels, LevelRamp {});
    // Room for two channels' blocks, because the output stage processes channels in pairs.
    outputScratch.assign (2 * (size_t) preparedBlockSize, 0.0f);

    // Clearing the bank's key here forces setupFilterBankVocoder below to rebuild rather than
    // reuse stale coefficients.
    resetFilterBank (numChannels);

    // Transforms, windows, rings and envelopes for every order, so that a new order in
    // a block allocates nothing.
    reserveSpectralStorage (numChannels);

    // Building every spectral setup now means the per-block setups in process() find their keys
    // unchanged at these settings and rebuild nothing.
    setupFilterBankVocoder (filterBankBandsFor (vocoder.resolution), numChannels, sampleRate, vocoder);
    setupFftVocoder (vocoder.resolution, numChannels, sampleRate, vocoder);
    setupFrequencySplice (numChannels, sampleRate);
    setupSpectralGate (gate.resolution, numChannels, sampleRate);
    setupPhaseSwap (swap.resolution, numChannels, sampleRate);
    setupBinInterleave (interleave.resolution, numChannels, sampleRate);
}

int BlendEngine::getLatencySamples (int algorithm, int resolution)
{
    switch (algorithm)
    {
        // The spectral modes report their frame size as latency. Resolution 10 gives 1024, and any
        // resolution below 3 gives 8.
        case 1: case 10: case 11: case 12: return 1 << std::clamp (resolution, 3, 12);
        case 7:                            return 2048;
        // FM and scrub read their delay lines half a line (1024 samples) behind the write point.
        case 9: case 14:                   return 1024;
        default:                           return 0;
    }
}

float BlendEngine::makeupGainFor (int algorithm, int mathOperation, int resolution)
{
    switch (algorithm)
    {
        case 1:  return 0.82f;
        // Scales with the square root of 2^resolution, so resolution 6 gives 4.04 / 8 = 0.505.
        case 2:  return 4.04f / std::sqrt ((float) (1 << std::clamp (resolution, 0, 12)));
        case 3:  return 1.72f;
        case 4:
            // Only the math algorithm depends on the operation; operations not listed get unity
            // gain.
            switch (mathOperation)
            {
                case 1:         return 2.9f;
                case 2: case 7: return 0.75f;
                case 3:         return 0.16f;
                case 6:         return 0.78f;
                case 9:         return 0.65f;
                default:        return 1.0f;
            }
        case 5:  return 1.18f;
        case 6:  return 3.06f;
        case 7:  return 0.84f;
        case 8:  return 1.75f;
        case 9:  return 1.0f;
        case 10: return 2.35f;
        case 11: return 1.23f;
        case 12: return 1.39f;
        case 13: return 0.87f;
        default: return 1.0f;
    }
}

void BlendEngine::process (int algorithm,
                           const juce::AudioBuffer<float>& x,
                           const juce::AudioBuffer<float>& y,
                           const juce::AudioBuffer<float>& mainInput,
                           const juce::AudioBuffer<float>& sidechainInput,
                           juce::AudioBuffer<float>& output,
                           double sampleRate,
                           const VocoderParams& vocoder, const FmParams& fm, const MathParams& math,
                           const SidechainParams& sidechain, const FreqSpliceParams& splice, const AmParams& am,
                           const SpectralGateParams& gate, const PhaseSwapParams& swap,
                           const BinInterleaveParams& interleave, const ProbabilisticParams& probabilistic,
                           const WsParams& ws, const ScrubParams& scrub,
                           const OutputStageParams& outputParams, const SequencerBlockState& sequencer)
{
    // Flushes denormals for the whole call, including the recursive chunk calls.
    const juce::ScopedNoDenormals noDenormals;

    // Channels beyond those prepared have no state: they are silenced, never indexed.
    for (int c = preparedChannels; c < output.getNumChannels(); ++c)
        output.clear (c, 0, output.getNumSamples());

    // Channels past the prepared count were cleared above, so the rest of the method touches only
    // those that have state.
    const int numOutputChannels = std::min (output.getNumChannels(), preparedChannels);
    const int blockLength = output.getNumSamples();

    // A block longer than prepared runs as consecutive chunks that fit the copies,
    // the sequencer's phase carried on by each chunk's offset.
    const int maxChunk = mainCopy.getNumSamples();
    // Before prepare() the copies are empty and maxChunk is 0, so no chunking happens. With 256
    // prepared and a block of 1000, the chunks are 256, 256, 256 and 232 samples long.
    if (blockLength > maxChunk && maxChunk > 0)
    {
        for (int start = 0; start < blockLength; start += maxChunk)
        {
            const int length = std::min (maxChunk, blockLength - start);
            auto xView = viewOf (x, start, length);
            auto yView = viewOf (y, start, length);
            auto mainView = viewOf (mainInput, start, length);
            auto sidechainView = viewOf (sidechainInput, start, length);
            // Writes land directly in the caller's output at this chunk's offset.
            juce::AudioBuffer<float> outView (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);

            auto chunkSequencer = sequencer;
            // For a chunk at start 512, the phase advances by 512 increments, so the sequencer
            // continues as if the block were whole.
            chunkSequencer.phase = sequencer.phase + (double) start * sequencer.phaseIncrement;

            // Each chunk fits the copies, so this call does not chunk again.
            process (algorithm, xView, yView, mainView, sidechainView, outView, sampleRate,
                     vocoder, fm, math, sidechain, splice, am, gate, swap, interleave, probabilistic,
                     ws, scrub, outputParams, chunkSequencer);
        }
        return;
    }

    // Input lengths below the output's leave the rest of the block silent.
    int numSamples = blockLength;
    // An input with no channels does not limit the length; step 6 handles it.
    if (x.getNumChannels() > 0) numSamples = std::min (numSamples, x.getNumSamples());
    if (y.getNumChannels() > 0) numSamples = std::min (numSamples, y.getNumSamples());
    if (numSamples < blockLength)
        for (int c = 0; c < numOutputChannels; ++c)
            output.clear (c, numSamples, blockLength - numSamples);

    // 1. Copies of the dry inputs, taken before any kernel writes (the output may alias them).
    const auto copyInput = [numSamples] (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& copy)
    {
        const int channels = std::min (source.getNumChannels(), copy.getNumChannels());
        // The length is clamped to the copy's size, and any part the source lacks is filled with
        // silence below.
        const int length = std::min (numSamples, copy.getNumSamples());
        const int available = std::min (length, source.getNumSamples());
        for (int c = 0; c < channels; ++c)
        {
            if (available > 0)
                copy.copyFrom (c, 0, source, c, 0, available);
            if (available < length)
                copy.clear (c, available, length - available);
        }
    };
    // The copies must be made before any kernel runs, because the output may share memory with the
    // main input.
    copyInput (mainInput, mainCopy);
    copyInput (sidechainInput, sidechainCopy);

    // 2. Makeup gain, 3. output-stage design.
    const float makeupGain = makeupGainFor (algorithm, math.operation, vocoder.resolution);
    // The output stage is designed once per block from the current parameters, before any channel
    // uses it.
    designOutputStage (sampleRate, outputParams);

    // 4. Per-block setups.
    const int setupChannels = numOutputChannels;
    switch (algorithm)
    {
        case 2: case 3:
            setupFilterBankVocoder (filterBankBandsFor (vocoder.resolution), setupChannels, sampleRate, vocoder);
            break;
        case 1:  setupFftVocoder (vocoder.resolution, setupChannels, sampleRate, vocoder); break;
        case 7:  setupFrequencySplice (setupChannels, sampleRate); break;
        case 10: setupSpectralGate (gate.resolution, setupChannels, sampleRate); break;
        case 11: setupPhaseSwap (swap.resolution, setupChannels, sampleRate); break;
        case 12: setupBinInterleave (interleave.resolution, setupChannels, sampleRate); break;
        case 13:
        {
            // The view limits the switcher to the channels and samples that have state and input.
            juce::AudioBuffer<float> outView (output.getArrayOfWritePointers(), numOutputChannels, 0, numSamples);
            // The switcher writes every channel at once, so it runs here rather than in the
            // per-channel loop.
            processProbabilistic (x, y, outView, numSamples, sampleRate, probabilistic);
            break;
        }
        default: break;
    }

    // 5. Nothing more without output channels.
    if (numOutputChannels == 0)
        return;

    // 6. Without both inputs there is nothing to blend.
    if (x.getNumChannels() == 0 || y.getNumChannels() == 0)
    {
        // Only the valid part is cleared; the tail past numSamples was already silenced above.
        for (int c = 0; c < numOutputChannels; ++c)
            output.clear (c, 0, numSamples);
        return;
    }

    // 7. Two channels at a time: both kernels, then the output stage on the pair.
    for (int first = 0; first < numOutputChannels; first += 2)
    {
        // Three channels run as the pair 0 and 1, then channel 2 alone.
        const int pairChannels = std::min (2, numOutputChannels - first);
        OutputStageChannel stageChannels[2] {};

        for (int i = 0; i < pairChannels; ++i)
        {
            const int c = first + i;
            float* out = output.getWritePointer (c);
            // An input with fewer channels reuses its last one: with mono X and stereo output,
            // both channels read channel 0.
            const float* xData = x.getReadPointer (std::min (c, x.getNumChannels() - 1));
            const float* yData = y.getReadPointer (std::min (c, y.getNumChannels() - 1));

            const int mainChannel = std::min (c, mainInput.getNumChannels() - 1);
            // The dry signals come from the pre-kernel copies. Without a main input they fall back
            // to X, and without a sidechain they fall back to Y.
            const float* dry1 = (mainInput.getNumChannels() > 0 && mainChannel < mainCopy.getNumChannels())
                                  ? mainCopy.getReadPointer (mainChannel) : xData;
            const int sidechainChannel = std::min (c, sidechainInput.getNumChannels() - 1);
            const float* dry2 = (sidechainInput.getNumChannels() > 0 && sidechainChannel < sidechainCopy.getNumChannels())
                                  ? sidechainCopy.getReadPointer (sidechainChannel) : yData;
            stageChannels[i] = { out, dry1, dry2 };

            // Each kernel writes out for channel c using that channel's own state.
            switch (algorithm)
            {
                case 1:  processFftVocoder (c, xData, yData, out, numSamples); break;
                case 2:  processDistortedVocoder (c, xData, yData, out, numSamples, vocoder); break;
                case 3:  processClassicVocoder (c, xData, yData, out, numSamples); break;
                case 4:  processMath (c, xData, yData, out, numSamples, sampleRate, math); break;
                case 5:  processSidechainDuck (c, xData, yData, out, numSamples, sampleRate, sidechain); break;
                case 6:  processAmplitudeFollow (c, xData, yData, out, numSamples, sampleRate, sidechain); break;
                case 7:  processFrequencySplice (c, xData, yData, out, numSamples, splice); break;
                case 8:  processAM (c, xData, yData, out, numSamples, sampleRate, am); break;
                case 9:  processFM (c, xData, yData, out, numSamples, sampleRate, fm, ws); break;
                case 10: processSpectralGate (c, xData, yData, out, numSamples, gate); break;
                case 11: processPhaseSwap (c, xData, yData, out, numSamples, swap); break;
                case 12: processBinInterleave (c, xData, yData, out, numSamples, interleave); break;
                case 13: break; // written for all channels above
                case 14: processScrub (c, xData, yData, out, numSamples, scrub); break;
                default:
                    // This passes X through unchanged, and skips the copy when the output already
                    // is X.
                    if (out != xData && numSamples > 0)
                        juce::FloatVectorOperations::copy (out, xData, numSamples);
                    break;
            }
        }

        // The stage runs only after both kernels of the pair have written, because it filters the
        // two channels side by side.
        runOutputStage (first, pairChannels, stageChannels, numSamples, makeupGain, outputParams, sequencer);
    }
}
