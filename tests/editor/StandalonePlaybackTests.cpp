#include "AudioFileFixtures.h"
#include "EditorTestSupport.h"
#include "TestSignals.h"

#include "editor/DefaultSamples.h"
#include "editor/panels/AudioTabComponent.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <gtest/gtest.h>

// The pieces of the standalone app meeting as the editor connects them: the default samples
// written on first start, picked by name in the two audio tabs, handed to the file player and
// played blended on a device whose rate differs from the files'.
TEST (StandalonePlayback, DefaultSamplesLoadIntoTheTabsAndPlayBlended)
{
    constexpr double deviceRate = 44100.0;
    constexpr int blockSize = 512;

    std::unique_ptr<ZantoriaAudioProcessor> processor;
    {
        editortest::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<ZantoriaAudioProcessor>();
    }
    processor->setRateAndBufferSizeDetails (deviceRate, blockSize);
    processor->prepareToPlay (deviceRate, blockSize);

    audiofiles::TemporaryFolder base;
    AudioTabComponent audio1 (processor->formatManager), audio2 (processor->formatManager);
    for (auto* tab : { &audio1, &audio2 })
        tab->setSampleBaseFolder (base.get());
    ASSERT_TRUE (ensureDefaultSamples (audio1.getSampleFolder()));

    audio1.onFileLoaded = [&] (const juce::AudioBuffer<float>& b, double rate) { processor->setFileBuffer1 (b, rate); };
    audio2.onFileLoaded = [&] (const juce::AudioBuffer<float>& b, double rate) { processor->setFileBuffer2 (b, rate); };
    audio1.selectSampleByName (DefaultSamples::drumLoopName);
    audio2.selectSampleByName (DefaultSamples::chordSequenceName);

    // Eight seconds at the device's rate, whatever the files' own rate.
    EXPECT_EQ (processor->getFile1Length(), 8 * 44100);
    EXPECT_EQ (processor->getFile2Length(), 8 * 44100);

    processor->setPlayMode (1);
    juce::MidiBuffer midi;
    float loudest = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (testsignals::allFinite (buffer)) << "block " << block;
        loudest = std::max (loudest, testsignals::peak (buffer));
    }

    EXPECT_GT (loudest, 0.05f);
    EXPECT_GT (processor->audio1Level.load(), 0.0f);
    EXPECT_GT (processor->audio2Level.load(), 0.0f);
    EXPECT_EQ (processor->playPosition.load(), 40 * blockSize);
    EXPECT_EQ (processor->playMode.load(), 1);
}
