/*
 * Builds audio files on disk that are costly to read the naive way and times
 * audiofile::readWholeFile on each. The files are headers followed by a gigabyte of sparse zeros,
 * FLAC streams behind millions of empty metadata blocks or ID3v2 tags, and long FLAC files. Each
 * FileCase pairs a function that writes one file with a target time. runAudioFileReadingBench
 * writes each file into a fresh temporary folder, reads it runsPerFile times, prints the median
 * time and the last run's result, then deletes the file. The spliced FLAC cases reuse the stream
 * info and audio frames that flacOfSilenceInParts cuts from one small encoded file, so that must
 * run before any case is written.
 */
#include "AudioFileReadingBench.h"

#include "editor/panels/AudioFileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// An odd count, so the median taken at index size / 2 is a real run: the third of five once
// sorted.
constexpr int runsPerFile = 5;
// A file that holds no audio where its header says is refused without reading through it.
constexpr double refusalTargetMilliseconds = 10.0;
// A file whose metadata is millions of empty blocks plays after one buffered pass over their
// headers: libFLAC is not given them to walk, once for each decoder opened.
constexpr double readTargetMilliseconds = 100.0;

// Makes the file `bytes` long; what was not written reads as zeros and takes no disk space.
bool extendTo (const juce::File& file, juce::int64 bytes)
{
    // POSIX truncate returns 0 on success, so any failure makes the case print "could not be
    // written" instead of being timed.
    return ::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes) == 0;
}

bool writeBytes (const juce::File& file, const juce::MemoryOutputStream& bytes)
{
    // Writes all of the stream's bytes as the file's whole contents, replacing whatever the file
    // held.
    return file.replaceWithData (bytes.getData(), bytes.getDataSize());
}

// A RIFF/WAVE header and a 16-byte PCM format chunk with no data chunk after it. The RIFF size of
// -1 is 0xFFFFFFFF as an unsigned 32-bit field, so the header claims far more than the file holds.
void writeWavFormat (juce::MemoryOutputStream& out)
{
    out.write ("RIFF", 4);
    out.writeInt (-1);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);      // integer samples
    out.writeShort (2);      // channels
    out.writeInt (48000);    // frames per second
    // 48000 frames times 4 bytes per frame.
    out.writeInt (192000);   // bytes per second
    out.writeShort (4);      // bytes per frame
    out.writeShort (16);     // bits per sample
}

// Deleted first, so the new stream starts on an empty file rather than after older contents.
// Silence is written in blocks of 65536 frames, with the last block cut to the remainder: 480000
// frames are 7 full blocks (458752 frames) and then 21248.
bool writeFlacOfSilence (const juce::File& file, int channels, double sampleRate, juce::int64 frames)
{
    file.deleteFile();
    // The writer takes ownership of the released output stream, and destroying it at the end of
    // the function finishes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
        file.createOutputStream().release(), sampleRate, (unsigned int) channels, 16, {}, 0));
    if (writer == nullptr)
        return false;

    juce::AudioBuffer<float> silence (channels, 1 << 16);
    silence.clear();
    for (juce::int64 written = 0; written < frames; written += silence.getNumSamples())
        if (! writer->writeFromAudioSampleBuffer (silence, 0, (int) std::min<juce::int64> (silence.getNumSamples(), frames - written)))
            return false;
    return true;
}

// Ten seconds of a 48 kHz stereo tone in Ogg Vorbis, followed by `zeroBytes` of zeros.
bool writeOggThenZeros (const juce::File& file, juce::int64 zeroBytes)
{
    file.deleteFile();
    {
        // The writer lives in its own block so that it is destroyed, finishing the file, before
        // getSize below measures it.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::OggVorbisAudioFormat().createWriterFor (
            file.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;

        // 480000 frames are ten seconds at 48 kHz. At 0.0575 radians per sample the tone is about
        // 439 Hz (0.0575 × 48000 / 2π), at a quarter of full scale.
        juce::AudioBuffer<float> tone (2, 480000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, 0.25f * std::sin (0.0575f * (float) i));
        if (! writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()))
            return false;
    }
    // Grows the file past the encoded end by zeroBytes, so the zeros follow the last Ogg page.
    return extendTo (file, file.getSize() + zeroBytes);
}

// The bytes of a FLAC file of 16384 frames of 48 kHz stereo silence in 16 bits, as four frames
// of 4096: its stream info block (34 bytes) and its frames, without the rest of its metadata.
struct FlacParts
{
    // streamInfo holds only the 34-byte body of the stream info block, with no header; frames
    // holds every byte after the last metadata block. Both stay empty when the parts could not be
    // built.
    juce::MemoryBlock streamInfo, frames;
};

FlacParts flacOfSilenceInParts (const juce::File& scratch)
{
    FlacParts parts;
    juce::MemoryBlock bytes;
    // 42 bytes is the least that can hold "fLaC" (4), one block header (4) and the stream info
    // body (34).
    if (! writeFlacOfSilence (scratch, 2, 48000.0, 16384) || ! scratch.loadFileAsData (bytes) || bytes.getSize() < 42)
        return parts;
    scratch.deleteFile();

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    // Offset 8 skips "fLaC" and the first block header, which FLAC requires to be the stream info.
    parts.streamInfo.append (data + 8, 34);
    // Walks the metadata block headers from offset 4. In each header, the top bit of the first
    // byte marks the last block and the next three bytes give the body length, big-endian. The
    // stream info header at offset 4 with length 34 leads to the next header at 42.
    for (size_t position = 4; position + 4 <= bytes.getSize();)
    {
        const bool last = (data[position] & 0x80) != 0;
        position += 4 + (size_t) (data[position + 1] << 16 | data[position + 2] << 8 | data[position + 3]);
        // After the last block, position is the first audio frame. If no header carries the
        // last-block bit, frames stays empty and the cases that need it report that they could not
        // be written.
        if (last && position <= bytes.getSize())
        {
            parts.frames.append (data + position, bytes.getSize() - position);
            break;
        }
    }
    return parts;
}

// "fLaC" and a stream info block that is not the last block.
void writeFlacStreamInfo (juce::MemoryOutputStream& out, const FlacParts& parts)
{
    out.write ("fLaC", 4);
    // A header word of 34 has a top byte of zero, so it is not marked last and its type is 0
    // (stream info), with a length of 34.
    out.writeIntBigEndian (34);
    out << parts.streamInfo;
}

struct FileCase
{
    const char* description;
    const char* fileName;
    // Returns false when the file could not be built; that case is then skipped and counts toward
    // no target.
    std::function<bool (const juce::File&)> write;
    double targetMilliseconds; // 0 where it is only timed
};
} // namespace

int runAudioFileReadingBench()
{
    juce::AudioFormatManager formats;
    // readWholeFile chooses among the formats registered here, which include WAV, AIFF, FLAC and
    // Ogg Vorbis.
    formats.registerBasicFormats();

    // getNonexistentChildFile picks a name not yet in use, so no earlier folder is written into;
    // the whole folder is deleted at the end.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zantoria-bench", {}, false);
    folder.createDirectory();

    // Built once, before any case runs; the FLAC lambdas below capture it by reference.
    const auto flac = flacOfSilenceInParts (folder.getChildFile ("parts.flac"));

    const FileCase cases[] {
        { "WAV format chunk, then 1 GiB of zeros", "zeros.wav", [] (const juce::File& f)
          {
              juce::MemoryOutputStream out;
              writeWavFormat (out);
              // The 36-byte header is followed by zeros up to 1 GiB in total.
              return writeBytes (f, out) && extendTo (f, juce::int64 { 1 } << 30);
          },
          refusalTargetMilliseconds },
        { "unpadded 3-byte chunk, then 1 GiB of audio", "unpadded.wav", [] (const juce::File& f)
          {
              juce::MemoryOutputStream out;
              writeWavFormat (out);
              // RIFF pads odd-length chunks to an even size. This 3-byte JUNK chunk has no pad
              // byte, so the "data" chunk header that follows sits one byte earlier than a padding
              // reader expects.
              out.write ("JUNK", 4);
              out.writeInt (3);
              out.write ("abc", 3);
              out.write ("data", 4);
              out.writeInt (1 << 30);
              // Extended by the header's size plus 1 GiB, so all of the audio the data chunk
              // declares is really present.
              return writeBytes (f, out) && extendTo (f, (juce::int64) out.getDataSize() + (1 << 30));
          },
          refusalTargetMilliseconds },
        { "AIFF common chunk, then 1 GiB of zeros", "zeros.aiff", [] (const juce::File& f)
          {
              juce::MemoryOutputStream out;
              out.write ("FORM", 4);
              // An AIFF FORM that claims a size of 0xFFFFFFFF, with a COMM chunk but no sound data
              // chunk before the zeros.
              out.writeInt (-1);
              out.write ("AIFFCOMM", 8);
              out.writeIntBigEndian (18);
              out.writeShortBigEndian (2);         // channels
              out.writeIntBigEndian (0x7fffffff);  // frames
              out.writeShortBigEndian (16);        // bits per sample
              const juce::uint8 rate[] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 }; // 48 kHz, 80-bit
              out.write (rate, sizeof (rate));
              return writeBytes (f, out) && extendTo (f, juce::int64 { 1 } << 30);
          },
          refusalTargetMilliseconds },
        { "Ogg Vorbis, 10 s, then 1 GiB of zeros", "zeros-after.ogg",
          [] (const juce::File& f) { return writeOggThenZeros (f, juce::int64 { 1 } << 30); }, 0.0 },
        { "FLAC, 10 s, then 1 GiB of zeros", "zeros-after.flac", [] (const juce::File& f)
          { return writeFlacOfSilence (f, 2, 48000.0, 480000) && extendTo (f, f.getSize() + (juce::int64 { 1 } << 30)); },
          0.0 },
        { "FLAC, 20 minutes of 48 kHz stereo", "20-minutes.flac",
          [] (const juce::File& f) { return writeFlacOfSilence (f, 2, 48000.0, 20 * 60 * 48000); },
          refusalTargetMilliseconds },
        { "FLAC, 10 minutes of 48 kHz stereo", "10-minutes.flac",
          [] (const juce::File& f) { return writeFlacOfSilence (f, 2, 48000.0, 10 * 60 * 48000); }, 0.0 },
        // 16 MiB of metadata block headers or ID3v2 tags ahead of the audio.
        { "FLAC after 4 Mi empty padding blocks", "padded.flac", [&flac] (const juce::File& f)
          {
              juce::MemoryOutputStream out;
              writeFlacStreamInfo (out, flac);
              // Each 0x01000000 is a header with block type 1 (padding), not marked last, of
              // length 0. 4 Mi of them make 16 MiB of headers.
              for (int i = 0; i < (1 << 22); ++i)
                  out.writeIntBigEndian (0x01000000);
              // The same empty padding block with the last-block bit set, so the audio frames
              // follow directly.
              out.writeIntBigEndian ((int) 0x81000000);
              out << flac.frames;
              return ! flac.frames.isEmpty() && writeBytes (f, out);
          },
          readTargetMilliseconds },
        { "FLAC stream info, then 16 MiB of zeros", "info-then-zeros.flac", [&flac] (const juce::File& f)
          {
              juce::MemoryOutputStream out;
              writeFlacStreamInfo (out, flac);
              // The stream info's header promises more metadata blocks, but only 16 MiB of zeros
              // follow.
              return ! flac.streamInfo.isEmpty() && writeBytes (f, out)
                  && extendTo (f, (juce::int64) out.getDataSize() + (16 << 20));
          },
          refusalTargetMilliseconds },
        { "FLAC after 1677721 empty ID3v2 tags", "tags.flac", [&flac] (const juce::File& f)
          {
              juce::MemoryOutputStream out;
              // An ID3v2 tag header: "ID3", major version 3, revision 0, no flags, and four size
              // bytes of zero, so each tag ends right after its 10 bytes. 1677721 of them make
              // 16777210 bytes.
              const juce::uint8 emptyTag[] { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0 };
              for (int i = 0; i < 1677721; ++i)
                  out.write (emptyTag, sizeof (emptyTag));
              writeFlacStreamInfo (out, flac);
              out.writeIntBigEndian ((int) 0x81000000);
              out << flac.frames;
              return ! flac.frames.isEmpty() && writeBytes (f, out);
          },
          refusalTargetMilliseconds },
    };

    std::printf ("Audio file reading: median of %d runs per file\n\n", runsPerFile);
    std::printf ("%-45s %-50s %10s\n", "file", "result", "ms");

    // Counts only cases that have a target and whose file could be written.
    int checked = 0;
    std::vector<std::string> misses;
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.fileName);
        if (! c.write (file))
        {
            std::printf ("%-45s could not be written\n", c.description);
            continue;
        }

        std::vector<double> milliseconds;
        juce::String result;
        for (int run = 0; run < runsPerFile; ++run)
        {
            const auto start = Clock::now();
            // Only this call is inside the timed span; writing and deleting the file are not.
            const auto read = audiofile::readWholeFile (formats, file, {});
            milliseconds.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
            // A non-empty refusal means the file was turned down. Only the last run's result is
            // kept for the table.
            result = read.refusal.isNotEmpty() ? "refused: " + read.refusal
                                               : "read: " + juce::String (read.buffer.getNumSamples()) + " frames";
        }
        std::sort (milliseconds.begin(), milliseconds.end());
        const auto median = milliseconds[milliseconds.size() / 2];
        // The result is cut to 50 characters to keep the table's columns aligned.
        std::printf ("%-45s %-50s %10.2f\n", c.description, result.substring (0, 50).toRawUTF8(), median);
        // Flushed after every row, so each result shows as soon as its case finishes.
        std::fflush (stdout);
        // Each file is deleted as soon as it has been timed, so at most one case's file is on disk
        // at a time.
        file.deleteFile();

        if (c.targetMilliseconds > 0.0)
        {
            ++checked;
            if (median > c.targetMilliseconds)
                misses.push_back (std::string (c.description) + ": " + std::to_string (median) + " ms");
        }
    }
    // Also removes the scratch FLAC when flacOfSilenceInParts gave up before deleting it.
    folder.deleteRecursively();

    std::printf ("\nTargets (refused within %.0f ms, read within %.0f ms): %d of %d met.\n", refusalTargetMilliseconds,
                 readTargetMilliseconds, checked - (int) misses.size(), checked);
    for (const auto& miss : misses)
        std::printf ("  missed: %s\n", miss.c_str());
    // Always returns 0; missed targets show only in the printed lines.
    return 0;
}
