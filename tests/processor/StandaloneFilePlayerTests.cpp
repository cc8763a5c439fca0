#include "ProcessorTestSupport.h"
#include "TestSignals.h"
#include "editor/EditorTestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double kDeviceRate = 48000.0;
constexpr int kBlockSize = 512;

// Float tanh and the block's float arithmetic against the same formula in double.
constexpr float kOutputStageTolerance = 1.0e-6f;

// A file whose every sample names its own position: sample i of channel c is
// (i + 1) / 4096 + c, so a copied sample shows where it came from.
juce::AudioBuffer<float> positionRamp (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, (float) (i + 1) / 4096.0f + (float) c);
    return b;
}

float rampValue (int channel, int position) { return (float) (position + 1) / 4096.0f + (float) channel; }

// The standalone app's processor: no input buses, the files play instead.
class StandalonePlayer : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<ZantoriaAudioProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

    static std::unique_ptr<ZantoriaAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
    {
        editortest::ScopedWrapperType wrapper (type);
        return std::make_unique<ZantoriaAudioProcessor>();
    }

    void SetUp() override { prepare (*processor, kDeviceRate); }

    static void prepare (ZantoriaAudioProcessor& p, double rate)
    {
        p.setRateAndBufferSizeDetails (rate, kBlockSize);
        p.prepareToPlay (rate, kBlockSize);
    }

    void setRaw (const char* parameterId, float rawValue) { setRawOn (*processor, parameterId, rawValue); }

    static void setRawOn (ZantoriaAudioProcessor& p, const char* parameterId, float rawValue)
    {
        auto* parameter = p.apvts.getParameter (parameterId);
        ASSERT_NE (parameter, nullptr) << parameterId;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    // One block of the application's stereo buffer, starting from stale contents.
    juce::AudioBuffer<float> runBlock (int numSamples = kBlockSize)
    {
        auto buffer = testsignals::dc (2, numSamples, 9.0f);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return buffer;
    }

    // Only the dry levels reach the output: out = tanh ((a1 + a2) / ceiling) * ceiling.
    void mixDryInputsOnly()
    {
        setRaw (ParamIds::fxLevel, 0.0f);
        setRaw (ParamIds::sig1Level, 100.0f);
        setRaw (ParamIds::sig2Level, 100.0f);
    }

    static float dryMix (float a1, float a2)
    {
        const double ceiling = std::pow (10.0, -0.3 / 20.0);
        return (float) (std::tanh ((a1 + a2) / ceiling) * ceiling);
    }
};
} // namespace

TEST_F (StandalonePlayer, SoloModesPlayOneFileAloneAndWrapWhileLooping)
{
    // File 1 stereo, file 2 mono: a mono file fills both output channels.
    processor->setFileBuffer1 (positionRamp (2, 1000), kDeviceRate);
    processor->setFileBuffer2 (positionRamp (1, 1000), kDeviceRate);

    for (const int mode : { 2, 3 })
    {
        processor->setPlayMode (0);
        processor->setPlayMode (mode);

        const auto first = runBlock();
        EXPECT_EQ (processor->playPosition.load(), 512);
        const auto second = runBlock();
        EXPECT_EQ (processor->playPosition.load(), 24) << "the second block wraps after 488 samples";

        for (int c = 0; c < 2; ++c)
        {
            const int fileChannel = mode == 2 ? c : 0;
            for (int i = 0; i < kBlockSize; ++i)
            {
                ASSERT_EQ (first.getSample (c, i), rampValue (fileChannel, i)) << "mode " << mode;
                ASSERT_EQ (second.getSample (c, i), rampValue (fileChannel, (512 + i) % 1000)) << "mode " << mode;
            }
        }

        const float peak = testsignals::peak (second);
        EXPECT_EQ (processor->audio1Level.load(), mode == 2 ? peak : 0.0f);
        EXPECT_EQ (processor->audio2Level.load(), mode == 3 ? peak : 0.0f);
        EXPECT_EQ (processor->playMode.load(), mode);
    }
}

TEST_F (StandalonePlayer, WithoutLoopingPlaybackEndsAtTheFileEnd)
{
    processor->loopPlayback = false;
    processor->setFileBuffer1 (positionRamp (1, 1000), kDeviceRate);
    processor->setFileBuffer2 (positionRamp (1, 600), kDeviceRate);

    // Solo: the second block plays the last 488 samples, then silence, and stops.
    processor->setPlayMode (2);
    runBlock();
    const float levelBefore = processor->audio1Level.load();
    const auto last = runBlock();
    for (int i = 0; i < kBlockSize; ++i)
        ASSERT_EQ (last.getSample (1, i), i < 488 ? rampValue (0, 512 + i) : 0.0f) << i;
    EXPECT_EQ (processor->playMode.load(), 0);
    EXPECT_EQ (processor->playPosition.load(), 0);
    EXPECT_EQ (processor->audio1Level.load(), levelBefore) << "the level of the last full block stays";

    // Blend: the block that crosses the end pads with silence, the next one stops.
    mixDryInputsOnly();
    processor->setPlayMode (1);
    runBlock();
    const auto crossing = runBlock();
    EXPECT_EQ (processor->playPosition.load(), 1000);
    EXPECT_EQ (crossing.getSample (0, kBlockSize - 1), 0.0f);
    EXPECT_EQ (processor->playMode.load(), 1);
    const auto after = runBlock();
    EXPECT_EQ (testsignals::peak (after), 0.0f);
    EXPECT_EQ (processor->playMode.load(), 0);
    EXPECT_EQ (processor->playPosition.load(), 0);
}

TEST_F (StandalonePlayer, StoppedOrWithoutBothFilesTheOutputIsSilent)
{
    processor->setFileBuffer1 (testsignals::dc (2, 1000, 0.5f), kDeviceRate);

    processor->audio1Level = 0.7f;
    processor->setPlayMode (0);
    EXPECT_EQ (testsignals::peak (runBlock()), 0.0f);
    EXPECT_EQ (processor->audio1Level.load(), 0.0f) << "stopped: levels fall to 0";

    // Blending needs both files; an unknown mode plays nothing.
    processor->audio1Level = 0.7f;
    for (const int mode : { 1, 3, 4, -1 })
    {
        processor->setPlayMode (mode);
        EXPECT_EQ (testsignals::peak (runBlock()), 0.0f) << "mode " << mode;
        EXPECT_EQ (processor->audio1Level.load(), 0.7f) << "mode " << mode << ": levels unchanged";
    }

    // An empty file clears what the player held.
    processor->setFileBuffer1 (juce::AudioBuffer<float> (2, 0), kDeviceRate);
    processor->setPlayMode (2);
    EXPECT_EQ (testsignals::peak (runBlock()), 0.0f);
    EXPECT_EQ (processor->getFile1Length(), 0);
}

TEST_F (StandalonePlayer, BlendMixesBothFilesAndPadsTheShorterOneWithSilence)
{
    mixDryInputsOnly();
    processor->setFileBuffer1 (testsignals::dc (2, 1000, 0.2f), kDeviceRate);
    processor->setFileBuffer2 (testsignals::dc (1, 600, 0.1f), kDeviceRate);
    EXPECT_EQ (processor->getLongestFileLength(), 1000);

    processor->setPlayMode (1);
    for (int pass = 0; pass < 2; ++pass)
    {
        // Blocks of 500 cover the 1000-sample play length exactly once per pass.
        for (int block = 0; block < 2; ++block)
        {
            const auto out = runBlock (500);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 500; ++i)
                {
                    const int position = block * 500 + i;
                    const float expected = dryMix (0.2f, position < 600 ? 0.1f : 0.0f);
                    ASSERT_NEAR (out.getSample (c, i), expected, kOutputStageTolerance)
                        << "pass " << pass << ", position " << position << ", channel " << c;
                }
            EXPECT_FLOAT_EQ (processor->audio1Level.load(), 0.2f);
            EXPECT_FLOAT_EQ (processor->audio2Level.load(), 0.1f);
        }
        EXPECT_EQ (processor->playPosition.load(), 0) << "looping wraps to the start";
    }
}

TEST_F (StandalonePlayer, BlendFeedsTheEngineAsTheHostBusesWouldInEveryDirection)
{
    const auto audio1 = testsignals::noise (2, 4 * kBlockSize, 21, 0.6f);
    const auto audio2 = testsignals::sine (2, 4 * kBlockSize, 330.0, kDeviceRate, 0.5f);
    const int subtractMode = 17;
    ASSERT_STREQ (modeTable[(size_t) subtractMode].name, "Subtract");

    for (int direction = 0; direction < 3; ++direction)
    {
        auto app = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        auto plugin = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        for (auto* p : { app.get(), plugin.get() })
        {
            setRawOn (*p, ParamIds::mode, (float) subtractMode);
            setRawOn (*p, ParamIds::direction, (float) direction);
            setRawOn (*p, ParamIds::sig2Level, 30.0f);
            prepare (*p, kDeviceRate);
        }
        app->setFileBuffer1 (audio1, kDeviceRate);
        app->setFileBuffer2 (audio2, kDeviceRate);
        app->setPlayMode (1);

        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> appBuffer (2, kBlockSize);
            juce::AudioBuffer<float> hostBuffer (4, kBlockSize);
            for (int c = 0; c < 2; ++c)
            {
                hostBuffer.copyFrom (c, 0, audio1, c, block * kBlockSize, kBlockSize);
                hostBuffer.copyFrom (2 + c, 0, audio2, c, block * kBlockSize, kBlockSize);
            }
            app->processBlock (appBuffer, midi);
            plugin->processBlock (hostBuffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kBlockSize; ++i)
                    ASSERT_EQ (appBuffer.getSample (c, i), hostBuffer.getSample (c, i))
                        << "direction " << direction << ", block " << block << ", channel " << c << ", sample " << i;
        }
        EXPECT_GT (testsignals::peak (audio1), 0.0f);
    }
}

TEST_F (StandalonePlayer, ChangingThePlayModeRewindsKeepingItDoesNot)
{
    processor->setFileBuffer1 (positionRamp (1, 5000), kDeviceRate);
    processor->setPlayMode (2);
    runBlock();
    processor->setPlayMode (2);
    EXPECT_EQ (processor->playPosition.load(), 512);
    processor->setPlayMode (0);
    EXPECT_EQ (processor->playPosition.load(), 0);

    processor->setPlayMode (2);
    runBlock();
    processor->setFileBuffer1 (positionRamp (1, 5000), kDeviceRate);
    EXPECT_EQ (processor->playPosition.load(), 0) << "a new file starts from its beginning";
}

TEST_F (StandalonePlayer, SequenceLengthCountsFileOneAsFourBars)
{
    struct Case { int sequencer; float bars, divider; int file1Length; int expected; };
    const Case cases[] = {
        { 0, 0.0f, 0.0f, 96000, 24000 },     // 1 bar of 4: a quarter of the file
        { 0, 8.0f, 0.0f, 96000, 384000 },    // 16 bars
        { 0, 0.0f, 1.0f, 96000, 12000 },     // divided by 2
        { 0, 2.0f, 2.0f, 1001, 250 },        // 3 bars / 3 of 1001: round (250.25)
        { 1, 6.0f, 0.0f, 96000, 192000 },    // sequencer 2 with its own bars (8)
    };

    setRaw (ParamIds::seqEnabled, 1.0f);
    setRaw (ParamIds::seqEnabled2, 1.0f);
    for (const auto& c : cases)
    {
        setRaw (c.sequencer == 1 ? ParamIds::seqBars2 : ParamIds::seqBars, c.bars);
        setRaw (c.sequencer == 1 ? ParamIds::seqDiv2 : ParamIds::seqDiv, c.divider);
        processor->setFileBuffer1 (juce::AudioBuffer<float> (1, c.file1Length), kDeviceRate);
        EXPECT_EQ (processor->getSequenceLengthSamples (c.sequencer), c.expected)
            << "sequencer " << c.sequencer << ", bars " << c.bars << ", divider " << c.divider;
    }

    setRaw (ParamIds::seqEnabled, 0.0f);
    EXPECT_EQ (processor->getSequenceLengthSamples (0), 0);
    EXPECT_EQ (processor->getSequenceLengthSamples (1), 192000) << "sequencer 2 keeps its own switch";
}

TEST_F (StandalonePlayer, SequencersFollowTheFilePosition)
{
    // Sequencer 1: steps 0-7 give all of Audio 1, steps 8-15 all of Audio 2. File 1 of 9600
    // samples is four bars, so one bar (the whole cycle) is 2400 samples and a step 150.
    setRaw (ParamIds::fxLevel, 0.0f);
    setRaw (ParamIds::seqEnabled, 1.0f);
    setRaw (ParamIds::smoothing, 0.0f);
    for (int step = 0; step < 16; ++step)
        processor->setStepValue (0, step, step < 8 ? -1.0f : 1.0f);

    // Sequencer 2 on the FFT vocoder's attack ("vocAttack", 0.5 to 50, at 5): step 3 swings it half-way up.
    setRaw (ParamIds::mode, 1.0f);
    setRaw (ParamIds::mod2Target, 1.0f);
    setRaw (ParamIds::seqEnabled2, 1.0f);
    setRaw (ParamIds::smoothing2, 0.0f);
    processor->setStepValue (1, 3, 0.5f);
    ASSERT_STREQ (ZantoriaAudioProcessor::getModTarget (1, 1, 1).paramId, ParamIds::vocAttack);

    processor->setFileBuffer1 (testsignals::dc (2, 9600, 0.5f), kDeviceRate);
    processor->setFileBuffer2 (testsignals::dc (2, 9600, -0.5f), kDeviceRate);
    ASSERT_EQ (processor->getSequenceLengthSamples (0), 2400);
    processor->setPlayMode (1);

    for (int block = 0; block < 32; ++block)
    {
        const auto out = runBlock (150);
        const int step = block % 16;
        // The level ramp (128 samples) has settled by the block's last sample.
        if (step < 8)
            EXPECT_GT (out.getSample (0, 149), 0.4f) << "block " << block;
        else
            EXPECT_LT (out.getSample (0, 149), -0.4f) << "block " << block;

        ASSERT_NE (processor->modTargetId, nullptr);
        EXPECT_STREQ (processor->modTargetId, ParamIds::vocAttack);
        EXPECT_FLOAT_EQ (processor->modTargetValue, step == 3 ? 5.0f + 0.5f * 45.0f : 5.0f) << "block " << block;
    }
}

TEST_F (StandalonePlayer, FilesPlayAtTheirOwnSpeedAndPitchOnADeviceAtAnotherRate)
{
    // One second of 1 kHz at 44.1 kHz on a 48 kHz device: 48000 samples of 1 kHz.
    processor->setFileBuffer1 (testsignals::sine (1, 44100, 1000.0, 44100.0, 0.5f), 44100.0);
    EXPECT_EQ (processor->getFile1Length(), 48000);
    EXPECT_EQ (processor->sampleRate.load(), kDeviceRate) << "the engine stays on the device rate";

    processor->setPlayMode (2);
    for (int block = 0; block < 8; ++block)
    {
        const auto out = runBlock();
        for (int i = 0; i < kBlockSize; ++i)
        {
            const int t = block * kBlockSize + i;
            if (t < 4)
                continue; // the interpolator still sees the silence before the file's start
            const double expected = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t / kDeviceRate);
            // Fourth-order interpolation of a 1 kHz sine is accurate far below this.
            ASSERT_NEAR (out.getSample (0, i), expected, 1.0e-3) << "sample " << t;
        }
    }

    // The device changes rate: the file follows from its original samples.
    prepare (*processor, 44100.0);
    EXPECT_EQ (processor->getFile1Length(), 44100);
    processor->setPlayMode (0);
    processor->setPlayMode (2);
    const auto sameRate = runBlock();
    for (int i = 0; i < kBlockSize; ++i)
        ASSERT_FLOAT_EQ (sameRate.getSample (0, i),
                         (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0)));

    prepare (*processor, 96000.0);
    EXPECT_EQ (processor->getFile1Length(), 96000);
    EXPECT_EQ (processor->sampleRate.load(), 96000.0);
}

TEST_F (StandalonePlayer, DownsampledFilesKeepTheirPitch)
{
    // A 96 kHz file on the 48 kHz device: a 1 kHz tone stays 1 kHz.
    const auto tone = testsignals::sine (2, 96000, 1000.0, 96000.0, 0.5f);
    const auto played = ZantoriaAudioProcessor::resampleForPlayback (tone, 96000.0, kDeviceRate);
    ASSERT_EQ (played.getNumSamples(), 48000);
    ASSERT_EQ (played.getNumChannels(), 2);

    // Away from the ends, where the anti-aliasing filter starts and stops.
    for (int i = 1000; i < 47000; ++i)
        ASSERT_NEAR (played.getSample (1, i), 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / kDeviceRate),
                     1.0e-3) << i;

    // A copy larger than the player holds, or longer than an int counts, is refused.
    EXPECT_EQ (ZantoriaAudioProcessor::resampleForPlayback (juce::AudioBuffer<float> (1, 1000), 1.0, 1.0e9).getNumSamples(), 0);
    EXPECT_EQ (ZantoriaAudioProcessor::resampleForPlayback (juce::AudioBuffer<float> (8, 1 << 20), 8000.0, 384000.0)
                   .getNumSamples(), 0);
}

TEST_F (StandalonePlayer, PlaysEveryFileItSaysItCanHoldAndFlagsTheOthers)
{
    // At most 96000 samples over all channels at the device's 48 kHz.
    processor->playbackSampleLimit = 96000;
    struct Case { int channels; int frames; double rate; bool fits; };
    const Case cases[] {
        { 1, 96000, kDeviceRate, true },
        { 1, 96001, kDeviceRate, false },
        { 2, 24000, 24000.0, true },   // 48000 frames at the device's rate
        { 2, 24001, 24000.0, false },
        { 8, 2000, 8000.0, true },     // 12000 frames of eight channels
        { 8, 2001, 8000.0, false },
        { 1, 1, 384000.0, true },      // never shorter than one frame
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (processor->canPlayFile (c.channels, c.frames, c.rate), c.fits)
            << c.channels << " x " << c.frames << " at " << c.rate;
        processor->setFileBuffer1 (testsignals::dc (c.channels, c.frames, 0.5f), c.rate);
        EXPECT_EQ (processor->getFile1Length() > 0, c.fits) << c.channels << " x " << c.frames << " at " << c.rate;
        EXPECT_EQ (processor->isFileTooLargeAtDeviceRate (0), ! c.fits);
        EXPECT_FALSE (processor->isFileTooLargeAtDeviceRate (1));
    }
}

TEST_F (StandalonePlayer, ABlockWhileTheEditorHoldsTheFileLockIsSilentAndKeepsThePosition)
{
    processor->setFileBuffer1 (positionRamp (1, 5000), kDeviceRate);
    processor->setPlayMode (2);
    runBlock();
    const float level = processor->audio1Level.load();

    processor->fileLock.enter();
    const auto locked = runBlock();
    processor->fileLock.exit();

    EXPECT_EQ (testsignals::peak (locked), 0.0f);
    EXPECT_EQ (processor->playPosition.load(), 512);
    EXPECT_EQ (processor->audio1Level.load(), level);

    const auto next = runBlock();
    EXPECT_EQ (next.getSample (0, 0), rampValue (0, 512));
}
