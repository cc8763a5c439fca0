/*
 * Exercises the rig's output stage: each test writes fields of rig.output or rig.sequencer, calls
 * prepare with a channel count, a block size and sometimes a sample rate, then calls process with
 * algorithm 0 and compares samples with closed-form values. Expected values are tanh of the
 * weighted sum of the effect (taken as X), Signal 1 (the main input) and Signal 2 (the sidechain),
 * because the soft clip comes last. makeToneStageTransparent is called wherever filters and heat
 * must not shape the numbers. Settings changed between process calls take effect through the level
 * ramps these tests pin down.
 */
#include "FrameTestRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Every expectation here treats the effect signal as X itself, so the effect's share of an output
// sample is simply the effect level times the X sample.
constexpr int passThroughAlgorithm = 0;
// Used only where no filter is active, so the only error left is single-precision rounding against
// the tanh reference.
constexpr float kFloatTolerance = 1.0e-6f;
// Settled filter responses are compared against analytic gains.
constexpr float kFilterTolerance = 2.0e-3f;

// Runs a constant X for long enough that every filter has settled; returns the last sample.
float settledOutput (FrameTestRig& rig, float xValue, int blocks = 40)
{
    // The same buffer is passed as both X and Y. Forty blocks of 512 give 20480 samples of
    // settling. Because out is overwritten on every call, only the final block's last sample is
    // returned.
    const auto x = testsignals::dc (1, 512, xValue);
    juce::AudioBuffer<float> out (1, 512);
    for (int b = 0; b < blocks; ++b)
        rig.process (passThroughAlgorithm, x, x, out);
    return out.getSample (0, 511);
}

// The whole second goes through a single process call, so the rig must be prepared with a block
// size of at least rig.sampleRate samples. The peak is read from the second half only, which
// leaves the first half for the filter transient to die out.
float sinePeakAfterSettling (FrameTestRig& rig, double frequencyHz, float amplitude)
{
    const int length = (int) rig.sampleRate; // one second
    const auto x = testsignals::sine (1, length, frequencyHz, rig.sampleRate, amplitude);
    juce::AudioBuffer<float> out (1, length);
    rig.process (passThroughAlgorithm, x, x, out);
    float peak = 0.0f;
    for (int i = length / 2; i < length; ++i)
        peak = std::max (peak, std::abs (out.getSample (0, i)));
    return peak;
}
} // namespace

// Both Signal levels are at 100 and the noise is scaled by 4, so the clip is driven hard. Heat
// reaches 200 in one case. The peak is checked after each of 8 blocks, so changing filter state
// cannot carry a block over the limit.
TEST (OutputStage, SoftClipNeverExceedsCeilingTimesVolume)
{
    struct Case { float ceilingDb; float volumeDb; float heat; };
    const Case cases[] = { { -0.3f, 0.0f, 0.0f }, { -12.0f, 6.0f, 200.0f }, { 0.0f, -20.0f, 100.0f }, { -6.0f, 6.0f, 0.0f } };

    for (const auto& c : cases)
    {
        FrameTestRig rig;
        rig.output.clipCeilingDb = c.ceilingDb;
        rig.output.outputVolDb = c.volumeDb;
        rig.output.heat = c.heat;
        rig.output.sig1Level = 100.0f;
        rig.output.sig2Level = 100.0f;
        rig.prepare (2, 512);

        const auto x = testsignals::noise (2, 512, 3, 4.0f);
        const auto y = testsignals::noise (2, 512, 4, 4.0f);
        juce::AudioBuffer<float> out (2, 512);
        // The ceiling gain times the volume gain, both taken from dB. For example, ceiling -12 dB
        // and volume +6 dB give about 0.251 times 1.995, roughly 0.501.
        const float limit = std::pow (10.0f, c.ceilingDb * 0.05f) * std::pow (10.0f, c.volumeDb * 0.05f);
        for (int b = 0; b < 8; ++b)
        {
            rig.process (passThroughAlgorithm, x, y, out);
            EXPECT_LE (testsignals::peak (out), limit * (1.0f + kFloatTolerance)) << "ceiling " << c.ceilingDb;
        }
    }
}

// Variant 0 raises Signal 1 to 100 and still expects exact zero, so -60 dB volume must act as a
// full mute rather than a gain of 0.001. Variant 1 sets only the effect level to 0, so the rig's
// default Signal levels must add nothing.
TEST (OutputStage, SilenceAtMinimumVolumeOrZeroLevels)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        FrameTestRig rig;
        if (variant == 0)
        {
            rig.output.outputVolDb = -60.0f;
            rig.output.sig1Level = 100.0f;
        }
        else
        {
            rig.output.fxLevel = 0.0f;
        }
        rig.prepare (2, 256);
        const auto x = testsignals::noise (2, 256, 5);
        juce::AudioBuffer<float> out (2, 256);
        rig.process (passThroughAlgorithm, x, x, out);
        EXPECT_EQ (testsignals::peak (out), 0.0f) << "variant " << variant;
    }
}

// The first block must apply level 0 at once, so sample 0 is exactly zero rather than the start of
// a ramp. Raising the level to 100 then ramps linearly: sample n gets n/128, so sample 64 gives
// tanh (0.25), and samples 128 onward get the full level.
TEST (OutputStage, FirstBlockTakesLevelsAtOnceThenChangesRampOver128Samples)
{
    FrameTestRig rig;
    rig.makeToneStageTransparent();
    rig.output.fxLevel = 0.0f;
    rig.prepare (1, 512);

    const auto x = testsignals::dc (1, 512, 0.5f);
    juce::AudioBuffer<float> out (1, 512);
    rig.process (passThroughAlgorithm, x, x, out);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);

    rig.output.fxLevel = 100.0f;
    rig.process (passThroughAlgorithm, x, x, out);
    for (int n = 0; n <= 130; ++n)
    {
        const float fx = n < 128 ? (float) n / 128.0f : 1.0f;
        EXPECT_NEAR (out.getSample (0, n), std::tanh (0.5f * fx), kFloatTolerance) << "sample " << n;
    }
}

// Levels are compared as fractions. The 50 to 50.09 case is a change of 0.0009, which stays below
// the threshold, so the output keeps 0.5 rather than taking 0.5009. The 50 to 50.11 case is a
// change of 0.0011, so it ramps.
TEST (OutputStage, ChangesWithinTheThresholdKeepTheTargetLargerOnesRamp)
{
    // A change of at most 0.001 keeps playing the stored target; a larger one ramps to it.
    struct Case { float toPercent; bool ramps; };
    const Case cases[] = { { 50.09f, false }, { 50.11f, true }, { 49.91f, false }, { 40.0f, true } };
    const float fromPercent = 50.0f;

    for (const auto& c : cases)
    {
        FrameTestRig rig;
        rig.makeToneStageTransparent();
        rig.output.fxLevel = fromPercent;
        rig.prepare (1, 64);
        const auto x = testsignals::dc (1, 64, 0.5f);
        juce::AudioBuffer<float> out (1, 64);
        rig.process (passThroughAlgorithm, x, x, out);

        rig.output.fxLevel = c.toPercent;
        rig.process (passThroughAlgorithm, x, x, out);
        // For the ramping cases, sample 63 sits 63/128 of the way along the ramp. For example, 50
        // to 40 gives (50 - 10 * 63 / 128) / 100, about 0.4508.
        const float levelAt63 = c.ramps ? (fromPercent + (c.toPercent - fromPercent) * 63.0f / 128.0f) / 100.0f
                                        : fromPercent / 100.0f;
        EXPECT_NEAR (out.getSample (0, 0), std::tanh (0.5f * fromPercent / 100.0f), kFloatTolerance) << c.toPercent;
        EXPECT_NEAR (out.getSample (0, 63), std::tanh (0.5f * levelAt63), kFloatTolerance) << c.toPercent;
    }
}

// The interrupted ramp has only reached 0.5 after 64 samples. The new ramp must start from the
// stored target of 1, not from 0.5, so the first sample of the third block plays the full level.
TEST (OutputStage, TargetChangeDuringRampRestartsFromTheOldTarget)
{
    FrameTestRig rig;
    rig.makeToneStageTransparent();
    rig.output.fxLevel = 0.0f;
    rig.prepare (1, 64);
    const auto x = testsignals::dc (1, 64, 0.5f);
    juce::AudioBuffer<float> out (1, 64);
    rig.process (passThroughAlgorithm, x, x, out);

    rig.output.fxLevel = 100.0f; // ramp 0 -> 1, 64 samples into it after this block
    rig.process (passThroughAlgorithm, x, x, out);

    rig.output.fxLevel = 50.0f;  // the new ramp starts at the old target 1
    rig.process (passThroughAlgorithm, x, x, out);
    EXPECT_NEAR (out.getSample (0, 0), std::tanh (0.5f), kFloatTolerance);
    // 32 samples into a ramp from 1 down to 0.5, the level is 1 - 0.5 * 32 / 128 = 0.875.
    EXPECT_NEAR (out.getSample (0, 32), std::tanh (0.5f * (1.0f - 0.5f * 32.0f / 128.0f)), kFloatTolerance);
}

TEST (OutputStage, ToneStageSwitchesAndSettledGains)
{
    // DC through the stage: the low cut removes it, the high cut passes it, heat
    // applies its +6 dB low shelf (gain A^2 at DC) and then the drive curve.
    const float x = 0.01f;
    // Subtracting tanh (0.4 h) keeps drive (0) = 0 despite the 0.4 h offset, and dividing by 1 + 5
    // h scales the result back. For example, heat 100 (h = 1) gives (tanh (13 v + 0.4) - tanh
    // (0.4)) / 6.
    const auto drive = [] (float v, float h)
    { return (std::tanh ((1.0f + 12.0f * h) * v + 0.4f * h) - std::tanh (0.4f * h)) / (1.0f + 5.0f * h); };

    struct Case { float lowCutHz; float highCutHz; float heat; float expectedBeforeClip; };
    // 10 to the power 6/20, about 1.995: the DC gain of the +6 dB shelf.
    const float shelfDcGain = std::pow (10.0f, 6.0f / 20.0f);
    // A low cut of 20 Hz and a high cut of 20000 Hz count as off, while 21.5 Hz and 8000 Hz switch
    // the filters on. With x = 0.01, the drive stays close to linear.
    const Case cases[] = {
        { 20.0f, 20000.0f, 0.0f, x },            // everything off
        { 21.5f, 20000.0f, 0.0f, 0.0f },         // low cut on: no DC
        { 20.0f, 8000.0f, 0.0f, x },             // high cut on: unity at DC
        { 20.0f, 20000.0f, 100.0f, drive (shelfDcGain * x, 1.0f) },
        { 20.0f, 20000.0f, 200.0f, drive (shelfDcGain * x, 2.0f) },
    };

    for (const auto& c : cases)
    {
        FrameTestRig rig;
        rig.makeToneStageTransparent();
        rig.output.fxLowCutHz = c.lowCutHz;
        rig.output.fxHiCutHz = c.highCutHz;
        rig.output.heat = c.heat;
        rig.prepare (1, 512);
        // The tolerance is relative to x (2e-5 absolute), so a filter that has not settled, or
        // that leaks DC, would fail.
        EXPECT_NEAR (settledOutput (rig, x), std::tanh (c.expectedBeforeClip), kFilterTolerance * x)
            << "low cut " << c.lowCutHz << " high cut " << c.highCutHz << " heat " << c.heat;
    }
}

// At the corner a sine of 0.01 should peak at 0.01 / sqrt 2, about 0.00707, within 1e-4. The
// 48000-sample block lets the one-second sine go through in one call.
TEST (OutputStage, HighCutIsThreeDecibelsDownAtItsCorner)
{
    FrameTestRig rig;
    rig.makeToneStageTransparent();
    rig.output.fxHiCutHz = 1000.0f;
    rig.prepare (1, 48000);
    EXPECT_NEAR (sinePeakAfterSettling (rig, 1000.0, 0.01f), 0.01f / std::sqrt (2.0f), kFilterTolerance * 0.01f * 5.0f);
}

TEST (OutputStage, CornersAtOrAboveNyquistStayStable)
{
    // A quiet input must stay quiet: an unstable filter would run to the ceiling or to NaN.
    const double rates[] = { 8000.0, 16000.0, 22050.0, 32000.0 };
    // At 8000 Hz the Nyquist frequency is 4000 Hz, so 3999 is just below it and every other corner
    // is above it. At 32000 Hz, only 19998 lies above 16000.
    const float highCuts[] = { 3999.0f, 8000.0f, 11025.0f, 15000.0f, 19998.0f };

    for (double rate : rates)
        for (float highCut : highCuts)
            for (float heat : { 0.0f, 200.0f })
            {
                FrameTestRig rig;
                rig.output.fxHiCutHz = highCut;
                rig.output.fxLowCutHz = 2000.0f;
                rig.output.heat = heat;
                rig.prepare (1, 4096, rate);
                const auto x = testsignals::noise (1, 4096, 9, 0.001f);
                juce::AudioBuffer<float> out (1, 4096);
                for (int b = 0; b < 8; ++b)
                    rig.process (passThroughAlgorithm, x, x, out);
                EXPECT_TRUE (testsignals::allFinite (out)) << rate << " Hz, high cut " << highCut << ", heat " << heat;
                // The input peaks at 0.001, so a bound of 0.05 leaves room for heat's gain but not
                // for a filter running away.
                EXPECT_LT (testsignals::peak (out), 0.05f) << rate << " Hz, high cut " << highCut << ", heat " << heat;
            }
}

// NaN goes into channel 0 at sample 10 and infinity into channel 1 at sample 20, with heat and the
// low cut active. Only the following clean block is checked. It must be finite, so non-finite
// values must not stay in any filter or ramp state.
TEST (OutputStage, RecoversAfterNonFiniteInput)
{
    FrameTestRig rig;
    rig.output.heat = 100.0f;
    rig.output.fxLowCutHz = 100.0f;
    rig.prepare (2, 256);

    auto x = testsignals::noise (2, 256, 11, 0.5f);
    juce::AudioBuffer<float> out (2, 256);
    x.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    x.setSample (1, 20, std::numeric_limits<float>::infinity());
    rig.process (passThroughAlgorithm, x, x, out);

    const auto clean = testsignals::noise (2, 256, 12, 0.5f);
    rig.process (passThroughAlgorithm, clean, clean, out);
    EXPECT_TRUE (testsignals::allFinite (out));
}

TEST (OutputStage, SequencerMorphsBetweenTheThreeSignals)
{
    // With resume weight 1 a step of -1 plays Signal 1 only, 0 the effect only,
    // +1 Signal 2 only; 0.5 gives half effect and half Signal 2. Resume weight 0 keeps the dials.
    struct Case { float step; float resumeWeight; float fx; float sig1; float sig2; };
    // The last case is the midpoint of the dial levels and the sequencer levels: effect 0.5 * 0.3
    // + 0.5 * 0 = 0.15, Signal 1 0.5 * 0.2 + 0.5 * 1 = 0.6, and Signal 2 0.5 * 0.1 + 0.5 * 0 =
    // 0.05.
    const Case cases[] = {
        { -1.0f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 0.0f, 1.0f },
        { 0.5f, 1.0f, 0.5f, 0.0f, 0.5f },
        { -1.0f, 0.0f, 0.3f, 0.2f, 0.1f },
        { -1.0f, 0.5f, 0.15f, 0.6f, 0.05f },
    };

    const float xValue = 0.1f, mainValue = 0.2f, sidechainValue = 0.3f;
    for (const auto& c : cases)
    {
        FrameTestRig rig;
        rig.makeToneStageTransparent();
        // Percent dials: 30, 20 and 10 become the 0.3, 0.2 and 0.1 that the resume-weight-0 case
        // expects.
        rig.output.fxLevel = 30.0f;
        rig.output.sig1Level = 20.0f;
        rig.output.sig2Level = 10.0f;
        rig.sequencer.enabled = true;
        std::fill (std::begin (rig.sequencer.steps), std::end (rig.sequencer.steps), c.step);
        rig.sequencer.resumeWeight = c.resumeWeight;
        rig.prepare (1, 32);

        const auto x = testsignals::dc (1, 32, xValue);
        const auto mainInput = testsignals::dc (1, 32, mainValue);
        const auto sidechain = testsignals::dc (1, 32, sidechainValue);
        juce::AudioBuffer<float> out (1, 32);
        // This five-argument form supplies the main input and the sidechain, which the expected
        // value uses as Signal 1 and Signal 2.
        rig.process (passThroughAlgorithm, x, x, mainInput, sidechain, out);

        const float expected = std::tanh (c.sig1 * mainValue + c.fx * xValue + c.sig2 * sidechainValue);
        EXPECT_NEAR (out.getSample (0, 31), expected, kFloatTolerance) << "step " << c.step << " resume " << c.resumeWeight;
    }
}

TEST (OutputStage, SequencerStepsAndGlide)
{
    // Phase increment 0 holds one position for the block. Half-way through step 1,
    // smoothing 1 glides half-way from step 0 (-1) to step 1 (+1), giving 0: the effect alone.
    struct Case { double phase; float smoothing; float fx; float sig1; float sig2; };
    // The cases place one step at each 1/16 of phase: 1.5/16 is the middle of step 1, and 16.5/16
    // wraps to 0.5/16, inside step 0.
    const Case cases[] = {
        { 1.5 / 16.0, 0.0f, 0.0f, 0.0f, 1.0f },   // held step 1: +1
        { 1.5 / 16.0, 1.0f, 1.0f, 0.0f, 0.0f },   // glide midpoint: 0
        { 0.5 / 16.0, 0.0f, 0.0f, 1.0f, 0.0f },   // step 0: -1
        { 16.5 / 16.0, 0.0f, 0.0f, 1.0f, 0.0f },  // wraps to step 0
    };

    for (const auto& c : cases)
    {
        FrameTestRig rig;
        rig.makeToneStageTransparent();
        rig.sequencer.enabled = true;
        rig.sequencer.steps[0] = -1.0f;
        rig.sequencer.steps[1] = 1.0f;
        rig.sequencer.phase = c.phase;
        rig.sequencer.smoothing = c.smoothing;
        rig.prepare (1, 16);

        const auto x = testsignals::dc (1, 16, 0.1f);
        const auto mainInput = testsignals::dc (1, 16, 0.2f);
        const auto sidechain = testsignals::dc (1, 16, 0.3f);
        juce::AudioBuffer<float> out (1, 16);
        rig.process (passThroughAlgorithm, x, x, mainInput, sidechain, out);
        // Sample 8 is the middle of the 16-sample block.
        EXPECT_NEAR (out.getSample (0, 8), std::tanh (c.sig1 * 0.2f + c.fx * 0.1f + c.sig2 * 0.3f), kFloatTolerance)
            << "phase " << c.phase << " smoothing " << c.smoothing;
    }
}

TEST (OutputStage, NegativeLevelsFromStepsBeyondTheRangeStillRamp)
{
    // Steps of 2 give m = 1.5: effect level 2 - 2m = -1, Signal 1 at 0, Signal 2 at 2m - 1 = 2.
    FrameTestRig rig;
    rig.makeToneStageTransparent();
    rig.sequencer.enabled = true;
    std::fill (std::begin (rig.sequencer.steps), std::end (rig.sequencer.steps), 2.0f);
    rig.prepare (1, 64);

    const float xValue = 0.1f, mainValue = 0.2f, sidechainValue = 0.3f;
    const auto x = testsignals::dc (1, 64, xValue);
    const auto mainInput = testsignals::dc (1, 64, mainValue);
    const auto sidechain = testsignals::dc (1, 64, sidechainValue);
    juce::AudioBuffer<float> out (1, 64);
    rig.process (passThroughAlgorithm, x, x, mainInput, sidechain, out);
    // At sample 63 the sequencer levels give tanh (-0.1 + 2 * 0.3) = tanh (0.5).
    EXPECT_NEAR (out.getSample (0, 63), std::tanh (-xValue + 2.0f * sidechainValue), kFloatTolerance);

    // Back to the dials (effect 1, both signals 0): a ramp from the levels above, not a jump.
    rig.sequencer.enabled = false;
    rig.process (passThroughAlgorithm, x, x, mainInput, sidechain, out);
    for (const int n : { 0, 32, 63 })
    {
        // The ramp runs from effect -1 and Signal 2 at 2 toward effect 1 and Signal 2 at 0 over
        // 128 samples. At n = 32, u = 0.25 gives effect -0.5 and Signal 2 1.5, so the output is
        // tanh (-0.05 + 0.45) = tanh (0.4).
        const float u = (float) n / 128.0f;
        const float fx = -1.0f + 2.0f * u, sig2 = 2.0f - 2.0f * u;
        EXPECT_NEAR (out.getSample (0, n), std::tanh (fx * xValue + sig2 * sidechainValue), kFloatTolerance) << "sample " << n;
    }
}

TEST (OutputStage, UnusableSampleRatesDesignTheFiltersFor44100Hz)
{
    // Every filter on; a rate of 0 or NaN would make each coefficient non-finite.
    const auto runAt = [] (double rate)
    {
        FrameTestRig rig;
        rig.output.heat = 100.0f;
        rig.output.fxLowCutHz = 100.0f;
        rig.output.fxHiCutHz = 8000.0f;
        rig.prepare (2, 512, 44100.0);
        // The rig is prepared at 44100 Hz, and the unusable rate is written afterwards, so only
        // the rate seen by process differs. The noise seed matches the reference run.
        rig.sampleRate = rate;
        const auto x = testsignals::noise (2, 512, 21, 0.5f);
        juce::AudioBuffer<float> out (2, 512);
        for (int block = 0; block < 3; ++block)
            rig.process (passThroughAlgorithm, x, x, out);
        return out;
    };

    const auto reference = runAt (44100.0);
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        const auto out = runAt (rate);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (out.getSample (c, i), reference.getSample (c, i)) << rate << " Hz, channel " << c << ", sample " << i;
    }
}

TEST (OutputStage, EveryChannelIsFilteredOnItsOwnWhateverItsNeighbours)
{
    // Three channels run as a pair and a single one; each must come out as it does from an
    // engine that holds that channel alone, with and without the sequencer's Morph levels.
    for (const bool sequencerOn : { false, true })
    {
        SCOPED_TRACE (sequencerOn ? "sequencer on" : "sequencer off");
        const auto configure = [sequencerOn] (FrameTestRig& rig)
        {
            rig.output.fxLowCutHz = 120.0f;
            rig.output.heat = 150.0f;
            rig.output.fxHiCutHz = 5000.0f;
            rig.output.sig1Level = 30.0f;
            rig.output.sig2Level = 20.0f;
            rig.sequencer.enabled = sequencerOn;
            rig.sequencer.steps[0] = -0.5f;
            rig.sequencer.steps[1] = 0.75f;
            rig.sequencer.smoothing = 0.5f;
            // Phase advances 1/900 per sample and is set at every block start to start / 900. Both
            // rigs therefore see the same sequencer position at each sample, and the 768 samples
            // stay inside one phase unit.
            rig.sequencer.phaseIncrement = 1.0 / 900.0;
        };

        constexpr int channels = 3, blockSize = 256, blocks = 3;
        const auto x = testsignals::noise (channels, blocks * blockSize, 41, 0.7f);
        const auto y = testsignals::noise (channels, blocks * blockSize, 42, 0.7f);

        FrameTestRig together;
        configure (together);
        together.prepare (channels, blockSize);
        juce::AudioBuffer<float> outTogether (channels, blocks * blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            const int start = b * blockSize;
            // This JUCE constructor refers to x's memory from sample start onward without copying.
            // The const_cast is only there because the constructor takes non-const pointers; these
            // views are only read.
            juce::AudioBuffer<float> xv (const_cast<float* const*> (x.getArrayOfReadPointers()), channels, start, blockSize);
            juce::AudioBuffer<float> yv (const_cast<float* const*> (y.getArrayOfReadPointers()), channels, start, blockSize);
            juce::AudioBuffer<float> ov (outTogether.getArrayOfWritePointers(), channels, start, blockSize);
            together.sequencer.phase = start / 900.0;
            together.process (passThroughAlgorithm, xv, yv, ov);
        }

        for (int c = 0; c < channels; ++c)
        {
            FrameTestRig alone;
            configure (alone);
            alone.prepare (1, blockSize);

            for (int b = 0; b < blocks; ++b)
            {
                const int start = b * blockSize;
                // Offsetting the pointer array by c makes the one-channel view channel c of the
                // shared buffers.
                juce::AudioBuffer<float> xv (const_cast<float* const*> (x.getArrayOfReadPointers()) + c, 1, start, blockSize);
                juce::AudioBuffer<float> yv (const_cast<float* const*> (y.getArrayOfReadPointers()) + c, 1, start, blockSize);
                juce::AudioBuffer<float> ov (1, blockSize);
                alone.sequencer.phase = start / 900.0;
                alone.process (passThroughAlgorithm, xv, yv, ov);

                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (ov.getSample (0, i), outTogether.getSample (c, start + i)) << "channel " << c << " sample " << start + i;
            }
        }
    }
}
