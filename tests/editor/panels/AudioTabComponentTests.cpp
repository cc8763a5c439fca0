#include "AudioFileFixtures.h"
#include "AudioTabTestAccess.h"
#include "EditorTestSupport.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using Access = AudioTabComponentTestAccess;

// A 16-bit WAV that holds the frames it claims, zeros not written to disk.
void writeSparseWav (const juce::File& file, int channels, int sampleRate, juce::int64 frames)
{
    const auto dataBytes = frames * channels * 2;
    audiofiles::writeWavHeader (file, channels, sampleRate, (juce::uint32) dataBytes);
    audiofiles::extendTo (file, 44 + dataBytes);
}

// Headers whose chunks end in zeros, up to `bytes` (a sparse file): a recording to a pipe that
// never wrote its audio, with every size all ones, and headers whose next chunk is out of step.
void writeWavFormatThenZeros (const juce::File& file, juce::int64 bytes)
{
    audiofiles::writeWavHeader (file, 2, 48000, 0xffffffff);
    audiofiles::patchFile (file, "RIFF", 4, { 0xff, 0xff, 0xff, 0xff });
    audiofiles::extendTo (file, 36); // the RIFF header and the format chunk
    audiofiles::extendTo (file, bytes);
}

void writeAiffCommonThenZeros (const juce::File& file, juce::int64 bytes)
{
    audiofiles::writeAiffHeader (file, 2, 44100, 0x7fffffff);
    audiofiles::patchFile (file, "FORM", 4, { 0xff, 0xff, 0xff, 0xff });
    audiofiles::extendTo (file, 38); // the FORM header and the common chunk
    audiofiles::extendTo (file, bytes);
}

// A 3-byte chunk left without its pad byte, so that the audio chunk after it is one byte
// off where the chunk list says.
void writeWavWithUnpaddedChunk (const juce::File& file, juce::int64 audioBytes)
{
    audiofiles::writeWavHeader (file, 2, 48000, 0);
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    juce::MemoryOutputStream out;
    out.write (data.getData(), 36);
    out.write ("JUNK", 4);
    out.writeInt (3);
    out.write ("abc", 3);
    out.write ("data", 4);
    out.writeInt ((int) audioBytes);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    audiofiles::extendTo (file, (juce::int64) out.getDataSize() + audioBytes);
}

// A FLAC stream info that is not the last block, then zeros up to `bytes` (a sparse file): the
// zeros read as stream info blocks of no length.
void writeFlacStreamInfoThenZeros (const juce::File& file, juce::int64 bytes)
{
    audiofiles::writeAudio (juce::FlacAudioFormat(), file, audiofiles::constant (4096), 48000.0);
    audiofiles::patchFile (file, "fLaC", 4, { 0 }); // the block's type, its last-block flag clear
    audiofiles::extendTo (file, 42);                // "fLaC", the block's header, its 34 bytes
    audiofiles::extendTo (file, bytes);
}

// Puts `count` empty ID3v2 tags ahead of what a file holds.
void prependEmptyId3Tags (const juce::File& file, int count)
{
    juce::MemoryBlock held;
    ASSERT_TRUE (file.loadFileAsData (held));
    juce::MemoryOutputStream out;
    const juce::uint8 emptyTag[] { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0 };
    for (int i = 0; i < count; ++i)
        out.write (emptyTag, sizeof (emptyTag));
    out << held;
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Puts `count` empty padding blocks after a FLAC file's stream info, each followed by an
// application block of no data when asked: a valid file whose metadata is that many headers.
void padFlacMetadata (const juce::File& file, int count, bool applicationBlocksBetween = false)
{
    juce::MemoryBlock flac;
    ASSERT_TRUE (file.loadFileAsData (flac));
    ASSERT_GT (flac.getSize(), 42u);
    auto* bytes = static_cast<juce::uint8*> (flac.getData());
    const bool streamInfoWasLast = (bytes[4] & 0x80) != 0;
    bytes[4] &= 0x7f;

    juce::MemoryOutputStream out;
    out.write (bytes, 42); // "fLaC", the stream info's header, its 34 bytes
    for (int i = 1; i < count; ++i)
    {
        out.writeIntBigEndian (0x01000000);
        if (applicationBlocksBetween)
            out.write ("\x02\x00\x00\x04test", 8);
    }
    out.writeIntBigEndian (streamInfoWasLast ? (int) 0x81000000 : 0x01000000);
    out.write (bytes + 42, flac.getSize() - 42);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// The audio is the streams' decoded audio, one after another, each stereo.
void expectStreamsOneAfterAnother (const juce::AudioBuffer<float>& audio,
                                   const std::vector<const juce::AudioBuffer<float>*>& streams, const char* name)
{
    int frames = 0;
    for (const auto* stream : streams)
        frames += stream->getNumSamples();
    ASSERT_EQ (audio.getNumChannels(), 2) << name;
    ASSERT_EQ (audio.getNumSamples(), frames) << name;

    int start = 0;
    for (size_t i = 0; i < streams.size(); start += streams[i]->getNumSamples(), ++i)
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (std::memcmp (audio.getReadPointer (channel, start), streams[i]->getReadPointer (channel),
                                    (size_t) streams[i]->getNumSamples() * sizeof (float)),
                       0)
                << name << " stream " << i << " channel " << channel;
}

// Design size of a tab in the standalone layout: the editor's 720 x 602 tab area.
constexpr int kTabWidth = 720;
constexpr int kTabHeight = 602;

class AudioTab : public ::testing::Test
{
protected:
    struct Load
    {
        int samples;
        double sampleRate;
    };

    AudioTab()
    {
        formats.registerBasicFormats();
        tab.setSampleBaseFolder (base.get());
        tab.setSize (kTabWidth, kTabHeight);
        tab.onFileLoaded = [this] (const juce::AudioBuffer<float>& buffer, double sampleRate)
        { loads.push_back ({ buffer.getNumSamples(), sampleRate }); };
        tab.onPlay = [this] { ++plays; };
        tab.onStop = [this] { ++stops; };
    }

    // Four samples told apart by their lengths (100 to 400), and a file that is no audio.
    void writeFourSamples()
    {
        const char* names[] { "a", "b", "c", "d" };
        for (int i = 0; i < 4; ++i)
            audiofiles::writeConstantWav (samples.getChildFile (juce::String (names[i]) + ".wav"), 100 * (i + 1));
        ASSERT_TRUE (samples.getChildFile ("notes.txt").replaceWithText ("not a sample"));
    }

    juce::String labelText() { return Access::label (tab).getText(); }
    int lastLoadedLength() const { return loads.empty() ? -1 : loads.back().samples; }

    audiofiles::TemporaryFolder base;
    juce::File samples = base / "samples";
    juce::AudioFormatManager formats;
    AudioTabComponent tab { formats };
    std::vector<Load> loads;
    int plays = 0, stops = 0;
};
} // namespace

TEST_F (AudioTab, LaysOutTheButtonRowAboveTheWaveform)
{
    struct Case { juce::Component* child; juce::Rectangle<int> bounds; };
    const Case cases[] {
        { &Access::playButton (tab), { 16, 16, 80, 36 } },
        { &Access::loadButton (tab), { 104, 16, 80, 36 } },
        { &Access::prevButton (tab), { 192, 16, 30, 36 } },
        { &Access::nextButton (tab), { 226, 16, 30, 36 } },
        { &Access::label (tab), { 264, 16, 440, 36 } },
        { &Access::waveform (tab), { 16, 62, 688, 524 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName();

    EXPECT_EQ (Access::playButton (tab).getButtonText(), "Play");
    EXPECT_EQ (Access::loadButton (tab).getButtonText(), "Load");
    EXPECT_EQ (Access::prevButton (tab).getButtonText(), "<");
    EXPECT_EQ (Access::nextButton (tab).getButtonText(), ">");
}

TEST_F (AudioTab, StepsThroughTheSampleFolderWrappingBothWays)
{
    writeFourSamples();
    editortest::OnDesktop onDesktop (tab);
    editortest::Mouse mouse;

    // From no file, "<" gives the last and ">" the first; both wrap at the ends.
    struct Step { juce::TextButton& button; int expectedLength; const char* expectedLabel; };
    const Step steps[] {
        { Access::prevButton (tab), 400, "d" },
        { Access::nextButton (tab), 100, "a" },
        { Access::nextButton (tab), 200, "b" },
        { Access::prevButton (tab), 100, "a" },
        { Access::prevButton (tab), 400, "d" },
        { Access::nextButton (tab), 100, "a" },
    };
    for (const auto& step : steps)
    {
        mouse.clickCentre (step.button);
        EXPECT_EQ (lastLoadedLength(), step.expectedLength) << step.expectedLabel;
        EXPECT_EQ (labelText(), step.expectedLabel);
    }
    EXPECT_EQ (loads.size(), std::size (steps));
    EXPECT_EQ (loads.back().sampleRate, 44100.0);
}

TEST_F (AudioTab, NamesMatchExactlyLetterCaseAndBackslashesIncluded)
{
    // On Linux these are two different files, and a backslash is part of a folder's name.
    tab.setSampleBaseFolder (base / "back\\slash");
    const auto folder = tab.getSampleFolder();
    audiofiles::writeConstantWav (folder.getChildFile ("Full_Drums_120.wav"), 111);
    audiofiles::writeConstantWav (folder.getChildFile ("full_drums_120.wav"), 222);

    tab.selectSampleByName ("FULL_DRUMS_120");
    EXPECT_TRUE (loads.empty());

    tab.selectSampleByName ("Full_Drums_120");
    EXPECT_EQ (lastLoadedLength(), 111);
    EXPECT_EQ (labelText(), "Full_Drums_120");

    tab.selectSampleByName ("full_drums_120");
    EXPECT_EQ (lastLoadedLength(), 222);
    EXPECT_EQ (labelText(), "full_drums_120");

    // A chosen file is found in the list only under its exact path.
    tab.loadFile (folder.getChildFile ("Full_Drums_120.wav"));
    EXPECT_EQ (Access::currentFileIndex (tab), 0);
    tab.loadFile (folder.getChildFile ("FULL_DRUMS_120.wav"));
    EXPECT_EQ (Access::currentFileIndex (tab), 0) << "no such file: nothing changes";
    EXPECT_EQ (loads.size(), 3u);
}

TEST_F (AudioTab, RefusesWhatItCannotPlayWithAMessageAndKeepsTheLoadedFile)
{
    audiofiles::writeConstantWav (samples.getChildFile ("good.wav"), 300);
    tab.selectSampleByName ("good");
    ASSERT_EQ (loads.size(), 1u);

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        const char* message;
        int hangSeconds = 20; // far beyond what the refusal takes
    };
    const Case cases[] {
        { "text.wav", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("no audio in here")); }, "is not an audio file" },
        { "empty.wav", [] (const juce::File& f) { ASSERT_TRUE (f.create()); }, "is not an audio file" },
        { "no-frames.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 2, 44100, 0); }, "holds no audio" },
        { "nine-channels.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 9, 44100, 9 * 2 * 100); }, "has 9 channels" },
        { "low-rate.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 1, 1000, 200); }, "unsupported sample rate" },
        // Files that hold what they claim, as sparse files: refused before anything is read.
        { "long.wav", [] (const juce::File& f) { writeSparseWav (f, 1, 8000, 600 * 8000 + 1); }, "longer than 10 minutes" },
        // Eight channels of nine minutes at 48 kHz fit the length but not the memory.
        { "too-large.wav", [] (const juce::File& f) { writeSparseWav (f, 8, 48000, 540 * 48000); }, "too large" },
        // A decoded format is measured by what it decodes to.
        { "long.flac", [] (const juce::File& f)
          { audiofiles::writeAudio (juce::FlacAudioFormat(), f, audiofiles::constant (600 * 8000 + 1, 0.0f), 8000.0); },
          "longer than 10 minutes" },
        // Depths and encodings JUCE's readers leave undecoded, writing nothing into the buffer.
        { "7-bit.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 2, 48000, 64, 7); },
          "holds 7-bit samples, which cannot be read (8, 16, 24 and 32-bit integer and 32-bit float samples can)" },
        { "12-bit.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 2, 48000, 64, 12); }, "holds 12-bit samples" },
        { "12-bit.aiff", [] (const juce::File& f) { audiofiles::writeAiffHeader (f, 2, 48000, 16, 12); }, "holds 12-bit samples" },
        { "64-bit.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 2, 48000, 64, 64, 3); }, "holds 64-bit float samples" },
        { "adpcm.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 2, 48000, 64, 4, 2); },
          "holds audio in an encoding that cannot be read" },
        // Channel counts as the formats give them: unsigned in WAV, signed in AIFF.
        { "65535-channels.wav", [] (const juce::File& f) { audiofiles::writeWavHeader (f, 65535, 8000, 64); },
          "has 65535 channels; at most 8 can be played" },
        { "minus-one-channel.aiff", [] (const juce::File& f)
          {
              // A frame of 65535 16-bit channels, held in full, whose count AIFF reads as -1.
              audiofiles::writeAiffHeader (f, 1, 48000, 65535);
              audiofiles::extendTo (f, 54 + 131070); // the headers, then the frame
              audiofiles::patchFile (f, "COMM", 8, { 0xff, 0xff, 0, 0, 0, 1 });
          },
          "is not an audio file that can be read" },
        // Zeros past the last chunk, up to 1 GiB: the chunk list ends where no chunk is named.
        { "zeros.wav", [] (const juce::File& f) { writeWavFormatThenZeros (f, juce::int64 { 1 } << 30); },
          "is not an audio file that can be read" },
        { "zeros.aiff", [] (const juce::File& f) { writeAiffCommonThenZeros (f, juce::int64 { 1 } << 30); },
          "is not an audio file that can be read" },
        { "unpadded.wav", [] (const juce::File& f) { writeWavWithUnpaddedChunk (f, juce::int64 { 128 } << 20); },
          "is not an audio file that can be read" },
        // Zeros after a FLAC stream info, up to 1 GiB, read as more stream infos of no length,
        // which libFLAC refuses; and 2 Mi ID3v2 tags ahead of a stream, of which libFLAC skips
        // one. Nothing past the first that libFLAC stops at is read: skipping one tag takes
        // a millisecond; reading through them all, seconds.
        { "info-then-zeros.flac", [] (const juce::File& f) { writeFlacStreamInfoThenZeros (f, juce::int64 { 1 } << 30); },
          "holds no audio that can be decoded" },
        { "tags.flac", [] (const juce::File& f)
          {
              audiofiles::writeAudio (juce::FlacAudioFormat(), f, audiofiles::constant (4096), 48000.0);
              prependEmptyId3Tags (f, 1 << 21);
          },
          "is not an audio file that can be read", 5 },
        // Listed a while ago, deleted since.
        { "gone.wav", [] (const juce::File&) {}, "is no longer there" },
        // Opening these to read would wait for a writer, or read a device without end.
        { "pipe.wav", audiofiles::makeFifo, "is not a regular file" },
        { "zero.wav", [] (const juce::File& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); }, "is not a regular file" },
        { "folder.wav", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, "is not a regular file" },
    };

    // Should the pipe be opened after all, the test fails instead of waiting for ever.
    audiofiles::FifoUnblocker unblocker (base / "pipe.wav");

    for (const auto& c : cases)
    {
        const auto file = base / c.name;
        c.write (file);
        {
            // What a file holds bounds what reading it costs: none of these takes long.
            const audiofiles::HangGuard guard (c.name, c.hangSeconds);
            tab.loadFile (file);
        }

        EXPECT_TRUE (labelText().startsWith ("Not loaded: \"" + juce::String (c.name) + "\"")) << labelText();
        EXPECT_TRUE (labelText().contains (c.message)) << labelText();
        EXPECT_EQ (loads.size(), 1u) << c.name;
        EXPECT_EQ (Access::loadedSamples (tab), 300) << c.name;
        EXPECT_EQ (Access::currentFileIndex (tab), 0) << c.name;
    }

    tab.loadFile (juce::File ("/dev/zero"));
    EXPECT_EQ (labelText(), "Not loaded: \"zero\" is not a regular file");
    EXPECT_EQ (loads.size(), 1u);

    // Ten minutes exactly is still fine.
    audiofiles::writeConstantWav (base / "ten-minutes.wav", 600 * 8000, 8000.0);
    tab.loadFile (base / "ten-minutes.wav");
    EXPECT_EQ (lastLoadedLength(), 600 * 8000);
    EXPECT_EQ (labelText(), "ten-minutes");
}

TEST_F (AudioTab, ReadsOnlyWhatAFileHoldsWhateverItsHeaderClaims)
{
    for (const auto& c : audiofiles::filesClaimingMoreThanTheyHold())
    {
        const auto file = base / c.name;
        c.write (file);
        const auto loadsBefore = loads.size();
        juce::AudioBuffer<float> handedOver;
        tab.onFileLoaded = [&] (const juce::AudioBuffer<float>& buffer, double sampleRate)
        {
            loads.push_back ({ buffer.getNumSamples(), sampleRate });
            handedOver.makeCopyOf (buffer);
        };

        const auto start = std::chrono::steady_clock::now();
        tab.loadFile (file);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT (elapsed.count(), 1.0) << c.name << " (" << file.getSize() << " bytes)";

        EXPECT_EQ (labelText(), c.label);
        if (c.heldFrames == 0)
        {
            EXPECT_EQ (loads.size(), loadsBefore) << c.name;
        }
        else
        {
            EXPECT_EQ (lastLoadedLength(), c.heldFrames) << c.name;
            if (lastLoadedLength() != c.heldFrames)
                continue;
            // What plays is the file's audio, every frame of it, its own silence included,
            // and no filler.
            const auto soundFrames = c.heldFrames - c.silentFrames;
            if (soundFrames > 0)
                EXPECT_EQ (handedOver.findMinMax (0, 0, soundFrames), juce::Range<float> (0.25f, 0.25f)) << c.name;
            if (c.silentFrames > 0)
                EXPECT_EQ (handedOver.findMinMax (0, soundFrames, c.silentFrames), juce::Range<float>()) << c.name;
        }
    }

    // Files that hold what they claim load whole in every format, digital silence at their
    // end included, also past the first chunks read, with the audio JUCE's own reader reads.
    auto sound = testsignals::noise (2, 100000, 7, 0.5f);
    sound.clear (60000, 40000);
    const auto threeChannels = testsignals::noise (3, 100000, 8, 0.5f);
    juce::AudioBuffer<float> firstHalf (2, 50000), secondHalf (2, 50000);
    for (int c = 0; c < 2; ++c)
    {
        firstHalf.copyFrom (c, 0, sound, c, 0, 50000);
        secondHalf.copyFrom (c, 0, sound, c, 50000, 50000);
    }
    struct Honest { const char* name; std::function<void (const juce::File&)> write; };
    const Honest honestFiles[] {
        { "honest.wav", [&] (const juce::File& f) { audiofiles::writeWav (f, sound, 44100.0); } },
        { "honest.aiff", [&] (const juce::File& f) { audiofiles::writeAudio (juce::AiffAudioFormat(), f, sound, 44100.0); } },
        { "honest.flac", [&] (const juce::File& f) { audiofiles::writeAudio (juce::FlacAudioFormat(), f, sound, 44100.0); } },
        { "honest.ogg", [&] (const juce::File& f) { audiofiles::writeAudio (juce::OggVorbisAudioFormat(), f, sound, 44100.0); } },
        // Every way a WAV or AIFF file may lay out what JUCE's readers decode.
        { "8-bit.wav", [&] (const juce::File& f) { audiofiles::writeWav (f, sound, 44100.0, 8); } },
        { "24-bit-extensible.wav", [&] (const juce::File& f) { audiofiles::writeWav (f, threeChannels, 44100.0, 24); } },
        { "float.wav", [&] (const juce::File& f) { audiofiles::writeWav (f, sound, 44100.0, 32); } },
        { "rf64.wav", [&] (const juce::File& f) { audiofiles::writeRf64 (f, sound, 44100.0); } },
        // The data chunk's own size field need not be all ones: the ds64 size counts.
        { "rf64-size-field-0.wav", [&] (const juce::File& f) { audiofiles::writeRf64 (f, sound, 44100.0, 0); } },
        // Ogg Vorbis as a WAV file's audio, and two streams of one layout chained in one file.
        { "ogg-inside.wav", [&] (const juce::File& f)
          {
              const auto ogg = f.getSiblingFile ("inside.ogg");
              audiofiles::writeAudio (juce::OggVorbisAudioFormat(), ogg, sound, 44100.0);
              audiofiles::wrapOggInWav (ogg, f, 2, 44100);
          } },
        { "chained.ogg", [&] (const juce::File& f) { audiofiles::writeChainedOgg (f, { { firstHalf, 44100.0 }, { secondHalf, 44100.0 } }); } },
        { "24-bit.aiff", [&] (const juce::File& f) { audiofiles::writeAudio (juce::AiffAudioFormat(), f, sound, 44100.0, 24); } },
        { "8-bit.aiff", [&] (const juce::File& f) { audiofiles::writeAudio (juce::AiffAudioFormat(), f, sound, 44100.0, 8); } },
        // FLAC metadata of a million empty padding blocks, of padding between other blocks, and
        // an ID3v2 tag ahead of a stream.
        { "padded.flac", [&] (const juce::File& f)
          {
              audiofiles::writeAudio (juce::FlacAudioFormat(), f, sound, 44100.0);
              padFlacMetadata (f, 1 << 20);
          } },
        { "padded-between.flac", [&] (const juce::File& f)
          {
              audiofiles::writeAudio (juce::FlacAudioFormat(), f, sound, 44100.0);
              padFlacMetadata (f, 40, true);
          } },
        { "tagged.flac", [&] (const juce::File& f)
          {
              audiofiles::writeAudio (juce::FlacAudioFormat(), f, sound, 44100.0);
              prependEmptyId3Tags (f, 1);
          } },
    };
    for (const auto& honest : honestFiles)
    {
        const auto file = base / honest.name;
        honest.write (file);
        juce::AudioBuffer<float> handedOver;
        tab.onFileLoaded = [&] (const juce::AudioBuffer<float>& buffer, double) { handedOver.makeCopyOf (buffer); };
        {
            const audiofiles::HangGuard guard (honest.name, 20);
            tab.loadFile (file);
        }

        EXPECT_EQ (labelText(), file.getFileNameWithoutExtension()) << honest.name;
        const auto direct = audiofiles::readWav (file).audio;
        EXPECT_EQ (direct.getNumSamples(), 100000) << honest.name;
        EXPECT_EQ (handedOver.getNumSamples(), 100000) << honest.name;
        EXPECT_EQ (handedOver.getNumChannels(), direct.getNumChannels()) << honest.name;
        if (direct.getNumSamples() != 100000 || handedOver.getNumSamples() != 100000
            || handedOver.getNumChannels() != direct.getNumChannels())
            continue;
        for (int c = 0; c < direct.getNumChannels(); ++c)
            EXPECT_EQ (std::memcmp (handedOver.getReadPointer (c), direct.getReadPointer (c), 100000 * sizeof (float)), 0)
                << honest.name << " channel " << c;
    }
}

TEST_F (AudioTab, PlaysTheAudioOfAFileWhoseMetadataChunksAreCutOrDoctored)
{
    // In 16 bits, as the files hold it.
    auto audio = testsignals::noise (2, 48000, 11, 0.5f);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, std::round (audio.getSample (c, i) * 32768.0f) / 32768.0f);

    for (const auto& doctored : audiofiles::filesWithDoctoredChunks())
    {
        const auto file = base / doctored.name;
        doctored.write (file, audio, 48000.0);

        juce::AudioBuffer<float> handedOver;
        tab.onFileLoaded = [&] (const juce::AudioBuffer<float>& buffer, double) { handedOver.makeCopyOf (buffer); };
        {
            const audiofiles::HangGuard guard (doctored.name, 60);
            tab.loadFile (file);
        }

        EXPECT_EQ (labelText(), file.getFileNameWithoutExtension());
        ASSERT_EQ (handedOver.getNumChannels(), 2) << doctored.name;
        ASSERT_EQ (handedOver.getNumSamples(), 48000) << doctored.name;
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (handedOver.getReadPointer (c), audio.getReadPointer (c), 48000 * sizeof (float)), 0)
                << doctored.name << " channel " << c;
    }
}

TEST_F (AudioTab, PlaysTheStreamsOfAChainedOggFileWhileTheyShareTheFirstOnesLayout)
{
    const auto stereo = testsignals::noise (2, 24000, 21, 0.5f);
    const auto stereoToo = testsignals::noise (2, 24000, 22, 0.5f);
    const auto mono = testsignals::noise (1, 24000, 23, 0.5f);

    // Each stream's audio as JUCE's own reader decodes it from a file of its own.
    const auto decodedAlone = [this] (const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto file = base / "alone.ogg";
        audiofiles::writeAudio (juce::OggVorbisAudioFormat(), file, audio, rate);
        return audiofiles::readWav (file).audio;
    };
    const auto first = decodedAlone (stereo, 48000.0);
    const auto second = decodedAlone (stereoToo, 48000.0);
    const auto losslessAlone = [this] (const juce::AudioBuffer<float>& audio)
    {
        const auto file = base / "alone.flac";
        audiofiles::writeAudio (juce::FlacAudioFormat(), file, audio, 48000.0);
        return audiofiles::readWav (file).audio;
    };
    const auto firstLossless = losslessAlone (stereo);
    const auto secondLossless = losslessAlone (stereoToo);

    // A stream whose audio fits in one page: its first page of audio is also its last.
    const auto shortStereo = testsignals::noise (2, 4800, 24, 0.5f);
    const auto shortFirst = decodedAlone (shortStereo, 48000.0);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE ((base / "alone.ogg").loadFileAsData (bytes));
        const auto pages = audiofiles::oggPages (bytes);
        ASSERT_EQ (std::count_if (pages.begin(), pages.end(), [] (const auto& page) { return page.granule != 0; }), 1);
    }

    const juce::String firstOnly ("only its first stream plays: the next has another channel count or sample rate");
    const juce::String flacNote ("ends at a frame of another channel count, sample rate or depth");
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        std::vector<const juce::AudioBuffer<float>*> playing;
        juce::String note;
    };
    const Case cases[] {
        { "to-mono.ogg", [&] (const juce::File& f) { audiofiles::writeChainedOgg (f, { { stereo, 48000.0 }, { mono, 48000.0 } }); },
          { &first }, firstOnly },
        { "to-8-kHz.ogg", [&] (const juce::File& f) { audiofiles::writeChainedOgg (f, { { stereo, 48000.0 }, { stereoToo, 8000.0 } }); },
          { &first }, firstOnly },
        { "two-then-mono.ogg", [&] (const juce::File& f)
          { audiofiles::writeChainedOgg (f, { { stereo, 48000.0 }, { stereoToo, 48000.0 }, { mono, 48000.0 } }); },
          { &first, &second }, "only its first 2 streams play: the next has another channel count or sample rate" },
        { "chain-inside.wav", [&] (const juce::File& f)
          {
              const auto chain = f.getSiblingFile ("inside.ogg");
              audiofiles::writeChainedOgg (chain, { { stereo, 48000.0 }, { mono, 48000.0 } });
              audiofiles::wrapOggInWav (chain, f, 2, 48000);
          },
          { &first }, firstOnly },
        // A first stream that fits in one page, which libvorbisfile dropped on opening a chain.
        { "short-first.ogg", [&] (const juce::File& f)
          { audiofiles::writeChainedOgg (f, { { shortStereo, 48000.0 }, { stereoToo, 48000.0 } }); },
          { &shortFirst, &second }, {} },
        { "short-then-mono.ogg", [&] (const juce::File& f)
          { audiofiles::writeChainedOgg (f, { { shortStereo, 48000.0 }, { mono, 48000.0 } }); },
          { &shortFirst }, firstOnly },
        // Cut after the next stream's headers, whose page claims the largest granule position
        // there is: a total past what can be counted is unknown.
        { "cut-claims-all.ogg", [&] (const juce::File& f)
          {
              audiofiles::writeChainedOgg (f, { { stereo, 48000.0 }, { stereoToo, 48000.0 } });
              audiofiles::cutOggAfterLastHeaders (f);
              audiofiles::setLastOggGranule (f, std::numeric_limits<juce::int64>::max());
          },
          { &first }, {} },
        // FLAC files joined as `cat` joins them are one run of frames to libFLAC: what plays
        // ends at the first frame of another layout or depth than the stream info's.
        { "to-mono.flac", [&] (const juce::File& f) { audiofiles::writeJoinedFlac (f, { { stereo, 48000.0 }, { mono, 48000.0 } }); },
          { &firstLossless }, flacNote },
        { "to-8-kHz.flac", [&] (const juce::File& f) { audiofiles::writeJoinedFlac (f, { { stereo, 48000.0 }, { stereoToo, 8000.0 } }); },
          { &firstLossless }, flacNote },
        { "to-44.1-kHz.flac", [&] (const juce::File& f)
          { audiofiles::writeJoinedFlac (f, { { stereo, 48000.0 }, { stereoToo, 44100.0 } }); },
          { &firstLossless }, flacNote },
        { "to-24-bit.flac", [&] (const juce::File& f)
          { audiofiles::writeJoinedFlac (f, { { stereo, 48000.0 }, { stereoToo, 48000.0, 24 } }); },
          { &firstLossless }, flacNote },
        { "two-then-8-kHz.flac", [&] (const juce::File& f)
          { audiofiles::writeJoinedFlac (f, { { stereo, 48000.0 }, { stereoToo, 48000.0 }, { mono, 8000.0 } }); },
          { &firstLossless, &secondLossless }, flacNote },
    };

    for (const auto& c : cases)
    {
        const auto file = base / c.name;
        c.write (file);
        juce::AudioBuffer<float> handedOver;
        tab.onFileLoaded = [&] (const juce::AudioBuffer<float>& buffer, double rate)
        {
            handedOver.makeCopyOf (buffer);
            EXPECT_EQ (rate, 48000.0) << c.name;
        };
        tab.loadFile (file);

        EXPECT_EQ (labelText(), file.getFileNameWithoutExtension() + (c.note.isEmpty() ? "" : " (" + c.note + ")"));
        expectStreamsOneAfterAnother (handedOver, c.playing, c.name);
    }
}

TEST_F (AudioTab, ZerosAroundTheAudioOfACompressedFileCostNoMoreThanReadingThem)
{
    const auto first = testsignals::noise (2, 24000, 41, 0.5f);
    const auto second = testsignals::noise (2, 24000, 42, 0.5f);
    const auto decodedAlone = [this] (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio)
    {
        const auto file = base / ("alone" + format.getFileExtensions()[0]);
        audiofiles::writeAudio (std::move (format), file, audio, 48000.0);
        return audiofiles::readWav (file).audio;
    };
    const auto firstDecoded = decodedAlone (juce::OggVorbisAudioFormat(), first);
    const auto secondDecoded = decodedAlone (juce::OggVorbisAudioFormat(), second);
    const auto firstLossless = decodedAlone (juce::FlacAudioFormat(), first);

    // Zeros a recording left after its last page or frame, and zeros between two chained
    // streams: 256 MiB each, in sparse files.
    constexpr juce::int64 zeroBytes = juce::int64 { 256 } << 20;
    const auto append = [this] (juce::AudioFormat&& format, const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        const auto part = base / ("part" + format.getFileExtensions()[0]);
        audiofiles::writeAudio (std::move (format), part, audio, 48000.0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (part.loadFileAsData (bytes));
        ASSERT_TRUE (file.appendData (bytes.getData(), bytes.getSize()));
    };
    const auto appendOgg = [&] (const juce::File& file, const juce::AudioBuffer<float>& audio)
    { append (juce::OggVorbisAudioFormat(), file, audio); };
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        std::vector<const juce::AudioBuffer<float>*> playing;
    };
    const Case cases[] {
        { "zeros-after.ogg", [&] (const juce::File& f)
          {
              appendOgg (f, first);
              audiofiles::extendTo (f, f.getSize() + zeroBytes);
          },
          { &firstDecoded } },
        { "zeros-between.ogg", [&] (const juce::File& f)
          {
              appendOgg (f, first);
              audiofiles::extendTo (f, f.getSize() + zeroBytes);
              appendOgg (f, second);
          },
          { &firstDecoded, &secondDecoded } },
        { "zeros-after.flac", [&] (const juce::File& f)
          {
              append (juce::FlacAudioFormat(), f, first);
              audiofiles::extendTo (f, f.getSize() + zeroBytes);
          },
          { &firstLossless } },
    };

    for (const auto& c : cases)
    {
        const auto file = base / c.name;
        c.write (file);
        juce::AudioBuffer<float> handedOver;
        tab.onFileLoaded = [&] (const juce::AudioBuffer<float>& buffer, double) { handedOver.makeCopyOf (buffer); };
        {
            const audiofiles::HangGuard guard (c.name, 30);
            tab.loadFile (file);
        }

        EXPECT_EQ (labelText(), file.getFileNameWithoutExtension());
        expectStreamsOneAfterAnother (handedOver, c.playing, c.name);
    }
}

TEST_F (AudioTab, PlaysOnlyWhatADecoderDecodedNeverWhatItsReaderFilledIn)
{
    juce::AudioBuffer<float> handedOver;
    tab.onFileLoaded = [&] (const juce::AudioBuffer<float>& buffer, double) { handedOver.makeCopyOf (buffer); };

    // A FLAC file damaged in its middle: libFLAC skips the frames it cannot decode and writes
    // silence in their place, which is no audio of the file. The frames around them play,
    // joined, as decoded from the undamaged file.
    {
        const auto file = base / "damaged.flac";
        audiofiles::writeAudio (juce::FlacAudioFormat(), file, testsignals::noise (2, 100000, 31, 0.5f), 44100.0);
        const auto undamaged = audiofiles::readWav (file).audio;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        static_cast<juce::uint8*> (bytes.getData())[bytes.getSize() / 2] ^= 0x55;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        tab.loadFile (file);
        const int frames = handedOver.getNumSamples();
        ASSERT_GT (frames, 0);
        ASSERT_LT (frames, 100000) << "the damaged frames are left out, not filled in";
        EXPECT_TRUE (labelText().startsWith ("damaged (ends after ")) << labelText();

        const int lost = 100000 - frames;
        int joint = 0;
        while (joint < frames && handedOver.getSample (0, joint) == undamaged.getSample (0, joint)
               && handedOver.getSample (1, joint) == undamaged.getSample (1, joint))
            ++joint;
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (handedOver.getReadPointer (c, joint), undamaged.getReadPointer (c, joint + lost),
                                    (size_t) (frames - joint) * sizeof (float)),
                       0)
                << "channel " << c << " after frame " << joint;
    }

    // A FLAC file that lost the third of its four frames (cut out of a copy): libFLAC fills
    // the frame it missed with silence, in the call that decodes the frame after it, over that
    // frame's samples. What plays is the two frames before the loss.
    {
        const auto file = base / "lost-frame.flac";
        constexpr int blockFrames = 4096; // as JUCE's writer makes them
        audiofiles::writeAudio (juce::FlacAudioFormat(), file, audiofiles::constant (4 * blockFrames), 8000.0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        ASSERT_EQ (data[8] << 8 | data[9], blockFrames) << "the stream info's smallest block";

        // A frame starts with its sync code and two bytes of layout, then its number: these
        // frames of one value hold no other byte 0xff.
        const auto frameStart = [&] (int number)
        {
            for (size_t i = 42; i + 4 < bytes.getSize(); ++i)
                if (data[i] == 0xff && data[i + 1] == 0xf8 && data[i + 4] == number)
                    return (int) i;
            return -1;
        };
        const auto third = frameStart (2), fourth = frameStart (3);
        ASSERT_GT (third, 0);
        ASSERT_GT (fourth, third);
        bytes.removeSection ((size_t) third, (size_t) (fourth - third));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        tab.loadFile (file);
        EXPECT_EQ (labelText(), "lost-frame (ends after 1.0 s of the 2.0 s its header claims)");
        ASSERT_EQ (handedOver.getNumSamples(), 2 * blockFrames);
        EXPECT_EQ (handedOver.findMinMax (0, 0, 2 * blockFrames), juce::Range<float> (0.25f, 0.25f));
    }

    // An Ogg file whose last page claims 4000 frames more than it holds: JUCE's reader fills
    // them with silence; what plays ends where the decoder's audio ends.
    {
        const auto file = base / "claims-more.ogg";
        audiofiles::writeAudio (juce::OggVorbisAudioFormat(), file, testsignals::sine (1, 80000, 300.0, 8000.0, 0.25f), 8000.0);
        audiofiles::setLastOggGranule (file, 84000);
        const auto filled = audiofiles::readWav (file).audio;
        ASSERT_EQ (filled.getNumSamples(), 84000);

        tab.loadFile (file);
        const int frames = handedOver.getNumSamples();
        EXPECT_EQ (labelText(), "claims-more (ends after 10.0 s of the 10.5 s its header claims)");
        ASSERT_GE (frames, 80000);
        ASSERT_LT (frames, 84000);
        EXPECT_EQ (std::memcmp (handedOver.getReadPointer (0), filled.getReadPointer (0), (size_t) frames * sizeof (float)), 0);
        EXPECT_EQ (filled.findMinMax (0, frames, 84000 - frames), juce::Range<float>()) << "all the rest is filler";
        EXPECT_GT (handedOver.getMagnitude (0, frames - 64, 64), 0.0f);
    }
}

TEST_F (AudioTab, SilencesSamplesThatAreNotNumbersOrFarBeyondFullScaleAndSaysHowMany)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Bad { int channel, index; float value; };
    struct Case { const char* name; std::vector<Bad> bad; const char* label; };
    const Case cases[] {
        { "one.wav", { { 1, 5, nan } }, "one (1 sample was not a number; played as silence)" },
        { "three.wav", { { 0, 0, nan }, { 1, 20, inf }, { 0, 999, -inf } }, "three (3 samples were not numbers; played as silence)" },
        // Far beyond full scale a float is damage too: resampled or blended, it could overflow.
        { "huge.wav", { { 0, 7, 1.0e30f }, { 1, 8, -2000.0f }, { 1, 9, nan } },
          "huge (1 sample was not a number and 2 samples were far beyond full scale; played as silence)" },
    };

    for (const auto& c : cases)
    {
        auto audio = testsignals::dc (2, 1000, 0.5f);
        for (const auto& bad : c.bad)
            audio.setSample (bad.channel, bad.index, bad.value);
        audiofiles::writeWav (samples.getChildFile (c.name), audio, 48000.0, 32);

        juce::AudioBuffer<float> handedOver;
        tab.onFileLoaded = [&] (const juce::AudioBuffer<float>& buffer, double) { handedOver.makeCopyOf (buffer); };
        tab.loadFile (samples.getChildFile (c.name));

        EXPECT_EQ (labelText(), c.label);
        ASSERT_EQ (handedOver.getNumSamples(), 1000);
        for (const auto& bad : c.bad)
            EXPECT_EQ (handedOver.getSample (bad.channel, bad.index), 0.0f) << c.name;
        EXPECT_TRUE (testsignals::allFinite (handedOver)) << c.name;
        EXPECT_EQ (handedOver.getSample (1, 500), 0.5f);
    }
}

TEST_F (AudioTab, ARefusalStandsAWhileThenTheFileStillLoadedIsNamedAgain)
{
    audiofiles::writeConstantWav (samples.getChildFile ("good.wav"), 300);
    ASSERT_TRUE ((base / "text.wav").replaceWithText ("no audio in here"));
    tab.selectSampleByName ("good");
    tab.setPlayerNote ("as the player says");
    EXPECT_EQ (labelText(), "good (as the player says)");

    tab.loadFile (base / "text.wav");
    EXPECT_TRUE (labelText().startsWith ("Not loaded: \"text.wav\"")) << labelText();

    const auto shown = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (editortest::pumpUntil ([this] { return ! labelText().startsWith ("Not loaded"); },
                                        AudioTabComponent::messageMilliseconds + 2000));
    // JUCE's timers may fire a little early.
    EXPECT_GE (juce::Time::getMillisecondCounter() - shown, (juce::uint32) AudioTabComponent::messageMilliseconds - 250);
    EXPECT_EQ (labelText(), "good (as the player says)");
    EXPECT_EQ (Access::loadedSamples (tab), 300);

    tab.setPlayerNote ({});
    EXPECT_EQ (labelText(), "good");
}

TEST_F (AudioTab, ListsAudioFilesWhateverTheCaseOfTheirExtensionAndNothingButFiles)
{
    // Files from another system, a link to a file elsewhere, and what is no file at all.
    audiofiles::writeConstantWav (samples.getChildFile ("LOOP.WAV"), 100);
    audiofiles::writeAudio (juce::FlacAudioFormat(), samples.getChildFile ("Pad.Flac"), audiofiles::constant (200), 44100.0);
    audiofiles::writeConstantWav (samples.getChildFile ("a.wav"), 300);
    audiofiles::writeConstantWav (base / "elsewhere.wav", 400);
    ASSERT_TRUE ((base / "elsewhere.wav").createSymbolicLink (samples.getChildFile ("link.wav"), true));
    audiofiles::makeFifo (samples.getChildFile ("pipe.wav"));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (samples.getChildFile ("zero.flac"), true));
    ASSERT_TRUE (samples.getChildFile ("notes.TXT").replaceWithText ("not a sample"));
    audiofiles::FifoUnblocker unblocker (samples.getChildFile ("pipe.wav"));

    editortest::OnDesktop onDesktop (tab);
    editortest::Mouse mouse;

    // Sorted by path as before, letter case included: upper case first.
    struct Step { const char* label; int length; };
    const Step steps[] { { "LOOP", 100 }, { "Pad", 200 }, { "a", 300 }, { "link", 400 }, { "LOOP", 100 } };
    for (const auto& step : steps)
    {
        mouse.clickCentre (Access::nextButton (tab));
        EXPECT_EQ (labelText(), step.label);
        EXPECT_EQ (lastLoadedLength(), step.length) << step.label;
    }
    EXPECT_EQ (loads.size(), std::size (steps));
}

TEST_F (AudioTab, SteppingGoesOnPastAFileThatCannotBeRead)
{
    audiofiles::writeConstantWav (samples.getChildFile ("a.wav"), 100);
    ASSERT_TRUE (samples.getChildFile ("b.wav").replaceWithText ("broken"));
    audiofiles::writeConstantWav (samples.getChildFile ("c.wav"), 300);
    editortest::OnDesktop onDesktop (tab);
    editortest::Mouse mouse;

    mouse.clickCentre (Access::nextButton (tab));
    EXPECT_EQ (labelText(), "a");
    mouse.clickCentre (Access::nextButton (tab));
    EXPECT_TRUE (labelText().contains ("\"b.wav\" is not an audio file")) << labelText();
    EXPECT_EQ (lastLoadedLength(), 100) << "a stays loaded";
    mouse.clickCentre (Access::nextButton (tab));
    EXPECT_EQ (labelText(), "c");
    EXPECT_EQ (lastLoadedLength(), 300);
    EXPECT_EQ (loads.size(), 2u);
}

TEST_F (AudioTab, AMissingOrEmptySampleFolderGivesAMessageAndChangesNothing)
{
    tab.selectSampleByName ("anything");
    EXPECT_EQ (labelText(), "Sample folder not found: " + samples.getFullPathName());

    ASSERT_TRUE (samples.createDirectory());
    ASSERT_TRUE (samples.getChildFile ("readme.txt").replaceWithText ("no samples"));
    tab.setSampleBaseFolder (base.get());
    editortest::OnDesktop onDesktop (tab);
    editortest::Mouse mouse;
    mouse.clickCentre (Access::nextButton (tab));
    EXPECT_EQ (labelText(), "No audio files in " + samples.getFullPathName());
    mouse.clickCentre (Access::prevButton (tab));

    EXPECT_TRUE (loads.empty());
    EXPECT_EQ (Access::loadedSamples (tab), 0);
    EXPECT_EQ (Access::currentFileIndex (tab), -1);
}

TEST_F (AudioTab, HiddenFileControlsLeaveTheLiveInputNote)
{
    tab.setFileControlsVisible (false);
    for (auto* button : { &Access::playButton (tab), &Access::loadButton (tab), &Access::prevButton (tab), &Access::nextButton (tab) })
        EXPECT_FALSE (button->isVisible()) << button->getButtonText();
    EXPECT_EQ (labelText(), "Live input from host track");
    EXPECT_TRUE (Access::waveform (tab).isVisible());

    tab.setFileControlsVisible (true);
    for (auto* button : { &Access::playButton (tab), &Access::loadButton (tab), &Access::prevButton (tab), &Access::nextButton (tab) })
        EXPECT_TRUE (button->isVisible()) << button->getButtonText();
    EXPECT_EQ (labelText(), "");
}

TEST_F (AudioTab, PlayButtonShowsThePlayersStateAndDecidesFromIt)
{
    editortest::OnDesktop onDesktop (tab);
    editortest::Mouse mouse;
    auto& play = Access::playButton (tab);

    // Nothing loaded: Play does nothing.
    mouse.clickCentre (play);
    EXPECT_EQ (play.getButtonText(), "Play");
    EXPECT_EQ (plays, 0);

    audiofiles::writeConstantWav (samples.getChildFile ("a.wav"), 100);
    tab.selectSampleByName ("a");
    mouse.clickCentre (play);
    EXPECT_EQ (play.getButtonText(), "Stop");
    EXPECT_EQ (plays, 1);

    // The player stopped elsewhere (end of the file, the editor's Play, the other tab):
    // the button says so, and a click starts this file again instead of stopping another.
    tab.setPlayingState (false);
    EXPECT_EQ (play.getButtonText(), "Play");
    mouse.clickCentre (play);
    EXPECT_EQ (plays, 2);
    EXPECT_EQ (stops, 0);
    EXPECT_EQ (play.getButtonText(), "Stop");

    mouse.clickCentre (play);
    EXPECT_EQ (stops, 1);
    EXPECT_EQ (play.getButtonText(), "Play");

    // Playing already (started by someone else): a click stops it.
    tab.setPlayingState (true);
    EXPECT_EQ (play.getButtonText(), "Stop");
    mouse.clickCentre (play);
    EXPECT_EQ (stops, 2);
    EXPECT_EQ (plays, 2);
}

TEST_F (AudioTab, LoadOpensAChooserInTheBaseFolderAndLoadsThePickedFile)
{
    writeFourSamples();
    audiofiles::writeConstantWav (base / "outside.wav", 777);
    editortest::OnDesktop onDesktop (tab);
    editortest::Mouse mouse;

    // A build for the tests has no native dialog: JUCE's own opens, modal.
    const auto openDialog = [&]() -> juce::FileChooserDialogBox*
    {
        mouse.clickCentre (Access::loadButton (tab));
        juce::FileChooserDialogBox* dialog = nullptr;
        editortest::pumpUntil ([&]
        {
            dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            return dialog != nullptr;
        });
        return dialog;
    };
    const auto findChild = [] (juce::Component& parent, auto predicate) -> juce::Component*
    {
        std::function<juce::Component* (juce::Component&)> search = [&] (juce::Component& c) -> juce::Component*
        {
            for (auto* child : c.getChildren())
            {
                if (predicate (*child))
                    return child;
                if (auto* found = search (*child))
                    return found;
            }
            return nullptr;
        };
        return search (parent);
    };
    const auto buttonLabelled = [&] (juce::Component& dialog, const juce::String& text)
    {
        return dynamic_cast<juce::TextButton*> (findChild (dialog, [&] (juce::Component& c)
        {
            auto* button = dynamic_cast<juce::TextButton*> (&c);
            return button != nullptr && button->getButtonText() == text;
        }));
    };

    // Cancel: nothing changes.
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Select an audio file...");
    auto* cancel = buttonLabelled (*dialog, "Cancel");
    ASSERT_NE (cancel, nullptr);
    // Clicked as a key press would: the pointer must not outlive the window it clicks away.
    cancel->triggerClick();
    ASSERT_TRUE (editortest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_TRUE (loads.empty());

    // A file from outside the sample list shows its own name and sits on no list entry.
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    auto* browser = dynamic_cast<juce::FileBrowserComponent*> (findChild (*dialog, [] (juce::Component& c)
    { return dynamic_cast<juce::FileBrowserComponent*> (&c) != nullptr; }));
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), base.get());
    browser->setFileName ("outside.wav");
    auto* open = buttonLabelled (*dialog, "Open");
    ASSERT_NE (open, nullptr);
    ASSERT_TRUE (editortest::pumpUntil ([&] { return open->isEnabled(); }));
    open->triggerClick();
    ASSERT_TRUE (editortest::pumpUntil ([&] { return ! loads.empty(); }));

    EXPECT_EQ (lastLoadedLength(), 777);
    EXPECT_EQ (labelText(), "outside");
    EXPECT_EQ (Access::currentFileIndex (tab), -1);

    // The list was never read: ">" reads it and starts from its first file.
    mouse.clickCentre (Access::nextButton (tab));
    EXPECT_EQ (lastLoadedLength(), 100);
    EXPECT_EQ (labelText(), "a");
}
