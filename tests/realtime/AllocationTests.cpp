#include "AllocationCounter.h"
#include "RealtimeRig.h"
#include "TestSignals.h"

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
    // one over a dial that is never the resolution (which would rebuild a spectral mode).
    void switchSequencers (bool on)
    {
        rig.setRaw (ParamIds::seqEnabled, on ? 1.0f : 0.0f);
        rig.setRaw (ParamIds::seqEnabled2, on ? 1.0f : 0.0f);
        rig.setRaw (ParamIds::smoothing, 50.0f);
        rig.setRaw (ParamIds::mod2Target, 1.0f);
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
    // Every other mode, then this one: the resolution is the prepared one, so nothing rebuilds.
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

TEST (AllocationRebuilds, OnlyANewFftOrderAllocatesAndOnlyInItsFirstBlock)
{
    struct Case { const char* mode; bool rebuildsOnNewResolution; };
    const Case cases[] {
        { "FFT Vocoder", true },
        { "Spectral Gate", true },
        { "Phase Swap", true },
        { "Bin Interleave", true },
        // The filter bank keeps all 1024 bands from prepare: a new band count never allocates.
        { "Classic Vocoder", false },
        { "Distorted Vocoder", false },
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

        const auto allocationsInBlock = [&]
        {
            rig.loadBlock (inputs.main, inputs.side, 0, blockSize);
            ScopedAllocationCounter counter;
            rig.runLoadedBlock();
            return counter.count();
        };

        EXPECT_EQ (allocationsInBlock(), 0);
        rig.setRaw (ParamIds::resolution, 10.0f);
        if (c.rebuildsOnNewResolution)
            EXPECT_GT (allocationsInBlock(), 0) << "a new FFT order builds a new transform";
        else
            EXPECT_EQ (allocationsInBlock(), 0);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (allocationsInBlock(), 0) << "block " << b << " after the rebuild";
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
