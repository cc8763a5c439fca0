#include "processor/ParameterLayout.h"
#include "processor/ParameterReaders.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

// The standalone app's two-file player. The audio tabs hand over whole files on the message
// thread; the audio thread plays them from one shared position, alone or blended through the
// engine, and the sequencers follow that position instead of a host transport.

namespace
{
bool isUsableRate (double rate)
{
    return std::isfinite (rate) && rate > 0.0;
}

// Zero-phase low-pass (two Butterworth sections run forwards, then backwards), so that
// downsampling does not fold the band above the new Nyquist frequency back into hearing.
void lowPassWithoutPhaseShift (float* samples, int numSamples, double sampleRate, double cutoffHz)
{
    constexpr double sectionQs[] = { 0.54119610, 1.3065630 };

    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto q : sectionQs)
        {
            juce::IIRFilter filter;
            filter.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, cutoffHz, q));
            filter.processSamples (samples, numSamples);
        }
        std::reverse (samples, samples + numSamples);
    }
}

// A file is copied as it is when the rates agree or either is unusable.
bool needsResampling (double sourceRate, double targetRate)
{
    return isUsableRate (sourceRate) && isUsableRate (targetRate) && sourceRate != targetRate;
}

// Length of a file's copy at the target rate, at least one frame.
double playbackFrames (juce::int64 frames, double sourceRate, double targetRate)
{
    if (! needsResampling (sourceRate, targetRate))
        return (double) frames;

    return std::max (1.0, std::round ((double) frames * targetRate / sourceRate));
}

bool fitsPlayer (int channels, double frames, juce::int64 maxSamples)
{
    return frames <= (double) INT_MAX && frames * channels <= (double) maxSamples;
}
} // namespace

//==============================================================================
juce::AudioBuffer<float> ZantoriaAudioProcessor::resampleForPlayback (const juce::AudioBuffer<float>& source,
                                                                      double sourceRate, double targetRate,
                                                                      juce::int64 maxSamples)
{
    juce::AudioBuffer<float> result;
    const int channels = source.getNumChannels();
    const int frames = source.getNumSamples();

    if (channels == 0 || frames == 0)
        return result;

    const double outputFrames = playbackFrames (frames, sourceRate, targetRate);
    if (! fitsPlayer (channels, outputFrames, maxSamples))
        return result;

    if (! needsResampling (sourceRate, targetRate))
    {
        result.makeCopyOf (source);
        return result;
    }

    // Input samples per output sample.
    const double ratio = sourceRate / targetRate;
    const int numOutput = (int) outputFrames;
    result.setSize (channels, numOutput);

    // The interpolator reads a little past the last input sample, and delays its output by
    // its latency: feed it zeros at the end, and push the latency's worth of samples first.
    constexpr int latency = (int) juce::LagrangeInterpolator::getBaseLatency();
    const int padding = latency + 8 + (int) std::ceil (ratio);
    std::vector<float> input ((size_t) frames + (size_t) padding);

    for (int c = 0; c < channels; ++c)
    {
        std::copy (source.getReadPointer (c), source.getReadPointer (c) + frames, input.begin());
        std::fill (input.begin() + frames, input.end(), 0.0f);

        if (ratio > 1.0)
            lowPassWithoutPhaseShift (input.data(), frames, sourceRate, 0.45 * targetRate);

        juce::LagrangeInterpolator interpolator;
        float warmUp[latency];
        interpolator.process (1.0, input.data(), warmUp, latency);
        interpolator.process (ratio, input.data() + latency, result.getWritePointer (c), numOutput);
    }

    return result;
}

void ZantoriaAudioProcessor::installPlaybackCopy (int file, juce::AudioBuffer<float>& copy)
{
    auto& target = file == 0 ? fileBuffer1 : fileBuffer2;
    // An empty copy of a file with samples: it does not fit the player at this rate.
    filesTooLarge[file].store (fileSources[file].getNumSamples() > 0 && copy.getNumSamples() == 0);

    {
        // Only the pointers change hands under the lock; the old samples are freed after it.
        const juce::SpinLock::ScopedLockType lock (fileLock);
        std::swap (target, copy);
        fileLengths[file].store (target.getNumChannels() > 0 ? target.getNumSamples() : 0);
        playPosition.store (0);
    }

    copy.setSize (0, 0);
}

void ZantoriaAudioProcessor::handOverFile (int file, const juce::AudioBuffer<float>& buffer, double fileSampleRate)
{
    const juce::ScopedLock sourceLock (fileSourceLock);

    // Played at the rate the processor was prepared at, so that the file keeps its speed and
    // pitch and the engine its filters; the original stays for a later change of device rate.
    fileSources[file].makeCopyOf (buffer);
    fileSourceRates[file] = fileSampleRate;

    auto playbackCopy = resampleForPlayback (buffer, fileSampleRate, playerSampleRate, playbackSampleLimit);
    installPlaybackCopy (file, playbackCopy);
}

void ZantoriaAudioProcessor::setFileBuffer1 (const juce::AudioBuffer<float>& buffer, double fileSampleRate)
{
    handOverFile (0, buffer, fileSampleRate);
}

void ZantoriaAudioProcessor::setFileBuffer2 (const juce::AudioBuffer<float>& buffer, double fileSampleRate)
{
    handOverFile (1, buffer, fileSampleRate);
}

void ZantoriaAudioProcessor::prepareFilePlayer (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    if (wrapperType != wrapperType_Standalone)
        return;

    // Sized here so that the audio thread only grows them for a block larger than announced.
    const int channels = std::max (1, getTotalNumOutputChannels());
    const int samples = std::max (1, maximumExpectedSamplesPerBlock);
    for (auto* blockBuffer : { &blockBufferA, &blockBufferB })
        if (blockBuffer->getNumChannels() < channels || blockBuffer->getNumSamples() < samples)
            blockBuffer->setSize (channels, samples, false, false, true);

    const juce::ScopedLock sourceLock (fileSourceLock);

    if (! isUsableRate (newSampleRate) || newSampleRate == playerSampleRate)
        return;

    const double previousRate = playerSampleRate;
    const int previousPosition = playPosition.load();
    playerSampleRate = newSampleRate;

    for (int file = 0; file < 2; ++file)
    {
        if (fileSources[file].getNumSamples() == 0)
            continue;

        auto playbackCopy = resampleForPlayback (fileSources[file], fileSourceRates[file], playerSampleRate,
                                                 playbackSampleLimit);
        installPlaybackCopy (file, playbackCopy);
    }

    // Playback goes on from the same point in time.
    const double scaledPosition = std::round ((double) previousPosition * newSampleRate / previousRate);
    playPosition.store ((int) std::clamp (scaledPosition, 0.0, (double) std::max (0, getLongestFileLength() - 1)));
}

bool ZantoriaAudioProcessor::canPlayFile (int numChannels, juce::int64 numFrames, double fileSampleRate) const
{
    const juce::ScopedLock sourceLock (fileSourceLock);
    return fitsPlayer (numChannels, playbackFrames (numFrames, fileSampleRate, playerSampleRate), playbackSampleLimit);
}

bool ZantoriaAudioProcessor::isFileTooLargeAtDeviceRate (int file) const
{
    return filesTooLarge[file == 1 ? 1 : 0].load();
}

double ZantoriaAudioProcessor::getFilePlayerRate() const
{
    const juce::ScopedLock sourceLock (fileSourceLock);
    return playerSampleRate;
}

//==============================================================================
void ZantoriaAudioProcessor::setPlayMode (int mode)
{
    if (mode != playMode.load())
        playPosition.store (0);

    playMode.store (mode);
}

int ZantoriaAudioProcessor::getFile1Length() const { return fileLengths[0].load(); }
int ZantoriaAudioProcessor::getFile2Length() const { return fileLengths[1].load(); }

int ZantoriaAudioProcessor::getLongestFileLength() const
{
    return std::max (getFile1Length(), getFile2Length());
}

int ZantoriaAudioProcessor::getSequenceLengthSamples (int sequencer) const
{
    // The editor's timer calls this too, so it reads the raw values, never the audio
    // thread's second-sequencer override.
    const bool second = sequencer == 1;
    const int enabled = second ? parameterIndex<ParamIds::seqEnabled2>() : parameterIndex<ParamIds::seqEnabled>();
    if (! (loadRaw (enabled) > 0.5f))
        return 0;

    const auto choiceIndex = [this] (int index)
    {
        const auto& definition = parameterDefinitions[(std::size_t) index];
        return truncateToInt (loadRaw (index), (int) definition.defaultValue, (int) definition.start, (int) definition.end);
    };
    const int bars = second ? parameterIndex<ParamIds::seqBars2>() : parameterIndex<ParamIds::seqBars>();
    const int divider = second ? parameterIndex<ParamIds::seqDiv2>() : parameterIndex<ParamIds::seqDiv>();
    const double cycle = cycleBars (choiceIndex (bars), choiceIndex (divider));

    // File 1 counts as four bars. Up to 16 bars of a long file overflow an int: clamp.
    const double length = std::round (cycle * (double) getFile1Length() * 0.25);
    return (int) std::min (length, (double) INT_MAX);
}

//==============================================================================
void ZantoriaAudioProcessor::processStandaloneBlock (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int mode = playMode.load();

    if (mode == 0)
    {
        buffer.clear();
        audio1Level.store (0.0f, std::memory_order_relaxed);
        audio2Level.store (0.0f, std::memory_order_relaxed);
        return;
    }

    // The editor holds the lock while it swaps in a new file: this block stays silent and
    // playback goes on from the same position in the next one.
    const juce::SpinLock::ScopedTryLockType lock (fileLock);
    if (! lock.isLocked())
    {
        buffer.clear();
        return;
    }

    const auto& file1 = fileBuffer1;
    const auto& file2 = fileBuffer2;
    const juce::int64 length1 = file1.getNumChannels() > 0 ? file1.getNumSamples() : 0;
    const juce::int64 length2 = file2.getNumChannels() > 0 ? file2.getNumSamples() : 0;

    juce::int64 playLength = 0;
    if (mode == 1)
        playLength = (length1 > 0 && length2 > 0) ? std::max (length1, length2) : 0;
    else if (mode == 2)
        playLength = length1;
    else if (mode == 3)
        playLength = length2;

    if (playLength <= 0 || numSamples <= 0)
    {
        buffer.clear();
        return;
    }

    const bool looping = loopPlayback.load();

    // Ends playback unless the editor has chosen another mode in the meantime.
    const auto stopAtEnd = [this, mode]
    {
        auto expected = mode;
        if (playMode.compare_exchange_strong (expected, 0))
            playPosition.store (0);
    };

    juce::int64 position = std::max (0, playPosition.load());
    if (position >= playLength)
    {
        if (! looping)
        {
            buffer.clear();
            stopAtEnd();
            return;
        }
        position = 0;
    }

    if (mode == 2 || mode == 3)
    {
        const auto& file = mode == 2 ? file1 : file2;
        const int fileChannels = file.getNumChannels();
        int written = 0;

        while (written < numSamples)
        {
            const int chunk = (int) std::min<juce::int64> (playLength - position, numSamples - written);
            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, written, file, std::min (c, fileChannels - 1), (int) position, chunk);

            written += chunk;
            position += chunk;

            if (position >= playLength)
            {
                if (! looping)
                {
                    for (int c = 0; c < numChannels; ++c)
                        buffer.clear (c, written, numSamples - written);
                    stopAtEnd();
                    return;
                }
                position = 0;
            }
        }

        playPosition.store ((int) position);

        const float level = buffer.getMagnitude (0, numSamples);
        audio1Level.store (mode == 2 ? level : 0.0f, std::memory_order_relaxed);
        audio2Level.store (mode == 3 ? level : 0.0f, std::memory_order_relaxed);
        return;
    }

    // Both files blended through the engine; the shorter one is padded with silence.
    for (auto* blockBuffer : { &blockBufferA, &blockBufferB })
        if (blockBuffer->getNumChannels() < numChannels || blockBuffer->getNumSamples() < numSamples)
            blockBuffer->setSize (numChannels, numSamples, false, false, true);

    juce::AudioBuffer<float> blockA (blockBufferA.getArrayOfWritePointers(), numChannels, numSamples);
    juce::AudioBuffer<float> blockB (blockBufferB.getArrayOfWritePointers(), numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* source1 = file1.getReadPointer (std::min (c, file1.getNumChannels() - 1));
        const float* source2 = file2.getReadPointer (std::min (c, file2.getNumChannels() - 1));
        float* destinationA = blockA.getWritePointer (c);
        float* destinationB = blockB.getWritePointer (c);
        juce::int64 q = position;

        for (int i = 0; i < numSamples; ++i)
        {
            if (q >= playLength)
            {
                if (! looping)
                {
                    destinationA[i] = destinationB[i] = 0.0f;
                    continue;
                }
                q = 0;
            }
            destinationA[i] = q < length1 ? source1[q] : 0.0f;
            destinationB[i] = q < length2 ? source2[q] : 0.0f;
            ++q;
        }
    }

    // Past the end without looping, the next block stops playback.
    const juce::int64 next = position + numSamples;
    playPosition.store ((int) (next < playLength ? next : (looping ? next % playLength : playLength)));

    audio1Level.store (blockA.getMagnitude (0, numSamples), std::memory_order_relaxed);
    audio2Level.store (blockB.getMagnitude (0, numSamples), std::memory_order_relaxed);

    const int direction = getDirection();
    const auto& x = direction == 1 ? blockB : blockA;
    const auto& y = direction == 0 ? blockB : blockA;

    // The sequencers follow the file position: file 1 counts as four bars.
    const double blockPosition = (double) position;
    const int sequence1 = getSequenceLengthSamples (0);

    SequencerBlockState sequencer;
    sequencer.enabled = readRawField<ParamIds::seqEnabled>() > 0.5f && sequence1 >= 1;
    loadSteps (0, sequencer.steps);
    sequencer.smoothing = readRawField<ParamIds::smoothing>() / 100.0f;
    if (sequencer.enabled)
    {
        const double cycles = blockPosition / (double) sequence1;
        sequencer.phase = cycles - std::floor (cycles);
        sequencer.phaseIncrement = 1.0 / (double) sequence1;
    }
    sequencer.resumeWeight = updateSeqResumeGate (sequencer.phase, sequencer.enabled);

    modTargetId = nullptr;
    modTargetValue = 0.0f;

    const int algorithm = getEngineMode();
    const int sequence2 = getSequenceLengthSamples (1);

    if (readRawField<ParamIds::seqEnabled2>() > 0.5f && sequence2 >= 1)
        updateModTarget (algorithm, getMathOperator(), blockPosition / (double) sequence2);

    engine.process (algorithm, x, y, blockA, blockB, buffer, sampleRate.load(),
                    getVocoderParams(), getFmParams(), getMathParams(), getSidechainParams(),
                    getFreqSpliceParams(), getAmParams(), getSpectralGateParams(), getPhaseSwapParams(),
                    getBinInterleaveParams(), getProbabilisticParams(), getWsParams(), getScrubParams(),
                    getOutputStageParams(), sequencer);
}
