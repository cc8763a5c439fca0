#include "editor/panels/AudioFileReading.h"

#include "editor/panels/AudioFileDecoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
    // A WAV file may hold an Ogg Vorbis stream as its audio, which is decoded.
    bool oggVorbis = false;
    juce::String refusal;
};

StoredLayout refusedLayout (const juce::String& reason)
{
    StoredLayout layout;
    layout.refusal = reason;
    return layout;
}

juce::String whyTooManyChannels (juce::int64 channels)
{
    if (channels > maxChannels)
        return "has " + juce::String (channels) + " channels; at most " + juce::String (maxChannels) + " can be played";
    return {};
}

// Why a file of this many channels and this sample rate cannot be played, or an empty text.
juce::String whyUnplayableLayout (juce::int64 channels, double sampleRate)
{
    if (channels <= 0)
        return "holds no audio";
    if (channels > maxChannels)
        return whyTooManyChannels (channels);
    if (! std::isfinite (sampleRate) || sampleRate < minSampleRate || sampleRate > maxSampleRate)
        return "has an unsupported sample rate (8 to 384 kHz can be played)";
    return {};
}

// Why JUCE's WAV and AIFF readers cannot read samples so described (they decode these
// depths and leave the buffer as it was for any other), or an empty text when they can.
// The channel count is held to the limit here, before a reader sees it.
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

    return channels == 0 ? "holds no audio" : whyTooManyChannels (channels);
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

// Reads the chunk header at the position; false where the chunks end. Writers name chunks in
// printable ASCII, so anything else is past them: zeros a recording left, or damage.
bool readChunkHeader (juce::InputStream& in, juce::int64 position, juce::int64 fileBytes, bool bigEndian, Chunk& chunk)
{
    if (position + 8 > fileBytes || ! in.setPosition (position) || in.read (chunk.id, 4) != 4
        || ! std::all_of (chunk.id, chunk.id + 4, [] (char c) { return c >= 0x20 && c <= 0x7e; }))
        return false;

    chunk.size = (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
    chunk.body = position + 8;
    return true;
}

juce::MemoryBlock bytesAt (juce::InputStream& in, juce::int64 position, juce::int64 count)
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

    for (juce::int64 position = 12;
         (format.isEmpty() || claimedAudioBytes < 0) && readChunkHeader (in, position, fileBytes, false, chunk);)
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
            format = bytesAt (in, chunk.body, std::min<juce::int64> (chunk.size, 40));
        }
        else if (chunk.is ("data"))
        {
            // RF64 keeps the size in its ds64 chunk, whatever the chunk's own field says. A
            // size past the file's end (all ones is what a writer leaves that could not go back
            // to fill it in, a recording to a pipe) is held to the file when the audio is placed.
            if (rf64AudioBytes >= 0)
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

    // The WAVE_FORMAT_OGG_VORBIS tags (three modes, each with a "plus" form): the audio is an
    // Ogg Vorbis stream, which is decoded as such.
    static constexpr juce::uint16 oggVorbisTags[] { 0x674f, 0x6750, 0x6751, 0x676f, 0x6770, 0x6771 };
    if (std::find (std::begin (oggVorbisTags), std::end (oggVorbisTags), tag) != std::end (oggVorbisTags))
    {
        StoredLayout layout;
        layout.oggVorbis = true;
        layout.audioStart = audioStart;
        layout.audioBytes = std::max<juce::int64> (0, std::min (claimedAudioBytes, fileBytes - audioStart));
        return layout;
    }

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

    for (juce::int64 position = 12;
         (common.isEmpty() || claimedAudioBytes < 0) && readChunkHeader (in, position, fileBytes, true, chunk);)
    {
        if (chunk.is ("COMM"))
        {
            // 18 bytes, and in an AIFC file the compression type after them (and its name).
            if (chunk.size < 18 || (chunk.size > 18 && chunk.size < 22) || chunk.body + chunk.size > fileBytes)
                return refusedLayout (notAnAudioFile);
            common = bytesAt (in, chunk.body, std::min<juce::int64> (chunk.size, 22));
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
    // A signed field in AIFF, as JUCE's reader reads it.
    const auto channels = (juce::int16) juce::ByteOrder::bigEndianShort (bytes);
    if (channels < 0)
        return refusedLayout (notAnAudioFile);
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
std::unique_ptr<juce::InputStream> headerThenAudio (StoredLayout layout, std::unique_ptr<juce::InputStream> file)
{
    auto audio = std::make_shared<const std::vector<JoinedStream::Run>> (1, JoinedStream::Run { layout.audioStart, layout.audioBytes });
    return std::make_unique<JoinedStream> (std::move (layout.header), std::move (audio), std::move (file));
}

//==============================================================================
// The limits hold for the frames a file holds, whatever its header claims.
juce::int64 framesAllowed (juce::int64 channels, double sampleRate)
{
    return std::min ((juce::int64) (maxSeconds * sampleRate), maxSamples / channels);
}

juce::String whyTooMuch (juce::int64 frames, juce::int64 channels, double sampleRate, const PlayabilityCheck& whyUnplayable)
{
    if ((double) frames > maxSeconds * sampleRate)
        return "is longer than 10 minutes";
    if (frames * channels > maxSamples)
        return "is too large (at most " + juce::String (maxSamples) + " samples over all channels)";
    return whyUnplayable ? whyUnplayable ((int) channels, frames, sampleRate) : juce::String();
}

juce::String endsEarly (juce::int64 framesHeld, juce::int64 claimedFrames, double sampleRate)
{
    return "ends after " + seconds (framesHeld, sampleRate) + " of the " + seconds (claimedFrames, sampleRate)
         + " its header claims";
}

WholeFile refused (const juce::String& reason)
{
    WholeFile result;
    result.refusal = reason;
    return result;
}

// Stored samples: the frames the chunk walk found, every one of them the file's audio,
// read into one buffer of that size.
WholeFile readStored (juce::AudioFormatReader& reader, juce::int64 claimedFrames, const PlayabilityCheck& whyUnplayable)
{
    const auto channels = (juce::int64) reader.numChannels;
    const auto rate = reader.sampleRate;
    const auto frames = reader.lengthInSamples;

    if (const auto reason = whyUnplayableLayout (channels, rate); reason.isNotEmpty())
        return refused (reason);
    if (frames <= 0)
        return refused ("holds no audio");
    if (const auto reason = whyTooMuch (frames, channels, rate, whyUnplayable); reason.isNotEmpty())
        return refused (reason);

    WholeFile result;
    // Cleared, so that nothing but what the reader decodes can ever be played.
    result.buffer.setSize ((int) channels, (int) frames, false, true);
    constexpr juce::int64 blockFrames = 1 << 16;
    for (juce::int64 start = 0; start < frames; start += blockFrames)
        if (! reader.read (&result.buffer, (int) start, (int) std::min (blockFrames, frames - start), start, true, true))
            return refused ("could not be read");

    if (frames < claimedFrames)
        result.notes.add (endsEarly (frames, claimedFrames, rate));
    result.sampleRate = rate;
    return result;
}

// Decodes up to maxFrames frames into the buffer from its start, or counts them when there
// is none; returns how many decoded.
juce::int64 decodeUpTo (AudioDecoder& decoder, juce::AudioBuffer<float>* buffer, juce::int64 maxFrames)
{
    juce::int64 frames = 0;
    while (frames < maxFrames)
    {
        const auto wanted = (int) std::min<juce::int64> (maxFrames - frames, 1 << 16);
        const auto decoded = decoder.decode (buffer, (int) frames, wanted);
        if (decoded <= 0)
            break;
        frames += decoded;
    }
    return frames;
}

using ByteSource = AudioDecoder::ByteSource;

ByteSource partOfFile (const juce::File& file, juce::int64 start, juce::int64 bytes)
{
    return [file, start, bytes]() -> std::unique_ptr<juce::InputStream>
    {
        auto stream = file.createInputStream();
        if (stream == nullptr || (start == 0 && bytes >= stream->getTotalLength()))
            return stream;
        return std::make_unique<juce::SubregionStream> (stream.release(), start, bytes, true);
    };
}

// Decoded audio: only what the decoder decoded. Its length is known only once decoded, so
// a header's claim is first checked against the stream: a file that holds more than the
// limits is refused without decoding up to them, and a claim that the stream bears out
// sizes the buffer at once; otherwise a first pass counts the frames that decode.
WholeFile readDecoded (AudioDecoder::Codec codec, const ByteSource& fileBytes, const PlayabilityCheck& whyUnplayable)
{
    const auto openBytes = AudioDecoder::decodableBytes (codec, fileBytes);
    auto decoder = AudioDecoder::open (codec, openBytes());
    if (decoder == nullptr)
        return refused (notAnAudioFile);

    const auto channels = (juce::int64) decoder->getNumChannels();
    const auto rate = decoder->getSampleRate();
    const auto claimedFrames = decoder->getClaimedFrames();
    if (const auto reason = whyUnplayableLayout (channels, rate); reason.isNotEmpty())
        return refused (reason);

    const auto allowed = framesAllowed (channels, rate);
    const auto decodesFrameAt = [&] (juce::int64 frame)
    {
        const auto probe = AudioDecoder::open (codec, openBytes());
        return probe != nullptr && probe->decodesFrameAt (frame);
    };

    if ((claimedFrames < 0 || claimedFrames > allowed) && decodesFrameAt (allowed))
        return refused (whyTooMuch (allowed + 1, channels, rate, whyUnplayable));

    WholeFile result;
    juce::int64 frames = -1;
    juce::String note;
    if (claimedFrames > 0 && claimedFrames <= allowed && decodesFrameAt (claimedFrames - 1))
    {
        if (const auto reason = whyTooMuch (claimedFrames, channels, rate, whyUnplayable); reason.isNotEmpty())
            return refused (reason);

        result.buffer.setSize ((int) channels, (int) claimedFrames, false, true);
        frames = decodeUpTo (*decoder, &result.buffer, claimedFrames);

        // More than the header claims: counted and decoded again below.
        if (frames == claimedFrames && decoder->decode (nullptr, 0, 1) > 0)
        {
            frames = -1;
            result.buffer.setSize (0, 0);
            decoder = AudioDecoder::open (codec, openBytes());
        }
    }

    if (frames < 0 && decoder != nullptr)
    {
        const auto counted = decodeUpTo (*decoder, nullptr, allowed + 1);
        if (counted == 0)
            return refused ("holds no audio that can be decoded");
        if (const auto reason = whyTooMuch (counted, channels, rate, whyUnplayable); reason.isNotEmpty())
            return refused (reason);

        // The count went as far as what ends the audio; the decoder that fills the buffer stops
        // short of it.
        note = decoder->getNote();
        decoder = AudioDecoder::open (codec, openBytes());
        if (decoder != nullptr)
        {
            result.buffer.setSize ((int) channels, (int) counted, false, true);
            frames = decodeUpTo (*decoder, &result.buffer, counted);
        }
    }

    if (frames <= 0)
        return refused ("holds no audio that can be decoded");

    // Fewer than the buffer was made for, when frames of the stream were lost.
    if (frames < result.buffer.getNumSamples())
    {
        juce::AudioBuffer<float> decoded ((int) channels, (int) frames);
        for (int c = 0; c < (int) channels; ++c)
            decoded.copyFrom (c, 0, result.buffer, c, 0, (int) frames);
        result.buffer = std::move (decoded);
    }

    if (frames < claimedFrames)
        result.notes.add (endsEarly (frames, claimedFrames, rate));
    if (note.isEmpty())
        note = decoder->getNote();
    if (note.isNotEmpty())
        result.notes.add (note);
    result.sampleRate = rate;
    return result;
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
    // A file listed a while ago may have gone since.
    if (! file.exists())
        return refused ("is no longer there");
    if (! isRegularFile (file))
        return refused ("is not a regular file");

    const auto wholeFile = partOfFile (file, 0, std::numeric_limits<juce::int64>::max());

    // As juce::AudioFormatManager::createReaderFor: the first format that takes the file's
    // extension and reads it.
    WholeFile result = refused (notAnAudioFile);
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
            result = readDecoded (AudioDecoder::Codec::flac, wholeFile, whyUnplayable);
        else if (dynamic_cast<juce::OggVorbisAudioFormat*> (format) != nullptr)
            result = readDecoded (AudioDecoder::Codec::vorbis, wholeFile, whyUnplayable);
        else
        {
            const bool wav = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
            if (! wav && dynamic_cast<juce::AiffAudioFormat*> (format) == nullptr)
                continue;

            auto fileStream = file.createInputStream();
            if (fileStream == nullptr)
                continue;

            StoredLayout layout;
            {
                // Buffered, so that a list of many small chunks costs few reads.
                juce::BufferedInputStream walked (fileStream.get(), 1 << 14, false);
                layout = wav ? walkWav (walked) : walkAiff (walked);
            }

            if (layout.refusal.isNotEmpty())
                result = refused (layout.refusal);
            else if (layout.oggVorbis)
                result = readDecoded (AudioDecoder::Codec::vorbis, partOfFile (file, layout.audioStart, layout.audioBytes),
                                      whyUnplayable);
            else if (std::unique_ptr<juce::AudioFormatReader> reader {
                         format->createReaderFor (headerThenAudio (std::move (layout), std::move (fileStream)).release(), true) })
                result = readStored (*reader, layout.claimedFrames, whyUnplayable);
            else
                result = refused (notAnAudioFile);
        }

        if (result.refusal.isEmpty())
            break;
    }

    if (result.refusal.isNotEmpty())
    {
        result.buffer.setSize (0, 0);
        return result;
    }

    const auto damaged = silenceDamagedSamples (result.buffer);
    juce::StringArray damage;
    if (damaged.notNumbers > 0)
        damage.add (countedSamples (damaged.notNumbers, "not a number", "not numbers"));
    if (damaged.beyondFullScale > 0)
        damage.add (countedSamples (damaged.beyondFullScale, "far beyond full scale", "far beyond full scale"));
    if (! damage.isEmpty())
        result.notes.add (damage.joinIntoString (" and ") + "; played as silence");

    return result;
}
} // namespace audiofile
