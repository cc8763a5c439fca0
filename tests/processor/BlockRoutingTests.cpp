/*
 * Exercises the processor's block routing through processBlock, checking the output audio, the
 * atomic meters and the reported latency after each block. The BlockRouting fixture packs a main
 * and a sidechain buffer into the four-channel layout the host delivers, then runs one block with
 * an empty MIDI buffer. LatencyListener counts only the notifications that carry a latency change.
 * The tests cover pass-through when the sidechain is disabled or missing from the buffer, latency
 * reports on mode switches and on prepare, the "1 > 1" direction, every mode with a live
 * sidechain, zero-length blocks and blocks longer than the prepared size.
 */
#include "ProcessorTestSupport.h"
#include "TestSignals.h"

#include <cmath>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

// Mode rows used here (row index of the "mode" choice).
constexpr float modeFftVocoder = 1.0f;
// These are row indices of the mode choice. Row 0 is Classic Vocoder, which reports no latency,
// and row 1 is FFT Vocoder, whose latency follows the resolution.
constexpr float modeClassicVocoder = 0.0f;

class BlockRouting : public ProcessorTest
{
protected:
    // Host buffer as JUCE lays it out: channels 0-1 Audio 1 (and the output), 2-3 the sidechain.
    juce::AudioBuffer<float> hostBuffer (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side)
    {
        // The buffer is sized to the main input, and the sidechain is copied with its own length.
        // So the sidechain must be no longer than the main buffer, and both need at least two
        // channels.
        juce::AudioBuffer<float> buffer (4, main.getNumSamples());
        for (int c = 0; c < 2; ++c)
        {
            buffer.copyFrom (c, 0, main, c, 0, main.getNumSamples());
            buffer.copyFrom (c + 2, 0, side, c, 0, side.getNumSamples());
        }
        return buffer;
    }

    void runBlock (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        // A fresh, empty MIDI buffer is used each block, so only audio and parameters drive the
        // result.
        processor->processBlock (buffer, midi);
    }
};

// Counts the latency changes a host is told of.
struct LatencyListener : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Parameter changes and other change details are ignored; only details with latencyChanged set
    // increment the count.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++changes;
    }
};
} // namespace

TEST_F (BlockRouting, WithoutSidechainEveryModePassesAudioOneThrough)
{
    // Input bus 1 is the sidechain. Disabling it before prepareToPlay leaves a two-channel layout,
    // which matches the two-channel noise buffer below.
    ASSERT_TRUE (processor->getBus (true, 1)->enable (false));
    processor->prepareToPlay (kSampleRate, kBlockSize);

    for (int mode = 0; mode < numModes; ++mode)
    {
        setRaw (ParamIds::mode, (float) mode);
        auto buffer = testsignals::noise (2, kBlockSize, 100 + mode, 0.7f);
        // A copy of the input is kept before processing, because processBlock works in place.
        const auto main = buffer;
        runBlock (buffer);

        // The comparison is bit-exact: pass-through must leave every sample untouched, not merely
        // close.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), main.getSample (c, i)) << "mode " << mode;

        EXPECT_FALSE (processor->sidechainConnected.load());
        EXPECT_EQ (processor->audio2Level.load(), 0.0f);
        // getMagnitude covers all channels of the input, so the Audio 1 meter must be the peak of
        // both unprocessed channels.
        EXPECT_FLOAT_EQ (processor->audio1Level.load(), main.getMagnitude (0, kBlockSize));
        // 7 is the resolution default, so each mode must report the engine's latency at that
        // resolution even though nothing was blended.
        EXPECT_EQ (processor->getLatencySamples(), BlendEngine::getLatencySamples (algorithmForMode (mode), 7))
            << "latency is reported on pass-through blocks too";
    }
}

TEST_F (BlockRouting, HostIsToldOnlyOfLatencyChanges)
{
    LatencyListener listener;
    processor->addListener (&listener);
    // At resolution 7 the FFT vocoder reports 1 << 7 = 128 samples, the figure used in the steps
    // below.
    setRaw (ParamIds::resolution, 7.0f);
    processor->prepareToPlay (kSampleRate, kBlockSize);

    const auto main = testsignals::noise (2, kBlockSize, 1, 0.5f);
    const auto side = testsignals::noise (2, kBlockSize, 2, 0.5f);

    // changesSoFar is cumulative. Classic to FFT moves latency from 0 to 128 (one change); FFT
    // again keeps 128 (still one); back to Classic moves 128 to 0 (two); Classic again stays at
    // two.
    struct Step { float mode; int latency; int changesSoFar; };
    const Step steps[] = {
        { modeClassicVocoder, 0, 0 },
        { modeFftVocoder, 128, 1 },
        { modeFftVocoder, 128, 1 },
        { modeClassicVocoder, 0, 2 },
        { modeClassicVocoder, 0, 2 },
    };

    for (const auto& step : steps)
    {
        setRaw (ParamIds::mode, step.mode);
        auto buffer = hostBuffer (main, side);
        runBlock (buffer);
        EXPECT_EQ (processor->getLatencySamples(), step.latency) << "mode " << step.mode;
        EXPECT_EQ (listener.changes, step.changesSoFar) << "mode " << step.mode;
    }

    // The listener lives on the stack while the processor outlives this test body, so it is
    // removed before it goes out of scope.
    processor->removeListener (&listener);
}

TEST_F (BlockRouting, DirectionOneToOneIgnoresTheSidechainContent)
{
    // "1 > 1" feeds Audio 1 to both engine inputs; with Signal 2 at 0 and sequencer 1
    // off the sidechain is only measured.
    const auto main = testsignals::noise (2, kBlockSize, 5, 0.5f);
    juce::AudioBuffer<float> outputs[2];

    for (int run = 0; run < 2; ++run)
    {
        // A new processor is built for each run, so both runs start from identical state and only
        // the sidechain noise differs.
        processor = std::make_unique<ZantoriaAudioProcessor>();
        // Raw value 2 is the third direction item, "1 > 1".
        setRaw (ParamIds::direction, 2.0f);
        setRaw (ParamIds::mode, 9.0f); // Ring Modulation, a math mode
        // This relies on Signal 2 defaulting to 0, so no sidechain mix reaches the output.
        ASSERT_EQ (raw (ParamIds::sig2Level), 0.0f);
        processor->prepareToPlay (kSampleRate, kBlockSize);
        auto buffer = hostBuffer (main, testsignals::noise (2, kBlockSize, 50 + run, 0.9f));
        runBlock (buffer);
        outputs[run] = buffer;
        EXPECT_TRUE (processor->sidechainConnected.load());
        // The sidechain is still metered, even though it never reaches the output.
        EXPECT_GT (processor->audio2Level.load(), 0.0f);
    }

    // The outputs must match exactly, although the sidechain seeds were 50 and 51.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlockSize; ++i)
            ASSERT_EQ (outputs[0].getSample (c, i), outputs[1].getSample (c, i));
}

TEST_F (BlockRouting, EveryModeBlendsALiveSidechain)
{
    // The processor is prepared once, and modes switch without re-preparing. Each mode therefore
    // starts from whatever state the previous mode left.
    processor->prepareToPlay (kSampleRate, kBlockSize);
    const auto main = testsignals::noise (2, kBlockSize, 8, 0.5f);
    const auto side = testsignals::sine (2, kBlockSize, 440.0, kSampleRate, 0.5f);

    for (int mode = 0; mode < numModes; ++mode)
    {
        setRaw (ParamIds::mode, (float) mode);
        float outputPeak = 0.0f;
        // Forty blocks of 256 samples, 10240 samples in all, leave room for modes with latency to
        // start producing output.
        for (int block = 0; block < 40; ++block)
        {
            auto buffer = hostBuffer (main, side);
            runBlock (buffer);
            ASSERT_TRUE (testsignals::allFinite (buffer)) << "mode " << mode;
            // Only channel 0 feeds the peak used by the final check.
            outputPeak = std::max (outputPeak, buffer.getMagnitude (0, 0, kBlockSize));
            // The output meter must equal the larger of the two channel peaks of the block just
            // returned.
            EXPECT_FLOAT_EQ (processor->outputLevel.load(), std::max (buffer.getMagnitude (0, 0, kBlockSize),
                                                                     buffer.getMagnitude (1, 0, kBlockSize)));
        }
        EXPECT_TRUE (processor->sidechainConnected.load());
        EXPECT_GT (outputPeak, 0.0f) << "mode " << mode << " should blend something within 40 blocks";
    }
}

TEST_F (BlockRouting, ZeroLengthBlockStoresNoSidechainAndZeroLevels)
{
    processor->prepareToPlay (kSampleRate, kBlockSize);
    // A 16-sample constant block on both inputs marks the sidechain as connected before the empty
    // block arrives.
    auto live = hostBuffer (testsignals::dc (2, 16, 0.5f), testsignals::dc (2, 16, 0.5f));
    runBlock (live);
    ASSERT_TRUE (processor->sidechainConnected.load());

    // The buffer has four channels but zero samples. The layout still holds the sidechain, yet
    // this block must clear the connected flag and all three meters.
    juce::AudioBuffer<float> empty (4, 0);
    runBlock (empty);
    EXPECT_FALSE (processor->sidechainConnected.load());
    EXPECT_EQ (processor->audio1Level.load(), 0.0f);
    EXPECT_EQ (processor->audio2Level.load(), 0.0f);
    EXPECT_EQ (processor->outputLevel.load(), 0.0f);
}

TEST_F (BlockRouting, BlocksLongerThanPreparedAreProcessedWhole)
{
    // The processor is prepared for 64 samples. Each block below is longer, ranging from one
    // sample over to 64 times over.
    processor->prepareToPlay (kSampleRate, 64);
    // Raw value 1 selects FFT Vocoder.
    setRaw (ParamIds::mode, 1.0f);
    for (const int samples : { 65, 1000, 4096 })
    {
        auto buffer = hostBuffer (testsignals::noise (2, samples, 3, 0.5f), testsignals::noise (2, samples, 4, 0.5f));
        runBlock (buffer);
        EXPECT_TRUE (testsignals::allFinite (buffer));
        // The last 64 samples must carry signal, showing the whole block was processed and not cut
        // off at the prepared length.
        EXPECT_GT (buffer.getMagnitude (0, samples - 64, 64), 0.0f) << "the tail of a " << samples << "-sample block";
    }
}

TEST_F (BlockRouting, HostBufferWithoutTheSidechainChannelsPassesThroughAndSaysSo)
{
    processor->prepareToPlay (kSampleRate, kBlockSize);
    // A live four-channel block runs first, so the flag is set and the next check can see it
    // cleared.
    auto live = hostBuffer (testsignals::noise (2, kBlockSize, 6, 0.5f), testsignals::noise (2, kBlockSize, 7, 0.5f));
    runBlock (live);
    ASSERT_TRUE (processor->sidechainConnected.load());

    // The layout promises four channels; this host buffer carries only the main input's two.
    auto buffer = testsignals::noise (2, kBlockSize, 9, 0.5f);
    const auto main = buffer;
    // This buffer has only two channels while the layout promises four, so the processor must fall
    // back to pass-through.
    runBlock (buffer);

    EXPECT_FALSE (processor->sidechainConnected.load());
    EXPECT_EQ (processor->audio2Level.load(), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlockSize; ++i)
            ASSERT_EQ (buffer.getSample (c, i), main.getSample (c, i));
}

TEST_F (BlockRouting, PrepareReportsTheLatencyBeforeAnyBlock)
{
    LatencyListener listener;
    processor->addListener (&listener);
    setRaw (ParamIds::mode, modeFftVocoder);
    // At resolution 9 the FFT vocoder latency is 1 << 9 = 512 samples.
    setRaw (ParamIds::resolution, 9.0f);

    // prepareToPlay alone must set the latency and notify listeners once, before any audio
    // arrives.
    processor->prepareToPlay (kSampleRate, kBlockSize);
    EXPECT_EQ (processor->getLatencySamples(), 1 << 9);
    EXPECT_EQ (listener.changes, 1);

    auto buffer = hostBuffer (testsignals::noise (2, kBlockSize, 1, 0.5f), testsignals::noise (2, kBlockSize, 2, 0.5f));
    runBlock (buffer);
    EXPECT_EQ (listener.changes, 1) << "the first block has nothing new to report";

    processor->removeListener (&listener);
}
