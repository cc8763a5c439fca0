#pragma once

// Audio files on disk for the tests: a temporary folder that goes away with the test, WAV
// files written from buffers, and bare WAV headers that claim whatever a corrupt file may.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>

namespace audiofiles
{
// A fresh folder under the system's temporary folder, deleted with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("zantoria-test", {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                      int bitsPerSample = 16)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                          (unsigned int) audio.getNumChannels(),
                                                                          bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// A mono 16-bit WAV of `length` samples, each holding the same small value.
inline void writeConstantWav (const juce::File& file, int length, double sampleRate = 44100.0, float value = 0.25f)
{
    juce::AudioBuffer<float> audio (1, length);
    audio.clear();
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, value);
    writeWav (file, audio, sampleRate);
}

// A 16-bit PCM WAV header whose data chunk claims `dataBytes` bytes, followed by a few
// real bytes: what a truncated or corrupt file looks like to a reader.
inline void writeWavHeader (const juce::File& file, int channels, int sampleRate, juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    const int bytesPerFrame = 2 * channels;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + juce::jmin<juce::uint32> (dataBytes, 64)));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * bytesPerFrame);
    out.writeShort ((short) bytesPerFrame);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < 64; ++i)
        out.writeByte (0);

    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Reads a whole audio file back, or gives an empty buffer and rate 0.
struct ReadBack
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
};

inline ReadBack readWav (const juce::File& file)
{
    ReadBack result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return result;

    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.audio, 0, result.audio.getNumSamples(), 0, true, true);
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = (int) reader->bitsPerSample;
    return result;
}
} // namespace audiofiles
