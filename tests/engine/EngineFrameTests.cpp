/*
 * Tests BlendEngine's per-block frame through FrameTestRig. They check the static latency and
 * makeup-gain tables, how the dry main and sidechain inputs are mixed into the output, and how
 * blocks that are empty, oversized or have extra channels are handled. Most tests use the
 * pass-through algorithm with a transparent tone stage, so each output sample is predicted as tanh
 * of a level-weighted sum of X, Signal 1 and Signal 2. Rig fields are set before prepare(), and
 * process() takes the algorithm, X, Y, optionally the main and sidechain inputs, then the output.
 */
#include "FrameTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The frame passes X through for an algorithm outside 1..14, with makeup 1.
constexpr int passThroughAlgorithm = 0;
// Used wherever an output is compared against a tanh formula worked in float.
constexpr float kFloatTolerance = 1.0e-6f;
} // namespace

TEST (EngineFrame, LatencyOfEveryAlgorithmAndResolution)
{
    // Algorithms 0 and 15 and resolutions -1, 12 and 13 lie outside the valid ranges, so the loop
    // also checks that both are clamped.
    for (int algorithm = 0; algorithm <= 15; ++algorithm)
        for (int resolution = -1; resolution <= 13; ++resolution)
        {
            int expected = 0;
            // These four algorithms take 2^resolution samples, clamped to 8..4096: resolution 2
            // gives 8, 7 gives 128 and 13 gives 4096; algorithms 7, 9 and 14 have fixed latencies
            // and every other algorithm has none.
            if (algorithm == 1 || algorithm == 10 || algorithm == 11 || algorithm == 12)
                expected = resolution <= 3 ? 8 : (resolution >= 12 ? 4096 : (1 << resolution));
            else if (algorithm == 7)
                expected = 2048;
            else if (algorithm == 9 || algorithm == 14)
                expected = 1024;

            EXPECT_EQ (BlendEngine::getLatencySamples (algorithm, resolution), expected)
                << "algorithm " << algorithm << " resolution " << resolution;
        }
}

TEST (EngineFrame, MakeupGainTable)
{
    struct Case { int algorithm; int operation; int resolution; float gain; };
    // Algorithm 2 divides 4.04 by the square root of 2^resolution with resolution capped at 12, so
    // 12 and 15 both give 4.04 / 64; algorithm 4 depends on the operation, and unknown operation
    // 42 gives 1.
    const Case cases[] = {
        { 1, 1, 11, 0.82f },
        { 2, 1, 0, 4.04f },
        { 2, 1, 7, 4.04f / std::sqrt (128.0f) },
        { 2, 1, 11, 4.04f / std::sqrt (2048.0f) },
        { 2, 1, 12, 4.04f / 64.0f },
        { 2, 1, 15, 4.04f / 64.0f },
        { 3, 1, 11, 1.72f },
        { 4, 1, 11, 2.9f }, { 4, 2, 11, 0.75f }, { 4, 3, 11, 0.16f }, { 4, 4, 11, 1.0f },
        { 4, 5, 11, 1.0f }, { 4, 6, 11, 0.78f }, { 4, 7, 11, 0.75f }, { 4, 8, 11, 1.0f },
        { 4, 9, 11, 0.65f }, { 4, 42, 11, 1.0f },
        { 5, 1, 11, 1.18f }, { 6, 1, 11, 3.06f }, { 7, 1, 11, 0.84f }, { 8, 1, 11, 1.75f },
        { 9, 1, 11, 1.0f }, { 10, 1, 11, 2.35f }, { 11, 1, 11, 1.23f }, { 12, 1, 11, 1.39f },
        { 13, 1, 11, 0.87f }, { 14, 1, 11, 1.0f }, { 0, 1, 11, 1.0f }, { 15, 1, 11, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (BlendEngine::makeupGainFor (c.algorithm, c.operation, c.resolution), c.gain, kFloatTolerance)
            << "algorithm " << c.algorithm << " operation " << c.operation << " resolution " << c.resolution;
}

TEST (EngineFrame, InPlaceOutputStillMixesTheDryMainInput)
{
    // Direction "2 > 1": X is the sidechain; the output shares memory with the main input,
    // so the pass-through kernel overwrites the main input before the mix reads Signal 1.
    FrameTestRig rig;
    rig.makeToneStageTransparent();
    // Half the pass-through signal and half of Signal 1, so the expected output is tanh (0.5 main
    // + 0.5 X).
    rig.output.fxLevel = 50.0f;
    rig.output.sig1Level = 50.0f;
    rig.prepare (2, 64);

    const auto mainOriginal = testsignals::noise (2, 64, 1, 0.4f);
    const auto sidechain = testsignals::noise (2, 64, 2, 0.4f);
    auto mainInPlace = mainOriginal;

    // One buffer serves as Y, main input and output, which is the in-place case under test.
    rig.process (passThroughAlgorithm, sidechain, mainInPlace, mainInPlace, sidechain, mainInPlace);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
        {
            // The expectation reads the untouched copy, so a mix that read the already overwritten
            // main input would fail here.
            const float expected = std::tanh (0.5f * mainOriginal.getSample (c, i) + 0.5f * sidechain.getSample (c, i));
            EXPECT_NEAR (mainInPlace.getSample (c, i), expected, kFloatTolerance) << "channel " << c << " sample " << i;
        }
}

TEST (EngineFrame, DryChannelsFollowTheInputsWhateverTheDirection)
{
    // Signal 1 is always the main input and Signal 2 the sidechain; a sidechain
    // without channels makes Signal 2 the Y channel.
    FrameTestRig rig;
    rig.makeToneStageTransparent();
    rig.output.fxLevel = 0.0f;
    // With the effect muted and Signal 2 at full level, the output is tanh of Signal 2 alone.
    rig.output.sig2Level = 100.0f;
    rig.prepare (2, 16);

    const auto mainInput = testsignals::dc (2, 16, 0.1f);
    const auto sidechain = testsignals::dc (2, 16, 0.3f);
    juce::AudioBuffer<float> noChannels (0, 16);
    juce::AudioBuffer<float> out (2, 16);

    rig.process (passThroughAlgorithm, sidechain, mainInput, mainInput, sidechain, out);
    // Signal 2 is the sidechain buffer at 0.3, even though X is that same buffer.
    EXPECT_NEAR (out.getSample (1, 5), std::tanh (0.3f), kFloatTolerance);

    // Passing a sidechain with no channels makes Signal 2 fall back to Y, which is the 0.1 main
    // input.
    rig.process (passThroughAlgorithm, sidechain, mainInput, mainInput, noChannels, out);
    EXPECT_NEAR (out.getSample (1, 5), std::tanh (0.1f), kFloatTolerance) << "Y is the main input here";
}

TEST (EngineFrame, MissingInputChannelsGiveSilence)
{
    FrameTestRig rig;
    rig.output.sig1Level = 100.0f;
    rig.prepare (2, 16);

    const auto signal = testsignals::dc (2, 16, 0.5f);
    juce::AudioBuffer<float> noChannels (0, 16);
    // The output starts at 1, so any sample the frame leaves untouched would show in the peak.
    auto out = testsignals::dc (2, 16, 1.0f);

    // Algorithm 4 with an empty Y and an empty main input: even at full Signal 1 level, every
    // output sample must be exactly 0.
    rig.process (4, signal, noChannels, signal, noChannels, out);
    EXPECT_EQ (testsignals::peak (out), 0.0f);
}

TEST (EngineFrame, ZeroLengthBlockLeavesTheRampsUnmoved)
{
    // A first block of zero samples is no block for the ramps: the next block's
    // levels still apply at once.
    FrameTestRig rig;
    rig.makeToneStageTransparent();
    rig.prepare (1, 32);

    juce::AudioBuffer<float> empty (1, 0);
    rig.output.fxLevel = 10.0f;
    // This block has zero samples, so the 10% effect level it sets must not become a ramp start
    // point.
    rig.process (passThroughAlgorithm, empty, empty, empty);

    rig.output.fxLevel = 100.0f;
    const auto x = testsignals::dc (1, 32, 0.5f);
    juce::AudioBuffer<float> out (1, 32);
    rig.process (passThroughAlgorithm, x, x, out);

    // Sample 0 already carries the full 100% level, tanh (0.5), rather than a value ramping up
    // from 10%.
    EXPECT_NEAR (out.getSample (0, 0), std::tanh (0.5f), kFloatTolerance);
}

TEST (EngineFrame, LongerBlockThanPreparedIsProcessedInChunks)
{
    // The same stream in one oversized block and in prepared-size blocks gives the same output.
    FrameTestRig whole, chunked;
    for (auto* rig : { &whole, &chunked })
    {
        // Heat, Signal 2 and the sequencer make the result depend on state that carries across
        // chunk boundaries.
        rig->output.heat = 80.0f;
        rig->output.sig2Level = 30.0f;
        rig->sequencer.enabled = true;
        rig->sequencer.steps[3] = 1.0f;
        rig->sequencer.phaseIncrement = 1.0 / 700.0;
        rig->prepare (2, 64);
    }

    const auto x = testsignals::noise (2, 1000, 7, 0.8f);
    const auto y = testsignals::noise (2, 1000, 8, 0.8f);

    juce::AudioBuffer<float> outWhole (2, 1000);
    // The whole rig gets 1000 samples against a prepared block size of 64.
    whole.process (passThroughAlgorithm, x, y, outWhole);

    juce::AudioBuffer<float> outChunked (2, 1000);
    for (int start = 0; start < 1000; start += 64)
    {
        // The last chunk is 1000 - 960 = 40 samples.
        const int length = std::min (64, 1000 - start);
        // These views point into the source buffers at the given offset; the const_cast only
        // satisfies the constructor's signature.
        juce::AudioBuffer<float> xv (const_cast<float* const*> (x.getArrayOfReadPointers()), 2, start, length);
        juce::AudioBuffer<float> yv (const_cast<float* const*> (y.getArrayOfReadPointers()), 2, start, length);
        juce::AudioBuffer<float> ov (outChunked.getArrayOfWritePointers(), 2, start, length);
        // Sets the phase the single block would have reached at this sample: for example, start 64
        // gives 64 / 700.
        chunked.sequencer.phase = start / 700.0;
        chunked.process (passThroughAlgorithm, xv, yv, ov);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (outWhole.getSample (c, i), outChunked.getSample (c, i), kFloatTolerance) << c << " " << i;
}

TEST (EngineFrame, ChannelsBeyondThePreparedCountAreSilenced)
{
    FrameTestRig rig;
    rig.prepare (2, 32);

    const auto x = testsignals::dc (4, 32, 0.5f);
    auto out = testsignals::dc (4, 32, 1.0f);
    rig.process (passThroughAlgorithm, x, x, out);

    // Channel 1 is within the two prepared channels, so it carries a non-silent signal.
    EXPECT_GT (std::abs (out.getSample (1, 10)), 0.1f);
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (out.getSample (c, i), 0.0f);
}
