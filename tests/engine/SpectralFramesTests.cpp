/*
 * Checks the frame machinery behind the five spectral modes (algorithms 1, 7, 10, 11 and 12): how
 * resolution clamps to frame sizes, the scaled Hann window, the delay and gain of an unchanged
 * spectrum, independence from block length, rebuilds, re-prepare, freedom from allocation while
 * processing, and agreement between the two FFT back ends. Most tests drive one kernel through
 * spectraltest::streamKernel; others run the whole engine through process. setResolution, runSetup
 * and hopOf map an algorithm number to its params field, its setup call and its hop. Weak
 * replacements of the global new and delete count heap allocations on the test's thread while an
 * AllocationCounter is alive.
 */
#include "SpectralTestSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations made on this thread while a test asks for it. Weak, so
// that another test file's replacement of the global operators wins the link.
namespace
{
// Per thread, so only allocations made on the thread that created the counter are counted, not
// those of any other thread running at the same time.
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };

// Serves the throwing forms of new. A zero-size request becomes one byte because malloc (0) may
// return null, which here would be taken as failure and throw bad_alloc.
void* countedAllocation (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Scoped counting: construction resets the shared count and turns counting on, and destruction
// turns it off. A second counter made while one is alive would reset the first one's count.
struct AllocationCounter
{
    AllocationCounter() { allocationCount = 0; countingAllocations = true; }
    ~AllocationCounter() { countingAllocations = false; }
    int count() const { return allocationCount.load(); }
};
} // namespace

// Only the two throwing forms go through countedAllocation. Everything allocated through them is
// freed by the delete forms below, which all pair with malloc.
__attribute__ ((weak)) void* operator new (std::size_t size) { return countedAllocation (size); }
__attribute__ ((weak)) void* operator new[] (std::size_t size) { return countedAllocation (size); }
// The nothrow forms call malloc directly, so allocations made through them never show up in
// count().
__attribute__ ((weak)) void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
__attribute__ ((weak)) void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
__attribute__ ((weak)) void operator delete (void* p) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete[] (void* p) noexcept { std::free (p); }
// Sized deletes ignore the size, because malloc'd blocks need only free.
__attribute__ ((weak)) void operator delete (void* p, std::size_t) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
__attribute__ ((weak)) void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
constexpr double kSampleRate = 48000.0;
// Rounding of two forward and one inverse single-precision transform per frame.
constexpr float kTransformTolerance = 2.0e-5f;

// Mono seeded noise as a plain vector, for the kernel-level tests that stream a single channel.
std::vector<float> noiseSamples (int length, juce::int64 seed, float amplitude = 0.5f)
{
    return spectraltest::samplesOf (testsignals::noise (1, length, seed, amplitude));
}

// The per-algorithm resolution that a rebuild test changes.
void setResolution (int algorithm, int resolution, VocoderParams& vocoder, SpectralGateParams& gate,
                    PhaseSwapParams& swap, BinInterleaveParams& interleave)
{
    // Algorithm 7 and any unknown number fall to default and leave every field unchanged, since no
    // splice resolution is passed anywhere here.
    switch (algorithm)
    {
        case 1:  vocoder.resolution = resolution; break;
        case 10: gate.resolution = resolution; break;
        case 11: swap.resolution = resolution; break;
        case 12: interleave.resolution = resolution; break;
        default: break;
    }
}

void runSetup (BlendEngine& engine, int algorithm, int channels, double sampleRate, const VocoderParams& vocoder,
               const SpectralGateParams& gate, const PhaseSwapParams& swap, const BinInterleaveParams& interleave)
{
    // Rebuilds only the chosen algorithm's state, in place, as a mid-stream change of key would.
    // The vocoder's size comes from its params, and the splice takes no size at all.
    switch (algorithm)
    {
        case 1:  engine.setupFftVocoder (vocoder.resolution, channels, sampleRate, vocoder); break;
        case 7:  engine.setupFrequencySplice (channels, sampleRate); break;
        case 10: engine.setupSpectralGate (gate.resolution, channels, sampleRate); break;
        case 11: engine.setupPhaseSwap (swap.resolution, channels, sampleRate); break;
        case 12: engine.setupBinInterleave (interleave.resolution, channels, sampleRate); break;
        default: break;
    }
}

// The splice's hop is fixed at 512 here rather than read from its state. An unknown algorithm
// gives 0, which would make the first-hop silence check test nothing.
int hopOf (const BlendEngine& engine, int algorithm)
{
    switch (algorithm)
    {
        case 1:  return engine.getFftVocoderState().hopSize;
        case 7:  return 512;
        case 10: return engine.getSpectralGateState().hopSize;
        case 11: return engine.getPhaseSwapState().hopSize;
        case 12: return engine.getBinInterleaveState().hopSize;
        default: return 0;
    }
}

// The same five numbers that spectraltest::runKernel dispatches on.
constexpr int spectralAlgorithms[] = { 1, 7, 10, 11, 12 };
} // namespace

TEST (SpectralFrames, ResolutionClampsToFrameSizes8To4096)
{
    struct Case { int resolution; int size; };
    // Resolution is a power-of-two order held to 3..12, so -1, 0 and 2 give 8 and 13 gives 4096.
    // Order 7 gives 128, and order 11 gives 2048.
    const Case cases[] = { { -1, 8 }, { 0, 8 }, { 2, 8 }, { 3, 8 }, { 7, 128 }, { 11, 2048 }, { 12, 4096 }, { 13, 4096 } };

    BlendEngine engine;
    // One engine is reused across all cases, so each setup must resize from the previous case's
    // frame size, both up (8 to 128) and down (4096 back to 8 on the next pass).
    for (const auto& c : cases)
    {
        engine.setupSpectralGate (c.resolution, 2, kSampleRate);
        engine.setupPhaseSwap (c.resolution, 2, kSampleRate);
        engine.setupBinInterleave (c.resolution, 2, kSampleRate);
        VocoderParams vocoder;
        engine.setupFftVocoder (c.resolution, 2, kSampleRate, vocoder);

        for (const SpectralBlock* block : { &engine.getSpectralGateState(), &engine.getPhaseSwapState(), &engine.getBinInterleaveState() })
        {
            EXPECT_EQ (block->fftSize, c.size) << "resolution " << c.resolution;
            EXPECT_EQ (block->hopSize, c.size / 4) << "resolution " << c.resolution;
            EXPECT_EQ (block->numChannels, 2);
            ASSERT_GE (block->channelStates.size(), 2u);
            // Each channel's output ring must hold at least one whole frame of N samples.
            EXPECT_GE (block->channelStates[1].outputRing.size(), (size_t) c.size);
        }
        const auto& vocoderState = engine.getFftVocoderState();
        EXPECT_EQ (vocoderState.fftSize, c.size);
        EXPECT_EQ (vocoderState.hopSize, c.size / 4);
        // The vocoder envelope needs one value per real-FFT bin, N/2 + 1: 5 at N = 8, 2049 at N =
        // 4096.
        EXPECT_GE (vocoderState.channelStates[0].envelope.size(), (size_t) (c.size / 2 + 1));
        // The gate's latency equals its clamped frame size, so resolution 13 reports 4096, not
        // 8192.
        EXPECT_EQ (BlendEngine::getLatencySamples (10, c.resolution), c.size);
    }
}

TEST (SpectralFrames, WindowIsScaledSymmetricHann)
{
    constexpr float kSinglePrecisionCosine = 1.0e-6f;
    BlendEngine engine;
    const auto expectScaledHann = [&] (const float* window, int size)
    {
        ASSERT_NE (window, nullptr);
        // At k = 0 the cosine is exactly 1, so the first sample must be exactly zero. The last
        // sample is only checked to single-precision cosine rounding.
        EXPECT_EQ (window[0], 0.0f);
        EXPECT_NEAR (window[size - 1], 0.0f, kSinglePrecisionCosine);
        for (int k = 0; k < size; ++k)
            ASSERT_NEAR (window[k], spectraltest::windowValue (k, size), kSinglePrecisionCosine) << "N " << size << ", k " << k;
    };

    for (int resolution : { 3, 7, 12 })
    {
        engine.setupSpectralGate (resolution, 1, kSampleRate);
        expectScaledHann (engine.getSpectralGateState().window, 1 << resolution);
    }
    // The splice window is 2048 samples, with no resolution argument.
    engine.setupFrequencySplice (1, kSampleRate);
    expectScaledHann (engine.getFrequencySpliceState().window, 2048);

    // The peak of the N = 8 window, at k = 3 and 4: (1 + cos (pi / 7)) * 0.40824830.
    engine.setupSpectralGate (3, 1, kSampleRate);
    // 0.40824830 is sqrt (2/3) / 2, the scale windowValue applies. 1.9009689 times it gives the
    // 0.7760673 checked here.
    EXPECT_NEAR (engine.getSpectralGateState().window[3], 0.7760673f, kSinglePrecisionCosine);
}

// The gate at threshold 0 copies X's spectrum, so the frame scheme alone shapes the output.
TEST (SpectralFrames, UnchangedSpectrumReturnsDelayedByFrameSizeAtWindowGain)
{
    for (int resolution : { 3, 7, 10 })
    {
        SCOPED_TRACE (resolution);
        const int size = 1 << resolution;
        const int hop = size / 4;

        BlendEngine engine;
        SpectralGateParams gate;
        gate.threshold = 0.0f;
        gate.resolution = resolution;
        // Only the gate block is set up, with no prepare, because the test calls the kernel
        // directly.
        engine.setupSpectralGate (resolution, 1, kSampleRate);

        const auto x = noiseSamples (6 * size, 11);
        const auto silentY = std::vector<float> (x.size(), 0.0f);
        // Blocks of 64 span many hops at N = 8 (hop 2) but less than one frame at N = 1024 (hop
        // 256). Frames must complete across block boundaries either way.
        const auto out = spectraltest::streamKernel (engine, 10, x, silentY, 64, {}, gate);

        // Worked at N = 8: samples 0 and 1 are exactly zero, 2 to 7 are within rounding of zero,
        // and from 8 on the output is 0.875 times x[n - 8]. That is a delay of exactly one frame.
        for (int n = 0; n < hop; ++n)
            ASSERT_EQ (out[(size_t) n], 0.0f) << "n " << n;
        for (int n = hop; n < size; ++n)
            ASSERT_NEAR (out[(size_t) n], 0.0f, kTransformTolerance) << "n " << n;
        for (int n = size; n < (int) x.size(); ++n)
            ASSERT_NEAR (out[(size_t) n], spectraltest::windowGainAt (n, size) * x[(size_t) (n - size)], kTransformTolerance) << "n " << n;
    }

    // Four squared N = 8 windows add up to 7/8 at every position.
    for (int n = 0; n < 2; ++n)
        EXPECT_NEAR (spectraltest::windowGainAt (n, 8), 0.875, 1.0e-12);
}

TEST (SpectralFrames, BlockLengthDoesNotChangeTheOutput)
{
    const auto x = noiseSamples (3 * 4096, 21);
    const auto y = noiseSamples (3 * 4096, 22);

    VocoderParams vocoder;
    vocoder.resolution = 9;
    SpectralGateParams gate;
    gate.resolution = 8;
    PhaseSwapParams swap;
    swap.resolution = 10;
    swap.amount = 70.0f;
    swap.tilt = 30.0f;
    BinInterleaveParams interleave;
    interleave.resolution = 6;
    interleave.chunkBins = 2;
    FreqSpliceParams splice;
    splice.width = 50.0f;
    splice.lfoRateHz = 3.0f;

    for (int algorithm : spectralAlgorithms)
    {
        SCOPED_TRACE (algorithm);
        BlendEngine single, whole;
        // The two engines differ only in the block size given to prepare: 1 against 4096.
        single.prepare (1, 1, kSampleRate, vocoder, gate, swap, interleave);
        whole.prepare (1, 4096, kSampleRate, vocoder, gate, swap, interleave);

        const auto bySample = spectraltest::streamKernel (single, algorithm, x, y, 1, splice, gate, swap, interleave);
        const auto byBlock = spectraltest::streamKernel (whole, algorithm, x, y, 4096, splice, gate, swap, interleave);
        // Exact equality, not a tolerance: a block boundary must not change any arithmetic, not
        // even its rounding.
        EXPECT_EQ (bySample, byBlock);
        // Guards against both outputs being trivially equal because both are silent after the
        // first frame.
        EXPECT_GT (spectraltest::rms (byBlock, 4096, byBlock.size()), 0.01);
    }
}

// Through the whole engine too: the frame splits nothing that the kernels would notice.
TEST (SpectralFrames, EngineOutputIsTheSameForBlocksOf1And4096)
{
    const int length = 2 * 4096;
    const auto x = testsignals::noise (2, length, 31, 0.3f);
    const auto y = testsignals::noise (2, length, 32, 0.3f);

    VocoderParams vocoder;
    vocoder.resolution = 8;
    SpectralGateParams gate;
    PhaseSwapParams swap;
    BinInterleaveParams interleave;
    FmParams fm; MathParams math; SidechainParams sidechain; FreqSpliceParams splice; AmParams am;
    ProbabilisticParams probabilistic; WsParams ws; ScrubParams scrub; OutputStageParams output;
    SequencerBlockState sequencer;

    // Both engines are reused for every algorithm in the same order, so any state one algorithm
    // leaves behind is the same in both.
    BlendEngine single, whole;
    single.prepare (2, 4096, kSampleRate, vocoder, gate, swap, interleave);
    whole.prepare (2, 4096, kSampleRate, vocoder, gate, swap, interleave);

    for (int algorithm : spectralAlgorithms)
    {
        SCOPED_TRACE (algorithm);
        juce::AudioBuffer<float> bySample (2, length), byBlock (2, length);
        for (int start = 0; start < length; ++start)
        {
            // These JUCE buffers refer to the existing channel data at an offset rather than
            // owning it, and that constructor takes non-const pointers. X and Y are passed both as
            // the main pair and as the second pair of inputs.
            juce::AudioBuffer<float> xs (const_cast<float* const*> (x.getArrayOfReadPointers()), 2, start, 1);
            juce::AudioBuffer<float> ys (const_cast<float* const*> (y.getArrayOfReadPointers()), 2, start, 1);
            juce::AudioBuffer<float> outs (bySample.getArrayOfWritePointers(), 2, start, 1);
            single.process (algorithm, xs, ys, xs, ys, outs, kSampleRate, vocoder, fm, math, sidechain, splice, am,
                            gate, swap, interleave, probabilistic, ws, scrub, output, sequencer);
        }
        for (int start = 0; start < length; start += 4096)
        {
            juce::AudioBuffer<float> xs (const_cast<float* const*> (x.getArrayOfReadPointers()), 2, start, 4096);
            juce::AudioBuffer<float> ys (const_cast<float* const*> (y.getArrayOfReadPointers()), 2, start, 4096);
            juce::AudioBuffer<float> outs (byBlock.getArrayOfWritePointers(), 2, start, 4096);
            whole.process (algorithm, xs, ys, xs, ys, outs, kSampleRate, vocoder, fm, math, sidechain, splice, am,
                           gate, swap, interleave, probabilistic, ws, scrub, output, sequencer);
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (spectraltest::samplesOf (bySample, c), spectraltest::samplesOf (byBlock, c)) << "channel " << c;
    }
}

TEST (SpectralFrames, RebuildRestartsFromSilence)
{
    struct Change { const char* what; int resolution; int channels; double sampleRate; };
    const Change changes[] = { { "resolution", 9, 1, kSampleRate }, { "channel count", 8, 2, kSampleRate },
                               { "sample rate", 8, 1, 44100.0 } };

    const auto x = noiseSamples (8192, 41);
    const auto y = noiseSamples (8192, 42);
    const std::vector<float> silent (8192, 0.0f);

    for (int algorithm : spectralAlgorithms)
        for (const auto& change : changes)
        {
            // The splice has no resolution, so it takes only the channel-count and sample-rate
            // changes.
            if (algorithm == 7 && change.resolution != 8)
                continue; // the splice has no resolution
            SCOPED_TRACE (std::to_string (algorithm) + " after a change of " + change.what);

            VocoderParams vocoder; SpectralGateParams gate; PhaseSwapParams swap; BinInterleaveParams interleave;
            // Threshold 0 lets the gate pass X, so the run before the rebuild is loud for every
            // algorithm.
            gate.threshold = 0.0f;
            setResolution (algorithm, 8, vocoder, gate, swap, interleave);

            BlendEngine engine;
            engine.prepare (1, 512, kSampleRate, vocoder, gate, swap, interleave);
            const auto before = spectraltest::streamKernel (engine, algorithm, x, y, 300, {}, gate, swap, interleave);
            ASSERT_GT (spectraltest::rms (before, 4096, before.size()), 0.01);

            setResolution (algorithm, change.resolution, vocoder, gate, swap, interleave);
            // Rebuilds in place after loud audio. Any ring or overlap-add state left over would
            // show up in the first hop that follows.
            runSetup (engine, algorithm, change.channels, change.sampleRate, vocoder, gate, swap, interleave);
            const int hop = hopOf (engine, algorithm);

            // Loud input: the first hop is exactly silent.
            const auto first = spectraltest::streamKernel (engine, algorithm, x, y, 300, {}, gate, swap, interleave);
            // Exact zeros over the first hop after the rebuild mean every output ring restarted
            // from silence.
            for (int n = 0; n < hop; ++n)
                ASSERT_EQ (first[(size_t) n], 0.0f) << "n " << n;

            // Silent input after another rebuild: nothing from before it ever comes out.
            setResolution (algorithm, 8, vocoder, gate, swap, interleave);
            // A second rebuild, to mono at 32000 Hz, then silent input: exact equality with
            // silence means no earlier sample ever reaches the output, at any delay.
            runSetup (engine, algorithm, 1, 32000.0, vocoder, gate, swap, interleave);
            const auto after = spectraltest::streamKernel (engine, algorithm, silent, silent, 300, {}, gate, swap, interleave);
            EXPECT_EQ (after, silent);
        }
}

TEST (SpectralFrames, PrepareWithTheSameKeyKeepsEveryRing)
{
    const auto x = noiseSamples (6000, 51);
    const auto y = noiseSamples (6000, 52);
    // The split at 3000 is not a multiple of any hop or block, so state must carry over mid-frame.
    const std::vector<float> head (x.begin(), x.begin() + 3000), tail (x.begin() + 3000, x.end());
    const std::vector<float> headY (y.begin(), y.begin() + 3000), tailY (y.begin() + 3000, y.end());

    VocoderParams vocoder; SpectralGateParams gate; PhaseSwapParams swap; BinInterleaveParams interleave;
    vocoder.resolution = 9;
    FreqSpliceParams splice;
    splice.lfoRateHz = 5.0f;

    for (int algorithm : spectralAlgorithms)
    {
        SCOPED_TRACE (algorithm);
        BlendEngine straight, reprepared;
        straight.prepare (1, 512, kSampleRate, vocoder, gate, swap, interleave);
        reprepared.prepare (1, 512, kSampleRate, vocoder, gate, swap, interleave);

        const auto expected = spectraltest::streamKernel (straight, algorithm, x, y, 512, splice);
        auto got = spectraltest::streamKernel (reprepared, algorithm, head, headY, 512, splice);
        // Only the block size differs from the first prepare. The split stream must still match
        // the unbroken one bit for bit, so this re-prepare must reset no state.
        reprepared.prepare (1, 256, kSampleRate, vocoder, gate, swap, interleave);
        const auto rest = spectraltest::streamKernel (reprepared, algorithm, tail, tailY, 512, splice);
        got.insert (got.end(), rest.begin(), rest.end());
        EXPECT_EQ (got, expected);
    }
}

TEST (SpectralFrames, ProcessingAllocatesNothingAfterPrepareWhateverTheKey)
{
    constexpr int blockSize = 256;
    const auto x = testsignals::noise (2, blockSize, 61, 0.3f);
    const auto y = testsignals::noise (2, blockSize, 62, 0.3f);
    juce::AudioBuffer<float> out (2, blockSize), monoOut (1, blockSize);

    VocoderParams vocoder; SpectralGateParams gate; PhaseSwapParams swap; BinInterleaveParams interleave;
    FmParams fm; MathParams math; SidechainParams sidechain; FreqSpliceParams splice; AmParams am;
    ProbabilisticParams probabilistic; WsParams ws; ScrubParams scrub; OutputStageParams output;
    SequencerBlockState sequencer;
    splice.lfoRateHz = 2.0f;

    BlendEngine engine;
    // Prepared once, for 2 channels at 48 kHz. Everything counted below runs on what this call set
    // up.
    engine.prepare (2, blockSize, kSampleRate, vocoder, gate, swap, interleave);

    const auto runBlocks = [&] (int algorithm, int count, juce::AudioBuffer<float>& target, double sampleRate)
    {
        for (int i = 0; i < count; ++i)
            engine.process (algorithm, x, y, x, y, target, sampleRate, vocoder, fm, math, sidechain, splice, am,
                            gate, swap, interleave, probabilistic, ws, scrub, output, sequencer);
    };

    for (int algorithm : spectralAlgorithms)
    {
        SCOPED_TRACE (algorithm);
        // Attack, release and emphasis changes refresh coefficients but never allocate.
        vocoder.attackMs += 1.0f;
        vocoder.hfEmphasisDb += 1.0f;
        // One counter per algorithm, destroyed at the end of each iteration before the next one
        // starts.
        AllocationCounter counter;
        runBlocks (algorithm, 20, out, kSampleRate);
        EXPECT_EQ (counter.count(), 0);
    }

    // Every order in turn, in every mode that has one, and then fewer channels and another
    // sample rate: each rebuilds its algorithm in the block, on what prepare made.
    AllocationCounter counter;
    // Each call switches order and algorithm, so the state is rebuilt inside process at every size
    // from 8 to 4096. The test requires none of these rebuilds to allocate.
    for (int order = 3; order <= 12; ++order)
        for (int algorithm : { 1, 10, 11, 12 })
        {
            vocoder.resolution = gate.resolution = swap.resolution = interleave.resolution = order;
            runBlocks (algorithm, 1, out, kSampleRate);
        }
    for (int algorithm : spectralAlgorithms)
    {
        // The mono output gives fewer channels than were prepared, while X and Y stay stereo. The
        // call at 44100 Hz changes the sample rate mid-stream.
        runBlocks (algorithm, 1, monoOut, kSampleRate);
        runBlocks (algorithm, 1, out, 44100.0);
    }
    EXPECT_EQ (counter.count(), 0);
}

// JUCE's FFT is the reference the engine's FFTW plans are held to: the two round
// differently and nothing else differs, so every spectral mode gives the same output on
// both to within a few ulps of its level (an ulp of 0.5 is 6e-8).
TEST (SpectralFrames, FftwAndJuceFftGiveTheSameOutput)
{
    constexpr float kEngineTolerance = 2.0e-6f;
    // The extra 500 samples leave a short final block, because the length is not a multiple of
    // 512.
    const int length = 3 * 4096 + 500;
    const auto x = testsignals::noise (2, length, 71, 0.3f);
    const auto noiseY = testsignals::noise (2, length, 72, 0.3f);
    // A sine on a bin centre at every order (an eighth of the sample rate): every bin of Y
    // sits far from the gate's limit, so rounding cannot flip a decision.
    const auto sineY = testsignals::sine (2, length, kSampleRate / 8.0, kSampleRate, 0.3f);

    for (int algorithm : spectralAlgorithms)
        for (int order : { 3, 8, 12 })
        {
            // The splice's window does not depend on order, so only one pass of it is run.
            if (algorithm == 7 && order != 3)
                continue; // the splice has one order
            SCOPED_TRACE ("algorithm " + std::to_string (algorithm) + ", order " + std::to_string (order));

            spectraltest::EngineSettings settings;
            settings.vocoder.resolution = settings.gate.resolution = order;
            settings.swap.resolution = settings.interleave.resolution = order;
            settings.splice.width = 50.0f;
            settings.splice.lfoRateHz = 3.0f;
            // Y's sine at an eighth of the sample rate lands on bin N/8 at every order: bin 1 at N
            // = 8, bin 512 at N = 4096.
            const auto& y = algorithm == 10 ? sineY : noiseY;

            std::vector<juce::AudioBuffer<float>> outputs;
            // FFTW runs first, so outputs[0] is the FFTW result and outputs[1] the JUCE FFT
            // result.
            for (const auto engine : { FftEngine::fftw, FftEngine::juce })
            {
                BlendEngine blend;
                blend.setFftEngine (engine);
                settings.prepare (blend, 2, 512, kSampleRate);
                outputs.push_back (settings.process (blend, algorithm, x, y, kSampleRate, 512));
            }

            // Guards against both back ends agreeing only because the output is silent.
            ASSERT_GT (spectraltest::rms (spectraltest::samplesOf (outputs[0]), 4096, (size_t) length), 0.01);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < length; ++n)
                    ASSERT_NEAR (outputs[0].getSample (c, n), outputs[1].getSample (c, n), kEngineTolerance)
                        << "channel " << c << ", sample " << n;
        }
}
