#include "editor/panels/AudioFileReading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace audiofile
{
namespace
{
const juce::String notAnAudioFile ("is not an audio file that can be read");

juce::String seconds (juce::int64 frames, double sampleRate)
{
    return juce::String ((double) frames / sampleRate, 1) + " s";
}

//==============================================================================
// JUCE's WAV and AIFF readers walk every chunk of a file and trust the sizes and counts of
// metadata chunks the app never uses: a chunk list cut short can keep them looping for ever,
// and a cue or instrument chunk can make them allocate whatever it claims. So the app walks
// the chunk list itself, every size held against the file's, and gives the reader a header
// of its own that describes the format and the audio alone, followed by the audio.
struct StoredLayout
{
    juce::MemoryBlock header;
    juce::int64 audioStart = 0;
    juce::int64 audioBytes = 0;    // whole frames, no more than the file holds
    juce::int64 claimedFrames = 0; // as the file's header says
    juce::String refusal;
};

StoredLayout refusedLayout (const juce::String& reason)
{
    StoredLayout layout;
    layout.refusal = reason;
    return layout;
}

// Why JUCE's WAV and AIFF readers cannot read samples so described (they decode these
// depths and leave the buffer as it was for any other), or an empty text when they can.
juce::String whyUnreadable (bool integer, bool floatingPoint, int bitsPerSample, int channels)
{
    const juce::String whatCanBeRead ("(8, 16, 24 and 32-bit integer and 32-bit float samples can)");

    if (! integer && ! floatingPoint)
        return "holds audio in an encoding that cannot be read " + whatCanBeRead;

    const bool decodable = floatingPoint ? bitsPerSample == 32
                                         : (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
    if (! decodable)
        return "holds " + juce::String (bitsPerSample) + "-bit " + (floatingPoint ? "float " : "")
             + "samples, which cannot be read " + whatCanBeRead;

    return channels == 0 ? "holds no audio" : "";
}

// The sizes a header of ours declares are 32-bit; any file that needs more is refused for its
// length anyway.
constexpr juce::int64 largestDeclarableAudio = 0x7fff0000;

struct Chunk
{
    char id[4] {};
    juce::uint32 size = 0;
    juce::int64 body = 0;

    bool is (const char* name) const { return std::memcmp (id, name, 4) == 0; }
    // Where the next chunk starts (sizes are padded to even), past the file's end when this
    // one claims more than the file holds.
    juce::int64 next (juce::int64 length, juce::int64 fileBytes) const
    {
        return body + std::min (length, fileBytes) + (length & 1);
    }
};

bool readChunkHeader (juce::InputStream& in, juce::int64 position, bool bigEndian, Chunk& chunk)
{
    if (position + 8 > in.getTotalLength() || ! in.setPosition (position) || in.read (chunk.id, 4) != 4)
        return false;

    chunk.size = (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
    chunk.body = position + 8;
    return true;
}

juce::MemoryBlock readBytes (juce::InputStream& in, juce::int64 position, juce::int64 count)
{
    juce::MemoryBlock bytes ((size_t) count);
    if (! in.setPosition (position) || in.read (bytes.getData(), (int) count) != (int) count)
        return {};
    return bytes;
}

bool startsWith (juce::InputStream& in, const char* first, const char* second)
{
    char id[12] {};
    return in.setPosition (0) && in.read (id, 12) == 12 && std::memcmp (id, first, 4) == 0
        && std::memcmp (id + 8, second, 4) == 0;
}

// Fills in where the audio lies and what it claims, once its frame size is known.
void placeAudio (StoredLayout& layout, juce::int64 start, juce::int64 claimedBytes, juce::int64 fileBytes,
                 int bytesPerFrame)
{
    const auto held = std::max<juce::int64> (0, std::min ({ claimedBytes, fileBytes - start, largestDeclarableAudio }));
    layout.audioStart = start;
    layout.audioBytes = held - held % bytesPerFrame;
    layout.claimedFrames = claimedBytes / bytesPerFrame;
}

StoredLayout walkWav (juce::InputStream& in)
{
    const auto fileBytes = in.getTotalLength();
    const bool rf64 = startsWith (in, "RF64", "WAVE");
    if (! rf64 && ! startsWith (in, "RIFF", "WAVE"))
        return refusedLayout (notAnAudioFile);

    juce::MemoryBlock format;
    juce::int64 rf64AudioBytes = -1;
    Chunk chunk;
    juce::int64 audioStart = 0, claimedAudioBytes = -1;

    for (juce::int64 position = 12; (format.isEmpty() || claimedAudioBytes < 0) && readChunkHeader (in, position, false, chunk);)
    {
        juce::int64 length = chunk.size;

        if (chunk.is ("ds64") && rf64 && chunk.size >= 28 && chunk.body + 28 <= fileBytes)
        {
            in.skipNextBytes (8); // the RIFF size
            rf64AudioBytes = in.readInt64();
        }
        else if (chunk.is ("fmt "))
        {
            if (chunk.size < 16 || chunk.body + chunk.size > fileBytes)
                return refusedLayout (notAnAudioFile);

            // All that JUCE's reader reads of it.
            format = readBytes (in, chunk.body, std::min<juce::int64> (chunk.size, 40));
        }
        else if (chunk.is ("data"))
        {
            // RF64 keeps the size in its ds64 chunk. All ones is also what a writer leaves that
            // could not go back to fill the size in (a recording to a pipe): the rest of the file.
            if (rf64 && chunk.size == 0xffffffff && rf64AudioBytes >= 0)
                length = rf64AudioBytes;
            audioStart = chunk.body;
            claimedAudioBytes = length;
        }

        position = chunk.next (length, fileBytes);
    }

    if (format.isEmpty() || claimedAudioBytes < 0)
        return refusedLayout (notAnAudioFile);

    juce::MemoryInputStream formatIn (format, false);
    const auto tag = (juce::uint16) formatIn.readShort();
    const auto channels = (juce::uint16) formatIn.readShort();
    formatIn.skipNextBytes (10); // rate, bytes per second, block size
    const auto bitsPerSample = (juce::uint16) formatIn.readShort();

    // WAVE_FORMAT_EXTENSIBLE names its samples by a GUID: integer (plain or ambisonic) or float.
    static constexpr juce::uint8 integerGuid[16] { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    static constexpr juce::uint8 floatGuid[16] { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    static constexpr juce::uint8 ambisonicGuid[16] { 1, 0, 0, 0, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0, 0, 0 };
    const auto guidIs = [&format] (const juce::uint8* guid)
    { return format.getSize() >= 40 && std::memcmp (format.begin() + 24, guid, 16) == 0; };

    const bool extensible = tag == 0xfffe;
    const bool integer = tag == 1 || (extensible && (guidIs (integerGuid) || guidIs (ambisonicGuid)));
    const bool floatingPoint = tag == 3 || (extensible && guidIs (floatGuid));

    if (const auto reason = whyUnreadable (integer, floatingPoint, bitsPerSample, channels); reason.isNotEmpty())
        return refusedLayout (reason);

    StoredLayout layout;
    placeAudio (layout, audioStart, claimedAudioBytes, fileBytes, channels * bitsPerSample / 8);

    const auto formatBytes = (int) format.getSize();
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt ((int) (20 + formatBytes + (formatBytes & 1) + layout.audioBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (formatBytes);
    header << format;
    if ((formatBytes & 1) != 0)
        header.writeByte (0);
    header.write ("data", 4);
    header.writeInt ((int) layout.audioBytes);
    layout.header = header.getMemoryBlock();
    return layout;
}

StoredLayout walkAiff (juce::InputStream& in)
{
    const auto fileBytes = in.getTotalLength();
    const bool compressible = startsWith (in, "FORM", "AIFC");
    if (! compressible && ! startsWith (in, "FORM", "AIFF"))
        return refusedLayout (notAnAudioFile);

    juce::MemoryBlock common;
    Chunk chunk;
    juce::int64 audioStart = 0, claimedAudioBytes = -1;

    for (juce::int64 position = 12; (common.isEmpty() || claimedAudioBytes < 0) && readChunkHeader (in, position, true, chunk);)
    {
        if (chunk.is ("COMM"))
        {
            // 18 bytes, and in an AIFC file the compression type after them (and its name).
            if (chunk.size < 18 || (chunk.size > 18 && chunk.size < 22) || chunk.body + chunk.size > fileBytes)
                return refusedLayout (notAnAudioFile);
            common = readBytes (in, chunk.body, std::min<juce::int64> (chunk.size, 22));
        }
        else if (chunk.is ("SSND"))
        {
            // An offset and a block size ahead of the audio.
            if (chunk.size < 8 || chunk.body + 8 > fileBytes)
                return refusedLayout (notAnAudioFile);
            in.setPosition (chunk.body);
            const auto offset = (juce::uint32) in.readIntBigEndian();
            if (offset > chunk.size - 8)
                return refusedLayout (notAnAudioFile);
            audioStart = chunk.body + 8 + offset;
            claimedAudioBytes = chunk.size - 8 - offset;
        }

        position = chunk.next (chunk.size, fileBytes);
    }

    if (common.isEmpty() || claimedAudioBytes < 0)
        return refusedLayout (notAnAudioFile);

    const auto* bytes = static_cast<const juce::uint8*> (common.getData());
    const auto channels = juce::ByteOrder::bigEndianShort (bytes);
    const auto claimedFrames = juce::ByteOrder::bigEndianInt (bytes + 2);
    const auto bitsPerSample = juce::ByteOrder::bigEndianShort (bytes + 6);
    const auto compressionIs = [&common] (const char* type)
    { return common.getSize() >= 22 && std::memcmp (common.begin() + 18, type, 4) == 0; };

    const bool integer = common.getSize() == 18 || compressionIs ("NONE") || compressionIs ("twos") || compressionIs ("sowt");
    const bool floatingPoint = compressionIs ("fl32") || compressionIs ("FL32");
    if (const auto reason = whyUnreadable (integer, floatingPoint, bitsPerSample, channels); reason.isNotEmpty())
        return refusedLayout (reason);

    // The frame count claims the length, the sound chunk's size what it holds as well.
    const int bytesPerFrame = channels * bitsPerSample / 8;
    StoredLayout layout;
    placeAudio (layout, audioStart, std::min (claimedAudioBytes, (juce::int64) claimedFrames * bytesPerFrame), fileBytes,
                bytesPerFrame);
    layout.claimedFrames = claimedFrames;

    // JUCE's reader takes the frame count from here: the frames held.
    const auto heldFrames = (juce::uint32) (layout.audioBytes / bytesPerFrame);
    juce::MemoryBlock commonHeld (common);
    const juce::uint8 frameBytes[] { (juce::uint8) (heldFrames >> 24), (juce::uint8) (heldFrames >> 16),
                                     (juce::uint8) (heldFrames >> 8), (juce::uint8) heldFrames };
    commonHeld.copyFrom (frameBytes, 2, 4);

    const auto commonBytes = (int) commonHeld.getSize();
    juce::MemoryOutputStream header;
    header.write ("FORM", 4);
    header.writeIntBigEndian ((int) (28 + commonBytes + layout.audioBytes));
    header.write (compressible ? "AIFC" : "AIFF", 4);
    header.write ("COMM", 4);
    header.writeIntBigEndian (commonBytes);
    header << commonHeld;
    header.write ("SSND", 4);
    header.writeIntBigEndian ((int) (8 + layout.audioBytes));
    header.writeIntBigEndian (0); // offset
    header.writeIntBigEndian (0); // block size
    layout.header = header.getMemoryBlock();
    return layout;
}

// The header of ours followed by the file's audio: what the reader is given in place of the file.
class SplicedStream final : public juce::InputStream
{
public:
    SplicedStream (juce::MemoryBlock headerBytes, std::unique_ptr<juce::InputStream> fileStream, juce::int64 audioStart,
                   juce::int64 audioBytes)
        : header (std::move (headerBytes)), file (std::move (fileStream)), start (audioStart),
          totalLength ((juce::int64) header.getSize() + audioBytes)
    {
    }

    juce::int64 getTotalLength() override { return totalLength; }
    juce::int64 getPosition() override { return position; }
    bool isExhausted() override { return position >= totalLength; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, totalLength, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        auto* out = static_cast<char*> (destination);
        const auto headerBytes = (juce::int64) header.getSize();
        const auto wanted = (int) std::min<juce::int64> (std::max (maxBytes, 0), totalLength - position);
        int done = 0;

        if (position < headerBytes)
        {
            done = (int) std::min<juce::int64> (wanted, headerBytes - position);
            std::memcpy (out, header.begin() + position, (size_t) done);
            position += done;
        }

        if (done < wanted && file->setPosition (start + position - headerBytes))
        {
            const auto got = file->read (out + done, wanted - done);
            if (got > 0)
            {
                done += got;
                position += got;
            }
        }

        return done;
    }

private:
    juce::MemoryBlock header;
    std::unique_ptr<juce::InputStream> file;
    juce::int64 start, totalLength, position = 0;
};

//==============================================================================
// Hands a file's bytes to a decoder and notes whether the decoder has asked for more at the
// end of the file since it last moved back into it. Decoders read ahead, so a short read
// proves nothing; a decoder that asks at the end has used up what the file holds.
class EndWatchingStream final : public juce::InputStream
{
public:
    explicit EndWatchingStream (std::unique_ptr<juce::InputStream> fileStream) : source (std::move (fileStream)) {}

    bool askedAtEnd = false;

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }

    bool setPosition (juce::int64 position) override
    {
        const bool moved = source->setPosition (position);
        askedAtEnd = askedAtEnd && ! (source->getPosition() < source->getTotalLength());
        return moved;
    }

    bool isExhausted() override
    {
        const bool exhausted = source->isExhausted();
        askedAtEnd = askedAtEnd || exhausted;
        return exhausted;
    }

    int read (void* destination, int maxBytes) override
    {
        const int bytesRead = source->read (destination, maxBytes);
        askedAtEnd = askedAtEnd || (maxBytes > 0 && bytesRead <= 0);
        return bytesRead;
    }

private:
    std::unique_ptr<juce::InputStream> source;
};

struct OpenedFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    // The decoder's stream, for formats whose audio is decoded (owned by the reader); none
    // for stored audio, whose frames are known before reading.
    const EndWatchingStream* decoderStream = nullptr;
    juce::int64 claimedFrames = 0;
    juce::String refusal;
};

// Like juce::AudioFormatManager::createReaderFor: the first format that takes the file's
// extension and reads it. A stored format's reader gets the audio found by walking the
// file's chunks; a decoder gets the file's stream, watched.
OpenedFile openFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    OpenedFile opened;
    for (int i = 0; i < formats.getNumKnownFormats() && opened.reader == nullptr; ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto fileStream = file.createInputStream();
        if (fileStream == nullptr)
            continue;

        const auto formatName = format->getFormatName();
        const bool wav = formatName == juce::WavAudioFormat().getFormatName();
        if (wav || formatName == juce::AiffAudioFormat().getFormatName())
        {
            StoredLayout layout;
            {
                // Buffered, so that a list of many small chunks costs few reads.
                juce::BufferedInputStream walked (fileStream.get(), 1 << 14, false);
                layout = wav ? walkWav (walked) : walkAiff (walked);
            }

            if (layout.refusal.isNotEmpty())
            {
                opened.refusal = layout.refusal;
                continue;
            }

            opened.claimedFrames = layout.claimedFrames;
            opened.reader.reset (format->createReaderFor (new SplicedStream (std::move (layout.header), std::move (fileStream),
                                                                             layout.audioStart, layout.audioBytes),
                                                          true));
            continue;
        }

        // The format deletes the stream when it cannot read it.
        auto* stream = new EndWatchingStream (std::move (fileStream));
        opened.reader.reset (format->createReaderFor (stream, true));
        if (opened.reader != nullptr)
        {
            opened.decoderStream = stream;
            opened.claimedFrames = opened.reader->lengthInSamples;
        }
    }

    if (opened.reader != nullptr)
        opened.refusal.clear();
    else if (opened.refusal.isEmpty())
        opened.refusal = notAnAudioFile;

    return opened;
}

// JUCE's Ogg Vorbis reader decodes 4096 frames ahead of what it is asked for, so its decoder
// reaches the end of a file while the last 4096 frames are read; the FLAC reader decodes only
// what it is asked for.
juce::int64 decoderReadAheadFrames (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == juce::OggVorbisAudioFormat().getFormatName() ? 4096 : 0;
}

// Reads up to maxFrames frames, a block at a time, into a buffer that grows as the audio
// arrives. With a decoder's stream given, it stops where the decoder finds the end of the
// file short of what the header claims: memory follows what the file holds. endedEarly: in,
// the file is known to hold less than its header claims; out, also when the decoder found
// the end first. Returns false when the reader fails.
bool readUpTo (juce::AudioFormatReader& reader, const EndWatchingStream* decoderStream, juce::int64 maxFrames,
               juce::int64 claimedFrames, juce::int64 initialCapacity, bool& endedEarly, juce::AudioBuffer<float>& buffer)
{
    constexpr juce::int64 blockFrames = 4096;
    const int channels = (int) reader.numChannels;
    const auto readAhead = decoderReadAheadFrames (reader);
    juce::int64 capacity = std::min (maxFrames, initialCapacity);
    juce::int64 framesRead = 0;
    // The block in whose reading the decoder found the end, when that proves the file short.
    juce::int64 endFoundFrom = -1;

    // Cleared, so that nothing but what the reader decodes can ever be played.
    buffer.setSize (channels, (int) capacity, false, true);

    while (framesRead < maxFrames && endFoundFrom < 0)
    {
        const auto block = std::min (blockFrames, maxFrames - framesRead);
        if (framesRead + block > capacity)
        {
            capacity = std::min (maxFrames, std::max (framesRead + block, 2 * capacity));
            buffer.setSize (channels, (int) capacity, true, true);
        }

        if (! reader.read (&buffer, (int) framesRead, (int) block, framesRead, true, true))
            return false;

        if (decoderStream != nullptr && decoderStream->askedAtEnd && framesRead + block + readAhead <= claimedFrames)
            endFoundFrom = framesRead;

        framesRead += block;
    }

    // Zeros at the end of a file cut short are space that was never written, and a decoder's
    // are the reader's filler from the block where it found the end on.
    endedEarly = endedEarly || endFoundFrom >= 0;
    if (endedEarly)
        while (framesRead > std::max<juce::int64> (endFoundFrom, 0) && buffer.getMagnitude ((int) framesRead - 1, 1) == 0.0f)
            --framesRead;

    buffer.setSize (channels, (int) framesRead, true, false, true);

    // Give back what was allocated for audio that never came.
    if (framesRead < capacity)
        buffer = juce::AudioBuffer<float> (buffer);

    return true;
}

// A float file may go beyond full scale, but never by 60 dB: a sample beyond this is damage,
// and resampling or blending it could overflow into values that are not numbers.
constexpr float largestPlausibleSample = 1000.0f;

struct DamagedSamples
{
    int notNumbers = 0;
    int beyondFullScale = 0;
};

// Silences every sample that is not a number or is implausibly large, and counts them.
DamagedSamples silenceDamagedSamples (juce::AudioBuffer<float>& buffer)
{
    DamagedSamples damaged;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
                ++damaged.notNumbers;
            else if (std::abs (samples[i]) > largestPlausibleSample)
                ++damaged.beyondFullScale;
            else
                continue;

            samples[i] = 0.0f;
        }
    }
    return damaged;
}

// "1 sample was not a number", "3 samples were not numbers".
juce::String countedSamples (int count, const char* one, const char* many)
{
    return count == 1 ? "1 sample was " + juce::String (one) : juce::String (count) + " samples were " + many;
}
} // namespace

bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

WholeFile readWholeFile (juce::AudioFormatManager& formats, const juce::File& file, const PlayabilityCheck& whyUnplayable)
{
    WholeFile result;
    const auto refuse = [&] (const juce::String& reason)
    {
        result.buffer.setSize (0, 0);
        result.refusal = reason;
        return std::move (result);
    };

    // A file listed a while ago may have gone since.
    if (! file.exists())
        return refuse ("is no longer there");
    if (! isRegularFile (file))
        return refuse ("is not a regular file");

    const auto opened = openFile (formats, file);
    if (opened.reader == nullptr)
        return refuse (opened.refusal);

    auto& reader = *opened.reader;

    // Every figure below comes from the file's header, which may claim anything.
    const juce::int64 claimedFrames = opened.claimedFrames;
    const juce::int64 channels = (juce::int64) reader.numChannels;
    const double rate = reader.sampleRate;

    if (claimedFrames <= 0 || channels <= 0)
        return refuse ("holds no audio");
    if (channels > maxChannels)
        return refuse ("has " + juce::String (channels) + " channels; at most " + juce::String (maxChannels)
                       + " can be played");
    if (! std::isfinite (rate) || rate < minSampleRate || rate > maxSampleRate)
        return refuse ("has an unsupported sample rate (8 to 384 kHz can be played)");

    // The limits hold for the frames the file holds: a stored format's are known now, a
    // decoded format is read up to one frame past them.
    const auto whyTooMuch = [&] (juce::int64 frames) -> juce::String
    {
        if ((double) frames > maxSeconds * rate)
            return "is longer than 10 minutes";
        if (frames * channels > maxSamples)
            return "is too large (at most " + juce::String (maxSamples) + " samples over all channels)";
        return whyUnplayable ? whyUnplayable ((int) channels, frames, rate) : juce::String();
    };

    const bool decoded = opened.decoderStream != nullptr;
    const auto framesAllowed = std::min ((juce::int64) (maxSeconds * rate), maxSamples / channels);
    const auto framesToRead = decoded ? std::min (claimedFrames, framesAllowed + 1) : reader.lengthInSamples;

    if (! decoded)
        if (const auto reason = whyTooMuch (framesToRead); reason.isNotEmpty())
            return refuse (reason);

    // Stored audio is read into one buffer of the size found; decoded audio stops where its
    // decoder finds the end, in a buffer that grows with what is decoded.
    constexpr juce::int64 firstDecodedFrames = 1 << 16;
    bool endedEarly = framesToRead < claimedFrames && ! decoded;
    if (! readUpTo (reader, opened.decoderStream, framesToRead, claimedFrames, decoded ? firstDecodedFrames : framesToRead,
                    endedEarly, result.buffer))
        return refuse ("could not be read");

    const juce::int64 framesRead = result.buffer.getNumSamples();
    if (framesRead == 0)
        return refuse ("holds no audio");

    if (decoded)
        if (const auto reason = whyTooMuch (framesRead); reason.isNotEmpty())
            return refuse (reason);

    if (endedEarly)
        result.notes.add ("ends after " + seconds (framesRead, rate) + " of the " + seconds (claimedFrames, rate)
                          + " its header claims");

    const auto damaged = silenceDamagedSamples (result.buffer);
    juce::StringArray damage;
    if (damaged.notNumbers > 0)
        damage.add (countedSamples (damaged.notNumbers, "not a number", "not numbers"));
    if (damaged.beyondFullScale > 0)
        damage.add (countedSamples (damaged.beyondFullScale, "far beyond full scale", "far beyond full scale"));
    if (! damage.isEmpty())
        result.notes.add (damage.joinIntoString (" and ") + "; played as silence");

    result.sampleRate = rate;
    return result;
}
} // namespace audiofile
