#include "AllocationCounter.h"
#include "editor/AudioFileFixtures.h"

#include "TestSignals.h"
#include "editor/panels/AudioFileReading.h"
#include "editor/panels/AudioTabComponent.h"

#include <gtest/gtest.h>

namespace
{
constexpr std::size_t fewMegabytes = 4u << 20;
} // namespace

// What loading an audio file costs follows what the file holds, not what its header or its
// metadata chunks claim: a few small files that claim hundreds of megabytes each.
TEST (AudioFileLoading, AHeaderThatClaimsTooMuchCostsNoMoreThanTheFileHolds)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioTabComponent tab (formats);
    audiofiles::TemporaryFolder base;

    const auto load = [&] (const juce::File& file)
    {
        const audiofiles::HangGuard guard (file.getFileName(), 60);
        ScopedAllocationCounter counter;
        tab.loadFile (file);
        EXPECT_LT (counter.bytes(), fewMegabytes) << file.getFileName() << " (" << file.getSize() << " bytes)";
    };

    for (const auto& c : audiofiles::filesClaimingMoreThanTheyHold())
    {
        const auto file = base / c.name;
        c.write (file);
        load (file);
    }

    for (const auto& doctored : audiofiles::filesWithDoctoredChunks())
    {
        const auto file = base / doctored.name;
        doctored.write (file, testsignals::noise (2, 48000, 3, 0.5f), 48000.0);
        load (file);
    }
}

// Reading a file holds, at its most, little more than the audio it keeps, whether the
// length is known before reading (WAV) or only from decoding (FLAC); a file beyond the
// limits is refused at little cost.
TEST (AudioFileLoading, ReadingHoldsLittleMoreThanTheAudioItKeeps)
{
    // Audio buffers come from malloc, which only an AddressSanitizer build counts.
    if (! ScopedAllocationCounter::seesEveryMalloc())
        GTEST_SKIP() << "needs every malloc counted";

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    audiofiles::TemporaryFolder base;

    // Just over 2^21 frames of mono: 8 MB as floats.
    constexpr int frames = (1 << 21) + 1000;
    auto sound = testsignals::noise (1, frames, 5, 0.5f);
    sound.clear (frames - 1000, 1000);

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        int keptFrames;
    };
    const Case cases[] {
        // Ends in silence, and its header claims twice what it holds.
        { "cut.wav", [&] (const juce::File& f)
          {
              audiofiles::writeWav (f, sound, 44100.0, 8);
              const auto claimed = (juce::uint32) (2 * frames);
              audiofiles::patchFile (f, "data", 4, { (juce::uint8) claimed, (juce::uint8) (claimed >> 8),
                                               (juce::uint8) (claimed >> 16), (juce::uint8) (claimed >> 24) });
          },
          frames },
        { "honest.flac", [&] (const juce::File& f) { audiofiles::writeAudio (juce::FlacAudioFormat(), f, sound, 44100.0); }, frames },
        // A stream info that does not say how long the stream is, as streaming encoders leave it.
        { "length-unknown.flac", [&] (const juce::File& f) { audiofiles::writeFlacClaiming (f, sound, 44100.0, 0); }, frames },
        // One frame over ten minutes.
        { "long.flac", [] (const juce::File& f)
          { audiofiles::writeAudio (juce::FlacAudioFormat(), f, audiofiles::constant (600 * 8000 + 1, 0.0f), 8000.0); },
          0 },
    };

    for (const auto& c : cases)
    {
        const auto file = base / c.name;
        c.write (file);

        const audiofiles::HangGuard guard (c.name, 60);
        ScopedAllocationCounter counter;
        const auto result = audiofile::readWholeFile (formats, file, {});
        const auto keptBytes = (std::size_t) c.keptFrames * sizeof (float);

        EXPECT_EQ (result.buffer.getNumSamples(), c.keptFrames) << c.name << ": " << result.refusal;
        EXPECT_GE (counter.peakBytes(), keptBytes) << c.name;
        EXPECT_LT (counter.peakBytes(), keptBytes + fewMegabytes) << c.name;
    }
}
