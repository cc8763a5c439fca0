#include "AllocationCounter.h"
#include "RealtimeRig.h"
#include "TestSignals.h"

#include <set>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSetting = 6;
constexpr int inputBlocks = 16;

// Seeded noise on both inputs, long enough to feed a few blocks at a time in a loop.
struct Inputs
{
    juce::AudioBuffer<float> main = testsignals::noise (RealtimeRig::channelsPerBus, inputBlocks * blockSize, 11, 0.5f);
    juce::AudioBuffer<float> side = testsignals::noise (RealtimeRig::channelsPerBus, inputBlocks * blockSize, 12, 0.5f);
};

class AllocationCheck : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { rig.prepare (sampleRate, blockSize); }

    // Runs some blocks and returns the heap allocations made inside processBlock.
    int allocationsOver (int blocks)
    {
        int total = 0;
        for (int b = 0; b < blocks; ++b)
        {
            rig.loadBlock (inputs.main, inputs.side, (blockIndex++ % inputBlocks) * blockSize, blockSize);
            ScopedAllocationCounter counter;
            rig.runLoadedBlock();
            total += counter.count();
        }
        return total;
    }

    // Both sequencers on, with steps that move: the first one over the levels, the second
    // one over its default target, "Dial 1", which is the resolution in the vocoders and
    // the spectral modes: a spectral mode then changes its FFT order from block to block.
    void switchSequencers (bool on)
    {
        rig.setRaw (ParamIds::seqEnabled, on ? 1.0f : 0.0f);
        rig.setRaw (ParamIds::seqEnabled2, on ? 1.0f : 0.0f);
        rig.setRaw (ParamIds::smoothing, 50.0f);
        rig.setRaw (ParamIds::mod2Target, 0.0f);
        for (int step = 0; step < ZantoriaAudioProcessor::numSteps; ++step)
        {
            rig.processor->setStepValue (0, step, step % 2 == 0 ? -0.5f : 0.75f);
            rig.processor->setStepValue (1, step, step % 3 == 0 ? 1.0f : -1.0f);
        }
    }

    RealtimeRig rig;
    Inputs inputs;
    int blockIndex = 0;
};

const char* const directionNames[] { "1 > 2", "2 > 1", "1 > 1" };
} // namespace

TEST_P (AllocationCheck, SteadyStateAllocatesNothingInAnyDirectionWithSequencersOnOrOff)
{
    rig.setMode (GetParam());

    for (int direction = 0; direction < 3; ++direction)
        for (const bool sequencers : { false, true })
        {
            rig.setRaw (ParamIds::direction, (float) direction);
            switchSequencers (sequencers);
            EXPECT_EQ (allocationsOver (blocksPerSetting), 0)
                << "direction " << directionNames[direction] << (sequencers ? ", sequencers on" : ", sequencers off");
        }
}

TEST_P (AllocationCheck, SwitchingIntoTheModeAndBackAllocatesNothing)
{
    // Every other mode, then this one; with the second sequencer on the resolution, a mode
    // may come back at another FFT order than it left, and sets it up in the block.
    switchSequencers (true);
    for (int other = 0; other < numModes; ++other)
    {
        rig.setMode (other);
        EXPECT_EQ (allocationsOver (2), 0) << "switching to " << modeTable[(size_t) other].name;
        rig.setMode (GetParam());
        EXPECT_EQ (allocationsOver (2), 0) << "switching back from " << modeTable[(size_t) other].name;
    }
}

INSTANTIATE_TEST_SUITE_P (AllModes, AllocationCheck, ::testing::Range (0, numModes), modeTestName);

// The second sequencer on "Dial 1" sweeps the resolution of a spectral mode through
// every FFT order within one short cycle: each new order is set up in its block, from what
// prepareToPlay made, and nothing is allocated.
TEST (AllocationRebuilds, SecondSequencerSweepingTheResolutionAllocatesNothing)
{
    struct Case { const char* mode; int (*orderOf) (const BlendEngine&); };
    const Case cases[] {
        { "FFT Vocoder", [] (const BlendEngine& e) { return e.getFftVocoderState().order; } },
        { "Spectral Gate", [] (const BlendEngine& e) { return e.getSpectralGateState().order; } },
        { "Phase Swap", [] (const BlendEngine& e) { return e.getPhaseSwapState().order; } },
        { "Bin Interleave", [] (const BlendEngine& e) { return e.getBinInterleaveState().order; } },
        { "Classic Vocoder", nullptr },
        { "Distorted Vocoder", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        RealtimeRig rig;
        rig.prepare (sampleRate, blockSize);
        const Inputs inputs;
        for (int i = 0; i < numModes; ++i)
            if (std::string (modeTable[(size_t) i].name) == c.mode)
                rig.setMode (i);

        // One cycle of the second sequencer is an eighth of a bar (23 blocks at 120 beats per
        // minute); its steps rise from -1 to 1, so the resolution runs from 0 to 12 and back.
        rig.setRaw (ParamIds::seqEnabled2, 1.0f);
        rig.setRaw (ParamIds::mod2Target, 0.0f);
        rig.setRaw (ParamIds::seqBars2, 0.0f);
        rig.setRaw (ParamIds::seqDiv2, 7.0f);
        for (int step = 0; step < ZantoriaAudioProcessor::numSteps; ++step)
            rig.processor->setStepValue (1, step, -1.0f + 2.0f * (float) step / 15.0f);

        std::set<int> ordersSeen;
        for (int b = 0; b < 60; ++b)
        {
            rig.loadBlock (inputs.main, inputs.side, (b % inputBlocks) * blockSize, blockSize);
            ScopedAllocationCounter counter;
            rig.runLoadedBlock();
            ASSERT_EQ (counter.count(), 0) << "block " << b;
            if (c.orderOf != nullptr)
                ordersSeen.insert (c.orderOf (rig.processor->engine));
        }

        if (c.orderOf != nullptr)
            EXPECT_EQ (ordersSeen.size(), 10u) << "the sweep reaches every order from 3 to 12";
    }
}

TEST (AllocationRebuilds, ANewSampleRateAllocatesInPrepareAndNotInTheBlocksAfter)
{
    RealtimeRig rig;
    const Inputs inputs;
    for (const auto rate : { 44100.0, 96000.0 })
        for (int mode = 0; mode < numModes; ++mode)
        {
            rig.setMode (mode);
            rig.prepare (rate, blockSize);
            for (int b = 0; b < 2; ++b)
            {
                rig.loadBlock (inputs.main, inputs.side, b * blockSize, blockSize);
                ScopedAllocationCounter counter;
                rig.runLoadedBlock();
                EXPECT_EQ (counter.count(), 0) << modeTable[(size_t) mode].name << " at " << rate << " Hz";
            }
        }
}
