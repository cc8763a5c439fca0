/*
 * Tests the processor's two step sequencers: phases that follow the host transport, step
 * interpolation, the cycle-length table, the per-block sequencer record, the dial that sequencer
 * two overrides, and the gate that fades the sequencers back in after a morph drag. The fixture
 * attaches a TestPlayHead whose tempo, metre and position each test sets. runBlock calls
 * runSequencers directly with a mode row and its algorithm. Tests then read the returned
 * SequencerBlockState and the processor's atomics. The static helpers interpolateStep, cycleBars
 * and applyBipolarModulation are checked on their own.
 */
#include "ProcessorTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
// Phase increments in the tables are per sample at this rate. For example, 120 bpm is 2 quarter
// notes per second, which is 2/48000 quarter notes per sample before dividing by the cycle length.
constexpr double kSampleRate = 48000.0;
// Phases are doubles and come from a few divisions, so they are compared much more tightly than
// the float step values.
constexpr double kPhaseTolerance = 1.0e-12;
constexpr float kFloatTolerance = 1.0e-6f;

// Mode rows used here (row index of the "mode" choice).
constexpr int modeFftVocoder = 1;
// This row is used because it has no "Dial 4", which lets the test check the case where the target
// dial is empty.
constexpr int modeSpectralGate = 4;

// getPosition returns whatever info holds at that call, so a test can change the transport between
// blocks.
struct TestPlayHead : juce::AudioPlayHead
{
    PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    // All four fields are written on each call, so nothing from the previous case carries into the
    // next one.
    void set (double bpm, int numerator, int denominator, double ppq, bool playing)
    {
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
    }
};

class StepSequencers : public ProcessorTest
{
protected:
    void SetUp() override
    {
        // The play head is attached before preparing, so every block run in these tests reads the
        // transport they set.
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (kSampleRate, 512);
    }

    // Only the algorithm and mode index are passed here; tests that depend on the mode parameter
    // itself also set it with setRaw.
    SequencerBlockState runBlock (int modeIndex = modeFftVocoder)
    {
        return processor->runSequencers (algorithmForMode (modeIndex), modeIndex);
    }

    TestPlayHead playHead;
};
} // namespace

TEST_F (StepSequencers, PhasesFollowTheHostTransport)
{
    struct Case { double bpm; int numerator; int denominator; double ppq; float barsIndex; float dividerIndex;
                  double phase; double increment; };
    // Case 1: one 4/4 bar is 4 quarter notes, so ppq 2 gives phase 0.5. Case 4: divider index 1
    // halves 4 quarter notes to 2, and ppq 5 is 2.5 cycles, which wraps to 0.5. Case 5: bars index
    // 8 gives 16 bars of 3 quarter notes each, 48 in all, so the phase is 7.5/48.
    const Case cases[] = {
        { 120.0, 4, 4, 2.0, 0, 0, 0.5, 1.0 / 96000.0 },            // 4 quarter notes per cycle
        { 120.0, 4, 4, 2.0, 6, 0, 0.0625, 2.0 / 48000.0 / 32.0 },  // 8 bars: 32 quarter notes
        { 120.0, 6, 8, 2.0, 0, 0, 2.0 / 3.0, 2.0 / 48000.0 / 3.0 }, // 6/8: 3 quarter notes
        { 90.0, 4, 4, 5.0, 0, 1, 0.5, 1.5 / 48000.0 / 2.0 },       // divider 2 halves the cycle
        { 120.0, 3, 4, 7.5, 8, 0, 7.5 / 48.0, 2.0 / 48000.0 / 48.0 }, // 16 bars of 3/4
    };

    for (const auto& c : cases)
    {
        setRaw (ParamIds::seqBars, c.barsIndex);
        setRaw (ParamIds::seqDiv, c.dividerIndex);
        playHead.set (c.bpm, c.numerator, c.denominator, c.ppq, true);
        const auto state = runBlock();
        EXPECT_NEAR (state.phase, c.phase, kPhaseTolerance) << c.bpm << " bpm at " << c.ppq;
        EXPECT_NEAR (state.phaseIncrement, c.increment, kPhaseTolerance);
        // The phase is also published in seq1Phase, not only returned in the record.
        EXPECT_NEAR (processor->seq1Phase.load(), c.phase, kPhaseTolerance);
    }
}

TEST_F (StepSequencers, UnusableTransportKeepsThePhases)
{
    // A stopped transport, a negative position and every broken value the host may send
    // hold both phases where the last playing block left them.
    setRaw (ParamIds::seqBars2, 1.0f);
    // Sequencer two's bars index 1 makes its cycle two bars long. At ppq 3 this gives 3/8 for
    // sequencer two against 3/4 for sequencer one.
    playHead.set (120.0, 4, 4, 3.0, true);
    runBlock();
    const double phase1 = processor->seq1Phase.load();
    const double phase2 = processor->seq2Phase.load();
    ASSERT_NEAR (phase1, 0.75, kPhaseTolerance);
    ASSERT_NEAR (phase2, 0.375, kPhaseTolerance);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double bpm; int numerator; int denominator; double ppq; bool playing; };
    const Case cases[] = {
        { 120.0, 4, 4, 5.0, false }, { 120.0, 4, 4, -1.0, true }, { 0.0, 4, 4, 5.0, true },
        { 120.0, 0, 4, 5.0, true },  { 120.0, 4, 0, 5.0, true },  { 120.0, -3, 4, 5.0, true },
        { 120.0, 4, -4, 5.0, true }, { nan, 4, 4, 5.0, true },    { inf, 4, 4, 5.0, true },
        { 120.0, 4, 4, nan, true },  { 120.0, 4, 4, inf, true },  { -120.0, 4, 4, 5.0, true },
    };

    for (const auto& c : cases)
    {
        playHead.set (c.bpm, c.numerator, c.denominator, c.ppq, c.playing);
        const auto state = runBlock();
        // The comparisons are exact: a refused transport must leave the stored phase untouched and
        // report a zero increment.
        EXPECT_EQ (state.phase, phase1) << c.bpm << " bpm, " << c.numerator << "/" << c.denominator << ", ppq " << c.ppq;
        EXPECT_EQ (state.phaseIncrement, 0.0);
        EXPECT_EQ (processor->seq2Phase.load(), phase2);
    }
}

TEST_F (StepSequencers, InterpolatesAndGlidesBetweenSteps)
{
    // Only step 0 is 1. Each of the 16 steps covers 1/16 of the phase.
    float steps[16] {};
    steps[0] = 1.0f;

    struct Case { double phase; float smoothing; float expected; };
    // With smoothing 1, the output reaches step 0's level only at phase 1/16 and is back to 0 at
    // 1/8, moving linearly in between. With smoothing 0, steps are held flat, and phase 1 + 1/64
    // wraps into step 0.
    const Case cases[] = {
        { 0.0, 1.0f, 0.0f }, { 1.0 / 32.0, 1.0f, 0.5f }, { 1.0 / 16.0, 1.0f, 1.0f }, { 3.0 / 32.0, 1.0f, 0.5f },
        { 1.0 / 8.0, 1.0f, 0.0f }, { 0.5, 1.0f, 0.0f },
        { 0.0, 0.0f, 1.0f }, { 1.0 / 32.0, 0.0f, 1.0f }, { 1.0 / 16.0, 0.0f, 0.0f }, { 1.0 + 1.0 / 64.0, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (ZantoriaAudioProcessor::interpolateStep (c.phase, steps, c.smoothing), c.expected, kFloatTolerance)
            << "phase " << c.phase << " smoothing " << c.smoothing;
}

TEST_F (StepSequencers, CycleBarsTable)
{
    struct Case { int bars; int divider; double expected; };
    // The traced values are: bars index 0→1, 2→3, 3→4, 6→8 and 8→16 bars; divider index d divides
    // by d + 1. Out-of-range bars indices give 1 bar, and a negative divider leaves the length
    // undivided.
    const Case cases[] = { { 0, 0, 1.0 }, { 6, 0, 8.0 }, { 8, 3, 4.0 }, { 9, 0, 1.0 }, { -1, 0, 1.0 }, { 2, 7, 3.0 / 8.0 }, { 3, -5, 4.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ZantoriaAudioProcessor::cycleBars (c.bars, c.divider), c.expected) << c.bars << " / " << c.divider;
}

TEST_F (StepSequencers, SequencerOneRecordCarriesItsSettings)
{
    setRaw (ParamIds::seqEnabled, 1.0f);
    // Smoothing 40 is reported as the fraction 0.4 in the record.
    setRaw (ParamIds::smoothing, 40.0f);
    processor->setStepValue (0, 3, -0.25f);
    processor->setStepValue (0, 4, std::numeric_limits<float>::quiet_NaN());
    // This store goes around setStepValue, which already turns non-finite values into 0. Step 5
    // therefore checks that runSequencers filters the value itself.
    processor->stepValues[0][5].store (std::numeric_limits<float>::infinity()); // as a restored state may carry

    const auto state = runBlock();
    EXPECT_TRUE (state.enabled);
    EXPECT_NEAR (state.smoothing, 0.4f, kFloatTolerance);
    EXPECT_EQ (state.steps[3], -0.25f);
    EXPECT_EQ (state.steps[4], 0.0f) << "a step that is not finite plays as 0";
    EXPECT_EQ (state.steps[5], 0.0f);
}

TEST_F (StepSequencers, SequencerTwoOverridesItsDialForOneBlock)
{
    // FFT Vocoder, "Dial 2" is "vocAttack" (0.5 to 50 ms).
    setRaw (ParamIds::mode, (float) modeFftVocoder);
    setRaw (ParamIds::vocAttack, 5.0f);
    setRaw (ParamIds::seqEnabled2, 1.0f);
    setRaw (ParamIds::smoothing2, 0.0f);
    setRaw (ParamIds::mod2Target, 1.0f);
    // At ppq 0 the phase is 0, so step 0 plays. Smoothing2 is 0, so the step's value arrives
    // without any glide.
    playHead.set (120.0, 4, 4, 0.0, true);

    struct Case { float step; float expected; };
    // A positive step moves toward the 50 ms maximum: 5 + 0.5 × 45 = 27.5. A negative step moves
    // toward the 0.5 ms minimum: 5 − 0.5 × 4.5 = 2.75.
    const Case cases[] = { { 0.5f, 5.0f + 0.5f * 45.0f }, { -0.5f, 5.0f - 0.5f * 4.5f }, { 0.0f, 5.0f } };
    for (const auto& c : cases)
    {
        processor->setStepValue (1, 0, c.step);
        runBlock();
        ASSERT_NE (processor->modTargetId, nullptr);
        // modTargetId is compared as a string, so any pointer to the same id text passes.
        EXPECT_STREQ (processor->modTargetId, ParamIds::vocAttack);
        EXPECT_NEAR (processor->modTargetValue, c.expected, kFloatTolerance * 50.0f);
        EXPECT_NEAR (processor->getVocoderParams().attackMs, c.expected, kFloatTolerance * 50.0f);
        EXPECT_NEAR (raw (ParamIds::vocAttack), 5.0f, kFloatTolerance * 50.0f) << "the parameter keeps the user's value";
    }

    // Switched off, nothing is overridden.
    setRaw (ParamIds::seqEnabled2, 0.0f);
    runBlock();
    EXPECT_EQ (processor->modTargetId, nullptr);
}

TEST_F (StepSequencers, SequencerTwoLeavesEmptyDialsAndNonFiniteStepsAlone)
{
    setRaw (ParamIds::seqEnabled2, 1.0f);

    // Spectral Gate has no "Dial 4".
    setRaw (ParamIds::mode, (float) modeSpectralGate);
    // Target row 3 is "Dial 4".
    setRaw (ParamIds::mod2Target, 3.0f);
    runBlock (modeSpectralGate);
    EXPECT_EQ (processor->modTargetId, nullptr);

    // A NaN step plays as 0: the target keeps its value.
    setRaw (ParamIds::mode, (float) modeFftVocoder);
    setRaw (ParamIds::mod2Target, 1.0f);
    setRaw (ParamIds::vocAttack, 5.0f);
    for (int i = 0; i < 16; ++i)
        processor->stepValues[1][i].store (std::numeric_limits<float>::quiet_NaN());
    runBlock();
    ASSERT_NE (processor->modTargetId, nullptr);
    // The target is still named; only its value is left where the user set it.
    EXPECT_NEAR (processor->modTargetValue, 5.0f, kFloatTolerance * 50.0f);
}

TEST_F (StepSequencers, ResumeGateFadesBackInAtTheNextGroupOfFourSteps)
{
    auto& p = *processor;

    // While the transport stands the gate reports 1, even during a drag.
    p.morphDragActive = true;
    // When the transport is not playing, the gate returns 1 whatever the drag state.
    EXPECT_EQ (p.updateSeqResumeGate (0.1, false), 1.0f);

    EXPECT_EQ (p.updateSeqResumeGate (0.1, true), 0.0f);    // dragging
    p.morphDragActive = false;
    // q is the position inside a group of four steps, a quarter of the phase. For example, 0.30
    // leaves 0.05 past the group start, and 0.05 / 0.25 = 0.2.
    EXPECT_EQ (p.updateSeqResumeGate (0.30, true), 0.0f);   // released at q = 0.2
    EXPECT_EQ (p.updateSeqResumeGate (0.40, true), 0.0f);   // q = 0.6
    EXPECT_NEAR (p.updateSeqResumeGate (0.4375, true), 0.0f, kFloatTolerance); // q = 0.75: armed
    // From q 0.75 the gate ramps linearly to 1 at the group end. At q 0.875 that is (0.875 − 0.75)
    // × 4 = 0.5.
    EXPECT_NEAR (p.updateSeqResumeGate (0.46875, true), 0.5f, kFloatTolerance);
    EXPECT_EQ (p.updateSeqResumeGate (0.5, true), 1.0f);    // next group
    EXPECT_EQ (p.seqResumeWeight.load(), 1.0f);
    EXPECT_EQ (p.updateSeqResumeGate (0.55, true), 1.0f);

    // Released at q = 0.8: armed at once.
    p.morphDragActive = true;
    p.updateSeqResumeGate (0.1, true);
    p.morphDragActive = false;
    // Phase 0.2 is q 0.8, already past 0.75, so the ramp starts at (0.8 − 0.75) × 4 = 0.2.
    EXPECT_NEAR (p.updateSeqResumeGate (0.2, true), 0.2f, kFloatTolerance);
    EXPECT_EQ (p.updateSeqResumeGate (0.26, true), 1.0f);
}

TEST_F (StepSequencers, ResumeGateEndsWhenBlocksStepOverTheArmingWindow)
{
    // Blocks that advance q by 0.6 never land between 0.75 and 1; crossing the group
    // boundary must still end the gate.
    auto& p = *processor;
    p.morphDragActive = true;
    p.updateSeqResumeGate (0.0, true);
    p.morphDragActive = false;

    EXPECT_EQ (p.updateSeqResumeGate (0.025, true), 0.0f); // q 0.1
    EXPECT_EQ (p.updateSeqResumeGate (0.175, true), 0.0f); // q 0.7
    // Phase 0.325 lies in the group that starts at 0.25, so the boundary was crossed even though
    // no block ever saw q between 0.75 and 1.
    EXPECT_EQ (p.updateSeqResumeGate (0.325, true), 1.0f); // q 0.3 of the next group
}

TEST_F (StepSequencers, BipolarModulationSwingsTowardTheRangeEnds)
{
    // The arguments are value, amount, minimum and maximum. Amount ±1 reaches the range ends
    // exactly; ±0.5 goes halfway from 5 toward 50 or toward 0.5.
    EXPECT_FLOAT_EQ (ZantoriaAudioProcessor::applyBipolarModulation (5.0f, 0.5f, 0.5f, 50.0f), 27.5f);
    EXPECT_FLOAT_EQ (ZantoriaAudioProcessor::applyBipolarModulation (5.0f, -0.5f, 0.5f, 50.0f), 2.75f);
    EXPECT_FLOAT_EQ (ZantoriaAudioProcessor::applyBipolarModulation (5.0f, 1.0f, 0.5f, 50.0f), 50.0f);
    EXPECT_FLOAT_EQ (ZantoriaAudioProcessor::applyBipolarModulation (5.0f, -1.0f, 0.5f, 50.0f), 0.5f);
}
