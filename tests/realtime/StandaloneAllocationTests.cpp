#include "AllocationCounter.h"
#include "RealtimeRig.h"
#include "TestSignals.h"
#include "editor/EditorTestSupport.h"

// The standalone app's file player on the audio thread: no allocation in any play mode,
// with both sequencers running, whether the files loop, end or wrap mid-block.

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

class StandaloneAllocation : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        {
            editortest::ScopedWrapperType wrapper (juce::AudioProcessor::wrapperType_Standalone);
            processor = std::make_unique<ZantoriaAudioProcessor>();
        }
        processor->setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
        processor->prepareToPlay (kSampleRate, kBlockSize);

        // Files shorter than a few blocks and at another rate, so that blocks wrap and resample.
        processor->setFileBuffer1 (testsignals::noise (2, 3000, 5, 0.5f), 44100.0);
        processor->setFileBuffer2 (testsignals::noise (1, 1700, 6, 0.5f), 44100.0);

        setRaw (ParamIds::seqEnabled, 1.0f);
        setRaw (ParamIds::seqEnabled2, 1.0f);
        setRaw (ParamIds::mod2Target, 1.0f);
        for (int step = 0; step < ZantoriaAudioProcessor::numSteps; ++step)
        {
            processor->setStepValue (0, step, step % 2 == 0 ? -0.5f : 0.75f);
            processor->setStepValue (1, step, step % 3 == 0 ? 1.0f : -1.0f);
        }
    }

    void setRaw (const char* parameterId, float rawValue)
    {
        auto* parameter = processor->apvts.getParameter (parameterId);
        ASSERT_NE (parameter, nullptr) << parameterId;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    int allocationsOver (int blocks)
    {
        int total = 0;
        for (int b = 0; b < blocks; ++b)
        {
            ScopedAllocationCounter counter;
            processor->processBlock (buffer, midi);
            total += counter.count();
        }
        return total;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<ZantoriaAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, kBlockSize };
    juce::MidiBuffer midi;
};
} // namespace

TEST_P (StandaloneAllocation, PlayingAllocatesNothingLoopingOrNot)
{
    // Spectral modes rebuild on their first block; that block is not the steady state.
    processor->setPlayMode (1);
    allocationsOver (2);

    for (const bool looping : { true, false })
        for (const int playMode : { 1, 2, 3 })
        {
            processor->loopPlayback = looping;
            processor->setPlayMode (0);
            processor->setPlayMode (playMode);
            EXPECT_EQ (allocationsOver (12), 0) << "play mode " << playMode << (looping ? ", looping" : ", not looping");
        }
}

INSTANTIATE_TEST_SUITE_P (EveryMode, StandaloneAllocation, ::testing::Range (0, numModes), modeTestName);
