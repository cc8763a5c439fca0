#pragma once

// Audio files on disk for the tests: a temporary folder that goes away with the test, files
// written from buffers in every format the app reads, headers that claim whatever a corrupt
// file may, and things in a folder that are not files at all.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Writes the audio in the given format (WAV, AIFF, FLAC, Ogg Vorbis ...); 32 bits are float.
inline void writeAudio (juce::AudioFormat&& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                        double sampleRate, int bitsPerSample = 16)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                             (unsigned int) audio.getNumChannels(),
                                                                             bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                      int bitsPerSample = 16)
{
    writeAudio (juce::WavAudioFormat(), file, audio, sampleRate, bitsPerSample);
}

// A mono buffer of one value.
inline juce::AudioBuffer<float> constant (int length, float value = 0.25f)
{
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, value);
    return audio;
}

// A mono 16-bit WAV of `length` samples, each holding the same small value.
inline void writeConstantWav (const juce::File& file, int length, double sampleRate = 44100.0, float value = 0.25f)
{
    writeWav (file, constant (length, value), sampleRate);
}

// A PCM WAV header (16-bit unless said otherwise) whose data chunk claims `dataBytes` bytes,
// followed by a few real bytes: what a truncated or corrupt file looks like to a reader.
inline void writeWavHeader (const juce::File& file, int channels, int sampleRate, juce::uint32 dataBytes,
                            int bitsPerSample = 16, int formatTag = 1)
{
    juce::MemoryOutputStream out;
    const int bytesPerFrame = channels * ((bitsPerSample + 7) / 8);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + juce::jmin<juce::uint32> (dataBytes, 64)));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * bytesPerFrame);
    out.writeShort ((short) bytesPerFrame);
    out.writeShort ((short) bitsPerSample);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < 64; ++i)
        out.writeByte (0);

    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Makes a file `bytes` long without writing them: a sparse file that holds that many zero
// bytes after whatever was written, at no cost in disk space.
inline void extendTo (const juce::File& file, juce::int64 bytes)
{
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes), 0) << file.getFullPathName();
}

// An AIFF header (16-bit unless said otherwise) whose sound chunk claims `frames` frames,
// followed by a few zero bytes: a corrupt AIFF file.
inline void writeAiffHeader (const juce::File& file, int channels, int sampleRate, juce::uint32 frames,
                             int bitsPerSample = 16)
{
    // The sample rate as an 80-bit extended float: exponent, then the mantissa with its
    // integer bit.
    int exponent = 0;
    while ((juce::int64 { 2 } << exponent) <= sampleRate)
        ++exponent;
    const auto mantissa = (juce::uint64) sampleRate << (63 - exponent);

    const int dataBytes = 64;
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 26 + 16 + dataBytes);
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian ((short) bitsPerSample);
    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeInt64BigEndian ((juce::int64) mantissa);
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + frames * (juce::uint32) (channels * ((bitsPerSample + 7) / 8))));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte (0);

    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Rewrites bytes of a file in place, from the given offset after the first occurrence of
// the marker.
inline void patchFile (const juce::File& file, const char* marker, size_t offset, std::initializer_list<juce::uint8> bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto* begin = static_cast<const char*> (data.getData());
    const auto* end = begin + data.getSize();
    const auto* found = std::search (begin, end, marker, marker + std::strlen (marker));
    ASSERT_NE (found, end) << marker;
    const auto start = (size_t) (found - begin) + offset;
    ASSERT_LE (start + bytes.size(), data.getSize());
    data.copyFrom (bytes.begin(), (int) start, bytes.size());
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

// A real FLAC file of the audio whose stream info then claims `claimedFrames` frames.
inline void writeFlacClaiming (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                               juce::uint64 claimedFrames)
{
    writeAudio (juce::FlacAudioFormat(), file, audio, sampleRate);

    // "fLaC", the block header, then the stream info, whose total length in frames is the
    // low 4 bits of byte 21 and the 32 bits after them.
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_EQ (data.toString().substring (0, 4), "fLaC");
    const auto lengthHighBits = (juce::uint8) ((data[21] & 0xf0) | ((claimedFrames >> 32) & 0x0f));
    patchFile (file, "fLaC", 21, { lengthHighBits, (juce::uint8) (claimedFrames >> 24), (juce::uint8) (claimedFrames >> 16),
                           (juce::uint8) (claimedFrames >> 8), (juce::uint8) claimedFrames });
}

// The bytes of a chunk in a file: its body, found by the chunk's name.
inline juce::MemoryBlock chunkBody (const juce::MemoryBlock& fileData, const char* id)
{
    const auto* begin = static_cast<const char*> (fileData.getData());
    const auto* end = begin + fileData.getSize();
    const auto* found = std::search (begin, end, id, id + 4);
    if (found + 8 > end)
        return {};
    const auto size = (size_t) juce::ByteOrder::littleEndianInt (found + 4);
    return juce::MemoryBlock (found + 8, juce::jmin (size, (size_t) (end - found - 8)));
}

// An RF64 file (sizes in a ds64 chunk, as for files beyond 4 GiB) of the audio, its data
// chunk's own size field as given: all ones by custom, though readers take the ds64 size.
inline void writeRf64 (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                       juce::uint32 dataSizeField = 0xffffffff)
{
    writeWav (file, audio, sampleRate);
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    const auto format = chunkBody (written, "fmt ");
    const auto samples = chunkBody (written, "data");

    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVEds64", 8);
    out.writeInt (28);
    out.writeInt64 ((juce::int64) (56 + format.getSize() + samples.getSize()));
    out.writeInt64 ((juce::int64) samples.getSize());
    out.writeInt64 (audio.getNumSamples());
    out.writeInt (0); // table entries
    out.write ("fmt ", 4);
    out.writeInt ((int) format.getSize());
    out << format;
    out.write ("data", 4);
    out.writeInt ((int) dataSizeField);
    out << samples;

    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// Files whose headers claim far more audio than they hold, the frames each gives (0 when it
// is refused), the tab's label once it is tried, and how many of the frames are digital
// silence at the end; every other frame is 0.25. Each is small, whatever it claims.
struct ClaimingFile
{
    const char* name;
    std::function<void (const juce::File&)> write;
    int heldFrames;
    const char* label;
    int silentFrames = 0;
};

// A mono buffer of `length` frames of 0.25, then `silentLength` frames of digital silence.
inline juce::AudioBuffer<float> soundThenSilence (int length, int silentLength)
{
    auto audio = constant (length + silentLength);
    audio.clear (length, silentLength);
    return audio;
}

// A FLAC stream of metadata alone, whose stream info claims `claimedFrames` frames of
// 16-bit stereo at 44.1 kHz in blocks of 4096: no frame of audio follows.
inline void writeFlacWithoutFrames (const juce::File& file, juce::uint64 claimedFrames)
{
    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    out.writeIntBigEndian (34); // stream info, not the last block
    out.writeShortBigEndian (4096);
    out.writeShortBigEndian (4096);
    for (int i = 0; i < 6; ++i)
        out.writeByte (0); // frame sizes unknown
    out.writeInt64BigEndian ((juce::int64) ((juce::uint64 { 44100 } << 44) | (juce::uint64 { 1 } << 41)
                                            | (juce::uint64 { 15 } << 36) | claimedFrames));
    for (int i = 0; i < 16; ++i)
        out.writeByte (0); // no MD5 signature
    const juce::uint8 rest[] { 3, 0, 0, 18 }; // a seek table of one point
    out.write (rest, 4);
    for (int i = 0; i < 18; ++i)
        out.writeByte (0);
    const juce::uint8 comments[] { 4, 0, 0, 40 };
    out.write (comments, 4);
    for (int i = 0; i < 40; ++i)
        out.writeByte (0);
    const juce::uint8 application[] { 2, 0, 0, 0, 0, 0, 0, 0 };
    out.write (application, 8);

    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

inline std::vector<ClaimingFile> filesClaimingMoreThanTheyHold()
{
    return {
        // 108 bytes claiming 22 s of eight channels at 384 kHz: it holds four frames of silence.
        { "claims-22s.wav", [] (const juce::File& f) { writeWavHeader (f, 8, 384000, 8u * 2u * (1u << 23)); }, 4,
          "claims-22s (ends after 0.0 s of the 21.8 s its header claims)", 4 },
        { "claims-22s.aiff", [] (const juce::File& f) { writeAiffHeader (f, 8, 384000, 1u << 23); }, 4,
          "claims-22s (ends after 0.0 s of the 21.8 s its header claims)", 4 },
        // Half a second that claims 2^26 frames (349.5 s at 192 kHz).
        { "claims-349s.flac", [] (const juce::File& f) { writeFlacClaiming (f, constant (96000), 192000.0, 1u << 26); }, 96000,
          "claims-349s (ends after 0.5 s of the 349.5 s its header claims)" },
        // Cut off right after its stream info, inside the next block, so that no sound follows.
        { "cut-in-header.flac", [] (const juce::File& f)
          {
              writeFlacClaiming (f, constant (96000), 192000.0, 1u << 26);
              ASSERT_TRUE (f.getSize() > 50);
              juce::MemoryBlock data;
              ASSERT_TRUE (f.loadFileAsData (data));
              ASSERT_TRUE (f.replaceWithData (data.getData(), 50));
          }, 0, "Not loaded: \"cut-in-header.flac\" holds no audio that can be decoded" },
        // Metadata and no frame at all, claiming half a second or ten minutes.
        { "no-frames.flac", [] (const juce::File& f) { writeFlacWithoutFrames (f, 22050); }, 0,
          "Not loaded: \"no-frames.flac\" holds no audio that can be decoded" },
        { "no-frames-10min.flac", [] (const juce::File& f) { writeFlacWithoutFrames (f, 26000000); }, 0,
          "Not loaded: \"no-frames-10min.flac\" holds no audio that can be decoded" },
        // A recording cut off after one of the two seconds its header announces.
        { "cut-short.wav", [] (const juce::File& f)
          {
              writeWav (f, constant (44100), 44100.0);
              // The data chunk's size, after its name.
              const juce::uint32 claimed = 2u * 88200u;
              patchFile (f, "data", 4, { (juce::uint8) claimed, (juce::uint8) (claimed >> 8), (juce::uint8) (claimed >> 16),
                                  (juce::uint8) (claimed >> 24) });
          }, 44100, "cut-short (ends after 1.0 s of the 2.0 s its header claims)" },
        // What a writer that cannot seek back leaves (a recording to a pipe): every size all
        // ones, over one second of audio.
        { "streamed.wav", [] (const juce::File& f)
          {
              writeWav (f, constant (48000), 48000.0);
              patchFile (f, "RIFF", 4, { 0xff, 0xff, 0xff, 0xff });
              patchFile (f, "data", 4, { 0xff, 0xff, 0xff, 0xff });
          }, 48000, "streamed (ends after 1.0 s of the 44739.2 s its header claims)" },
        // The same, where the recording ends in a second of digital silence: its own.
        { "streamed-silence.wav", [] (const juce::File& f)
          {
              writeWav (f, soundThenSilence (48000, 48000), 48000.0);
              patchFile (f, "RIFF", 4, { 0xff, 0xff, 0xff, 0xff });
              patchFile (f, "data", 4, { 0xff, 0xff, 0xff, 0xff });
          }, 96000, "streamed-silence (ends after 2.0 s of the 44739.2 s its header claims)", 48000 },
        // A recording cut short whose last half second held is silence; it claims two seconds.
        { "cut-silence.aiff", [] (const juce::File& f)
          {
              writeAudio (juce::AiffAudioFormat(), f, soundThenSilence (22050, 22050), 44100.0);
              // The frame count in the common chunk, after its name, size and channel count.
              const juce::uint32 claimed = 88200;
              patchFile (f, "COMM", 10, { (juce::uint8) (claimed >> 24), (juce::uint8) (claimed >> 16),
                                   (juce::uint8) (claimed >> 8), (juce::uint8) claimed });
          }, 44100, "cut-silence (ends after 1.0 s of the 2.0 s its header claims)", 22050 },
        // One second at 8 kHz claiming one and a half: less than the blocks a decoder is read in.
        { "claims-1.5s.flac", [] (const juce::File& f) { writeFlacClaiming (f, constant (8000), 8000.0, 12000); }, 8000,
          "claims-1.5s (ends after 1.0 s of the 1.5 s its header claims)" },
    };
}

// Files of one format written one after another into one file, as `cat` joins them; each part
// in a layout and depth of its own.
struct JoinedPart
{
    juce::AudioBuffer<float> audio;
    double sampleRate;
    int bitsPerSample = 16;
};

template <typename Format>
void writeJoined (const juce::File& file, const std::vector<JoinedPart>& parts)
{
    juce::MemoryBlock joined;
    for (const auto& part : parts)
    {
        const auto partFile = file.getSiblingFile (file.getFileName() + ".part" + file.getFileExtension());
        writeAudio (Format(), partFile, part.audio, part.sampleRate, part.bitsPerSample);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (partFile.loadFileAsData (bytes));
        joined.append (bytes.getData(), bytes.getSize());
        partFile.deleteFile();
    }
    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (joined.getData(), joined.getSize()));
}

// Ogg Vorbis streams written one after another into one file, as concatenated recordings
// and stream captures are: a chained file.
inline void writeChainedOgg (const juce::File& file, const std::vector<std::pair<juce::AudioBuffer<float>, double>>& streams)
{
    std::vector<JoinedPart> parts;
    for (const auto& [audio, sampleRate] : streams)
        parts.push_back ({ audio, sampleRate });
    writeJoined<juce::OggVorbisAudioFormat> (file, parts);
}

inline void writeJoinedFlac (const juce::File& file, const std::vector<JoinedPart>& parts)
{
    writeJoined<juce::FlacAudioFormat> (file, parts);
}

// Sets the granule position (the frames it ends at) of an Ogg file's last page, with the
// page's checksum made anew: an Ogg file whose end claims more audio than it holds.
inline void setLastOggGranule (const juce::File& file, juce::int64 granule)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    size_t page = data.getSize();
    for (size_t i = 0; i + 27 <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, "OggS", 4) == 0)
            page = i;
    ASSERT_LT (page, data.getSize());

    for (int i = 0; i < 8; ++i)
        bytes[page + 6 + (size_t) i] = (juce::uint8) (granule >> (8 * i));

    // Ogg's CRC-32: polynomial 0x04c11db7, unreflected, over the page with its checksum zeroed.
    std::memset (bytes + page + 22, 0, 4);
    juce::uint32 crc = 0;
    for (size_t i = page; i < data.getSize(); ++i)
    {
        crc ^= (juce::uint32) bytes[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + (size_t) i] = (juce::uint8) (crc >> (8 * i));
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

// The pages of an Ogg file's bytes, walked one after another: where each ends, and its
// granule position (0 on the pages of a stream's headers).
struct OggPage
{
    size_t end = 0;
    juce::int64 granule = 0;
};

inline std::vector<OggPage> oggPages (const juce::MemoryBlock& data)
{
    std::vector<OggPage> pages;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    for (size_t page = 0; page + 27 <= data.getSize() && std::memcmp (bytes + page, "OggS", 4) == 0; page = pages.back().end)
    {
        const int segments = bytes[page + 26];
        size_t end = page + 27 + (size_t) segments;
        for (int i = 0; i < segments && page + 27 + (size_t) i < data.getSize(); ++i)
            end += bytes[page + 27 + (size_t) i];
        pages.push_back ({ end, (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + page + 6) });
    }
    return pages;
}

// Cuts an Ogg file after the last page of headers it holds: of a chain, what a copy cut short
// leaves once the last stream's headers are written and none of its audio.
inline void cutOggAfterLastHeaders (const juce::File& file)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    size_t end = 0;
    for (const auto& page : oggPages (data))
        if (page.granule == 0)
            end = page.end;
    ASSERT_GT (end, 0u);
    ASSERT_TRUE (file.replaceWithData (data.getData(), end));
}

// A WAV file whose audio is the given Ogg Vorbis file: format tag 0x6750 (Ogg Vorbis,
// mode 2) over the Ogg file's bytes.
inline void wrapOggInWav (const juce::File& oggFile, const juce::File& file, int channels, int sampleRate)
{
    juce::MemoryBlock ogg;
    ASSERT_TRUE (oggFile.loadFileAsData (ogg));
    const auto paddedBytes = (int) ogg.getSize() + (int) (ogg.getSize() & 1);

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (4 + 24 + 8 + paddedBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) 0x6750);
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (16000); // bytes per second, a nominal figure
    out.writeShort (1);   // block align
    out.writeShort (0);   // bits per sample
    out.write ("data", 4);
    out.writeInt ((int) ogg.getSize());
    out << ogg;
    if ((ogg.getSize() & 1) != 0)
        out.writeByte (0);

    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

// The audio in the format, followed by one more chunk that claims `claimedBytes` and holds
// `body`, its container's size grown by the claim: metadata after the audio that a copy cut
// short, or that was doctored.
inline void writeWithTrailingChunk (juce::AudioFormat&& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                                    double sampleRate, const char* id, juce::uint32 claimedBytes,
                                    std::initializer_list<juce::uint8> body)
{
    writeAudio (std::move (format), file, audio, sampleRate);

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const bool bigEndian = data.toString().startsWith ("FORM");
    const auto containerBytes = (juce::uint32) juce::jmin<juce::uint64> (data.getSize() + claimedBytes, 0xffffffffu);
    {
        juce::MemoryOutputStream out (data, true);
        out.write (id, 4);
        bigEndian ? out.writeIntBigEndian ((int) claimedBytes) : out.writeInt ((int) claimedBytes);
        for (auto byte : body)
            out.writeByte ((char) byte);
    }
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    // The container's size, after its name.
    const auto b = [containerBytes] (int shift) { return (juce::uint8) (containerBytes >> shift); };
    if (bigEndian)
        patchFile (file, "FORM", 4, { b (24), b (16), b (8), b (0) });
    else
        patchFile (file, "RIFF", 4, { b (0), b (8), b (16), b (24) });
}

// Files whose audio is intact but whose metadata chunks JUCE's readers would trust: each holds
// the given second of audio in 16 bits, and a few bytes more.
struct DoctoredFile
{
    const char* name;
    std::function<void (const juce::File&, const juce::AudioBuffer<float>&, double)> write;
};

inline std::vector<DoctoredFile> filesWithDoctoredChunks()
{
    return {
        // A cue-labelled recording cut off in a copy: the list of labels claims 4096 bytes and
        // ends after its type.
        { "cut-labels.wav", [] (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate)
          { writeWithTrailingChunk (juce::WavAudioFormat(), f, audio, rate, "LIST", 4096, { 'a', 'd', 't', 'l' }); } },
        // Cue points: 64 MiB and 2^31 - 1 of them claimed, four bytes held.
        { "cue-points.wav", [] (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate)
          { writeWithTrailingChunk (juce::WavAudioFormat(), f, audio, rate, "cue ", 64u << 20, { 0xff, 0xff, 0xff, 0x7f }); } },
        // An instrument chunk claiming 2 GiB.
        { "instrument.aiff", [] (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate)
          { writeWithTrailingChunk (juce::AiffAudioFormat(), f, audio, rate, "INST", 0x7fffffff, { 60, 0, 0, 127, 0, 127 }); } },
    };
}

// Ends the test program, naming what hung, when a step outlasts a limit far beyond what it
// needs: a hang then fails the test instead of keeping it from ever ending.
class HangGuard
{
public:
    HangGuard (juce::String whatRuns, int limitSeconds)
        : what (std::move (whatRuns)),
          watcher ([this, limitSeconds]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, std::chrono::seconds (limitSeconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "Hung for %d s: %s\n", limitSeconds, what.toRawUTF8());
                  std::abort();
              }
          })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        watcher.join();
    }

private:
    juce::String what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (HangGuard)
};

// A FIFO in the file system (named pipe): opening it to read waits for a writer.
inline void makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
}

// Opens a FIFO for writing whenever someone waits to read it, and closes it at once: code
// that should never have opened it then reads an empty file instead of waiting forever.
class FifoUnblocker : private juce::Thread
{
public:
    explicit FifoUnblocker (const juce::File& fifo) : juce::Thread ("FIFO unblocker"), path (fifo.getFullPathName())
    {
        startThread();
    }

    ~FifoUnblocker() override { stopThread (2000); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            // Succeeds only while a reader has the FIFO open.
            const int descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (descriptor >= 0)
                ::close (descriptor);
            wait (5);
        }
    }

    juce::String path;
};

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
