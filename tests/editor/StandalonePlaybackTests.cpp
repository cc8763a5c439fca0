#include "AudioFileFixtures.h"
#include "EditorTestSupport.h"
#include "TestSignals.h"

#include "editor/DefaultSamples.h"
#include "editor/panels/AudioTabComponent.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int kBlockSize = 512;

// The pieces of the standalone app meeting as the editor connects them: two audio tabs
// handing their files to the file player, on a device whose rate differs from the files'.
class StandalonePlayback : public ::testing::Test
{
protected:
    static constexpr double deviceRate = 44100.0;

    static std::unique_ptr<ZantoriaAudioProcessor> makeStandaloneProcessor()
    {
        editortest::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
        return std::make_unique<ZantoriaAudioProcessor>();
    }

    StandalonePlayback()
    {
        processor->setRateAndBufferSizeDetails (deviceRate, kBlockSize);
        processor->prepareToPlay (deviceRate, kBlockSize);

        for (auto* tab : { &audio1, &audio2 })
            tab->setSampleBaseFolder (base.get());
        audio1.onFileLoaded = [this] (const juce::AudioBuffer<float>& b, double rate) { processor->setFileBuffer1 (b, rate); };
        audio2.onFileLoaded = [this] (const juce::AudioBuffer<float>& b, double rate) { processor->setFileBuffer2 (b, rate); };
    }

    juce::AudioBuffer<float> playBlock()
    {
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        processor->processBlock (buffer, midi);
        return buffer;
    }

    std::unique_ptr<ZantoriaAudioProcessor> processor = makeStandaloneProcessor();
    audiofiles::TemporaryFolder base;
    AudioTabComponent audio1 { processor->formatManager }, audio2 { processor->formatManager };
    juce::MidiBuffer midi;
};
} // namespace

// The default samples written on first start, picked by name in the two tabs and played
// blended.
TEST_F (StandalonePlayback, DefaultSamplesLoadIntoTheTabsAndPlayBlended)
{
    ASSERT_TRUE (ensureDefaultSamples (audio1.getSampleFolder()));
    audio1.selectSampleByName (DefaultSamples::drumLoopName);
    audio2.selectSampleByName (DefaultSamples::chordSequenceName);

    // Eight seconds at the device's rate, whatever the files' own rate.
    EXPECT_EQ (processor->getFile1Length(), 8 * 44100);
    EXPECT_EQ (processor->getFile2Length(), 8 * 44100);

    processor->setPlayMode (1);
    float loudest = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        const auto buffer = playBlock();
        ASSERT_TRUE (testsignals::allFinite (buffer)) << "block " << block;
        loudest = std::max (loudest, testsignals::peak (buffer));
    }

    EXPECT_GT (loudest, 0.05f);
    EXPECT_GT (processor->audio1Level.load(), 0.0f);
    EXPECT_GT (processor->audio2Level.load(), 0.0f);
    EXPECT_EQ (processor->playPosition.load(), 40 * kBlockSize);
    EXPECT_EQ (processor->playMode.load(), 1);
}

// A float file whose every third sample is damaged (not a number, or near the largest float)
// plays finite in every mode, alone and blended, resampled to the device's rate, and the
// meters show it.
TEST_F (StandalonePlayback, AFileHoldingDamagedSamplesPlaysFiniteInEveryMode)
{
    const float damage[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::max() };
    auto audio = testsignals::noise (2, 10240, 3, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = c; i < audio.getNumSamples(); i += 3)
            audio.setSample (c, i, damage[(i / 3) % 3]);
    audiofiles::writeWav (base / "broken.wav", audio, 48000.0, 32);
    audiofiles::writeWav (base / "tone.wav", testsignals::sine (2, 48000, 440.0, 48000.0, 0.5f), 48000.0);

    audio1.loadFile (base / "broken.wav");
    audio2.loadFile (base / "tone.wav");
    ASSERT_GT (processor->getFile1Length(), 0);

    for (const int mode : { 1, 2, 3 })
    {
        processor->setPlayMode (mode);
        for (int block = 0; block < 30; ++block)
            ASSERT_TRUE (testsignals::allFinite (playBlock())) << "mode " << mode << ", block " << block;
        EXPECT_GT (processor->outputLevel.load(), 0.0f) << "mode " << mode;
        EXPECT_TRUE (std::isfinite (processor->audio1Level.load())) << "mode " << mode;
    }
}
