#include "editor/panels/AudioFileDecoding.h"

#include <FLAC/stream_decoder.h>

// Leaves out the header's static stdio callbacks, which this file does not use.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace audiofile
{
namespace
{
// Reads at most maxBytes of the stream, in the int-sized pieces that juce::InputStream takes.
size_t readAtMost (juce::InputStream& in, void* destination, size_t maxBytes)
{
    const auto got = in.read (destination, (int) std::min<size_t> (maxBytes, INT_MAX));
    return got > 0 ? (size_t) got : 0;
}

//==============================================================================
// The position of the last byte from `start` on that is not zero, or start - 1 when all are,
// read back from the end.
juce::int64 lastNonZeroByte (juce::InputStream& in, juce::int64 start, juce::int64 end)
{
    // A megabyte is read at a time and looked through eight bytes at a time: there may be a
    // gigabyte of zeros.
    constexpr int chunkBytes = 1 << 20;
    std::vector<juce::uint64> chunk (chunkBytes / sizeof (juce::uint64));
    const auto* bytesRead = reinterpret_cast<const juce::uint8*> (chunk.data());

    while (end > start)
    {
        const auto from = std::max (start, end - chunkBytes);
        const auto bytes = (int) (end - from);
        if (! in.setPosition (from) || in.read (chunk.data(), bytes) != bytes)
            return end - 1; // unreadable: taken to matter

        int i = bytes;
        while (i % 8 != 0 && bytesRead[i - 1] == 0)
            --i;
        if (i % 8 == 0)
            while (i > 0 && chunk[(size_t) (i / 8 - 1)] == 0)
                i -= 8;
        while (i > 0 && bytesRead[i - 1] == 0)
            --i;

        if (i > 0)
            return from + i - 1;
        end = from;
    }
    return start - 1;
}

//==============================================================================
// The bytes libFLAC is to read, as runs of the file's: up to the start of the first metadata
// block that does not fit in the file (libFLAC reads a seek table whole, at the size its block
// claims, before the end of the file can show that the claim is false) or that cannot be what
// its type says, otherwise to the file's end, less zeros at the end that no frame can hold;
// without padding blocks ahead of other blocks. None when the file does not start as a FLAC
// stream.
std::vector<JoinedStream::Run> readableFlacRuns (juce::InputStream& stream, juce::int64 fileBytes)
{
    // A file may hold millions of headers of a few bytes: they are read through a buffer.
    juce::BufferedInputStream in (&stream, 1 << 16, false);
    juce::uint8 head[10];
    juce::int64 position = 0;

    std::vector<JoinedStream::Run> runs;
    juce::int64 runStart = 0;
    const auto endRunAt = [&] (juce::int64 end)
    {
        if (end > runStart)
            runs.push_back ({ runStart, end - runStart });
    };

    // An ID3v2 tag ahead of the stream, skipped as libFLAC skips it: ten bytes and the size
    // that their last four give, seven bits each. libFLAC skips one; what follows it is the
    // stream or nothing it reads.
    for (int tags = 0;; ++tags)
    {
        if (! in.setPosition (position) || in.read (head, 4) != 4)
            return {};
        if (std::memcmp (head, "fLaC", 4) == 0)
            break;
        if (tags > 0 || std::memcmp (head, "ID3", 3) != 0 || in.read (head + 4, 6) != 6)
            return {};
        position += 10 + ((head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f));
    }

    position += 4;
    bool hasStreamInfo = false, lastRead = false;
    while (! lastRead)
    {
        if (position + 4 > fileBytes || ! in.setPosition (position) || in.read (head, 4) != 4)
            break;

        const auto type = head[0] & 0x7f;
        const auto length = (juce::int64) (head[1] << 16 | head[2] << 8 | head[3]);
        if (position + 4 + length > fileBytes)
            break;

        // Blocks that libFLAC fails on, a stream info shorter than its fields or an application
        // block shorter than its ID, and a second stream info, which no stream has (libFLAC
        // would take its layout for the first's): zeros after a block read as stream infos.
        if ((type == FLAC__METADATA_TYPE_STREAMINFO && (hasStreamInfo || length < FLAC__STREAM_METADATA_STREAMINFO_LENGTH))
            || (type == FLAC__METADATA_TYPE_APPLICATION && length < FLAC__STREAM_METADATA_APPLICATION_ID_LEN / 8))
            break;

        // libFLAC walks a block in tens of nanoseconds, once for each decoder opened: millions
        // of empty padding blocks would take it a third of a second each time. Padding that is
        // not the last block is left out, in a few stretches at most.
        constexpr size_t mostRuns = 16;
        lastRead = (head[0] & 0x80) != 0;
        if (type == FLAC__METADATA_TYPE_PADDING && ! lastRead && runs.size() < mostRuns)
        {
            endRunAt (position);
            runStart = position + 4 + length;
        }

        hasStreamInfo = hasStreamInfo || type == FLAC__METADATA_TYPE_STREAMINFO;
        position += 4 + length;
    }

    if (! lastRead)
    {
        endRunAt (position);
        return runs;
    }

    // libFLAC looks for a frame through every byte after the last one, some 3 s a gigabyte:
    // zeros a recording left at the end are cut down to more than could still end a frame
    // (whose sync code is not zero, and which holds at most 2 MiB: 65535 samples of 8
    // channels of 32 bits).
    constexpr juce::int64 moreThanAFrame = 4 << 20;
    endRunAt (std::min (fileBytes, lastNonZeroByte (stream, position, fileBytes) + 1 + moreThanAFrame));
    return runs;
}

class FlacDecoder final : public AudioDecoder
{
public:
    explicit FlacDecoder (std::unique_ptr<juce::InputStream> bytes) : input (std::move (bytes)) {}

    ~FlacDecoder() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool open()
    {
        readableBytes = input->getTotalLength();
        if (readableBytes <= 0 || ! input->setPosition (0))
            return false;

        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback,
                                                 writeCallback, metadataCallback, errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        FLAC__stream_decoder_process_until_end_of_metadata (decoder);
        return hasStreamInfo;
    }

    int decode (juce::AudioBuffer<float>* destination, int destStart, int maxFrames) override
    {
        while (stagedRead == stagedFrames)
        {
            if (finished)
                return 0;

            // One call decodes one frame.
            stagedFrames = stagedRead = writesThisCall = 0;
            layoutChanged = damageThisCall = false;
            const bool decoded = FLAC__stream_decoder_process_single (decoder);
            const auto state = FLAC__stream_decoder_get_state (decoder);

            // A frame of another channel count, sample rate or depth (files joined end to end)
            // ends what plays as one stream.
            finished = ! decoded || layoutChanged || state == FLAC__STREAM_DECODER_END_OF_STREAM
                    || state == FLAC__STREAM_DECODER_ABORTED;
            if (layoutChanged)
                note = "ends at a frame of another channel count, sample rate or depth";

            // Around damage libFLAC writes silence of its own: for a frame that fails its
            // checksum (before 1.4), or for lost frames ahead of the next whole one, whose
            // samples that filling overwrites (1.4.2). A call that wrote such is no audio.
            if (! decoded || layoutChanged || writesThisCall > 1 || damageThisCall)
                stagedFrames = 0;
        }

        const int frames = std::min (maxFrames, stagedFrames - stagedRead);
        if (destination != nullptr)
            for (int c = 0; c < numChannels; ++c)
                destination->copyFrom (c, destStart, staging, c, stagedRead, frames);

        stagedRead += frames;
        return frames;
    }

    bool decodesFrameAt (juce::int64 frame) override
    {
        // libFLAC writes, while it seeks, only the frame that holds the target.
        seekLanded = false;
        return FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) frame) && seekLanded;
    }

private:
    void stageFrame (const FLAC__Frame& frame, const FLAC__int32* const samples[])
    {
        seekLanded = true;
        ++writesThisCall;
        if ((int) frame.header.channels != numChannels || (double) frame.header.sample_rate != sampleRate
            || (int) frame.header.bits_per_sample != bitsPerSample)
        {
            layoutChanged = true;
            return;
        }

        // As JUCE's FLAC reader scales samples: to 32 bits, then to floats, so that a file
        // plays as it did.
        const int frames = (int) frame.header.blocksize;
        const int shift = 32 - (int) frame.header.bits_per_sample;
        constexpr float scale = 1.0f / (float) 0x7fffffff;
        staging.setSize (numChannels, frames, false, false, true);
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = staging.getWritePointer (c);
            const auto* in = samples[c];
            for (int i = 0; i < frames; ++i)
                out[i] = (float) (juce::int32) ((juce::uint32) in[i] << shift) * scale;
        }
        stagedFrames = frames;
    }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
    {
        auto& d = *static_cast<FlacDecoder*> (self);
        const auto left = d.readableBytes - d.input->getPosition();
        *bytes = left > 0 ? readAtMost (*d.input, buffer, std::min (*bytes, (size_t) left)) : 0;
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
    {
        auto& d = *static_cast<FlacDecoder*> (self);
        return offset <= (FLAC__uint64) d.readableBytes && d.input->setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
    {
        *offset = (FLAC__uint64) static_cast<FlacDecoder*> (self)->input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* self)
    {
        *length = (FLAC__uint64) static_cast<FlacDecoder*> (self)->readableBytes;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* self)
    {
        auto& d = *static_cast<FlacDecoder*> (self);
        return d.input->getPosition() >= d.readableBytes;
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const samples[], void* self)
    {
        static_cast<FlacDecoder*> (self)->stageFrame (*frame, samples);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
    {
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& d = *static_cast<FlacDecoder*> (self);
        const auto& info = metadata->data.stream_info;
        d.hasStreamInfo = true;
        d.numChannels = (int) info.channels;
        d.sampleRate = (double) info.sample_rate;
        d.bitsPerSample = (int) info.bits_per_sample;
        d.claimedFrames = info.total_samples > 0 ? (juce::int64) info.total_samples : -1;
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
    {
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            static_cast<FlacDecoder*> (self)->damageThisCall = true;
    }

    std::unique_ptr<juce::InputStream> input;
    juce::int64 readableBytes = 0;
    FLAC__StreamDecoder* decoder = nullptr;
    bool hasStreamInfo = false;
    int bitsPerSample = 0;

    juce::AudioBuffer<float> staging;
    int stagedFrames = 0, stagedRead = 0, writesThisCall = 0;
    bool finished = false, layoutChanged = false, damageThisCall = false, seekLanded = false;
};

//==============================================================================
// libvorbisfile finds the last page before a point by scanning back from it, each step 64 kB
// further back and each scanning all the way to the point again: bytes that are no Ogg page
// ahead of such a point (zeros a recording left at the end, damage between chained streams)
// cost time in the square of their length, minutes for a few hundred megabytes. So it reads
// a file's pages alone, without runs of other bytes longer than that step.
constexpr juce::int64 longestRunKeptBetweenPages = 1 << 16;

// One pass over the bytes, with libogg finding the pages (their checksums checked).
std::vector<JoinedStream::Run> findOggPages (juce::InputStream& in)
{
    std::vector<JoinedStream::Run> runs;
    ogg_sync_state sync;
    ogg_sync_init (&sync);

    juce::int64 position = 0; // of the next byte that libogg has not looked at
    for (bool more = true; more;)
    {
        constexpr int chunkBytes = 1 << 16;
        auto* buffer = ogg_sync_buffer (&sync, chunkBytes);
        const auto got = buffer != nullptr ? in.read (buffer, chunkBytes) : 0;
        more = got > 0;
        if (more)
            ogg_sync_wrote (&sync, got);

        ogg_page page;
        for (long bytes; (bytes = ogg_sync_pageseek (&sync, &page)) != 0; position += std::abs (bytes))
        {
            if (bytes < 0)
                continue; // not a page

            if (runs.empty() || position - (runs.back().start + runs.back().length) > longestRunKeptBetweenPages)
                runs.push_back ({ position, 0 });
            runs.back().length = position + bytes - runs.back().start;
        }
    }

    ogg_sync_clear (&sync);
    return runs;
}

//==============================================================================
class VorbisDecoder final : public AudioDecoder
{
public:
    explicit VorbisDecoder (std::unique_ptr<juce::InputStream> bytes) : input (std::move (bytes)) {}

    ~VorbisDecoder() override
    {
        if (opened)
            ov_clear (&file);
    }

    bool open()
    {
        const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };
        opened = ov_open_callbacks (this, &file, nullptr, 0, callbacks) == 0;
        const auto* first = opened ? ov_info (&file, 0) : nullptr;
        if (first == nullptr)
            return false;

        numChannels = first->channels;
        sampleRate = (double) first->rate;

        // A chained file: its streams play one after another while they share the first
        // one's layout.
        const auto streams = (int) ov_streams (&file);
        claimedFrames = 0;
        for (matchingStreams = 0; matchingStreams < streams && hasFirstLayout (matchingStreams); ++matchingStreams)
        {
            // A total past what can be counted is no claim.
            const auto frames = ov_pcm_total (&file, matchingStreams);
            claimedFrames = frames >= 0 && claimedFrames >= 0 && frames <= std::numeric_limits<juce::int64>::max() - claimedFrames
                              ? claimedFrames + frames
                              : -1;
        }

        // Opening a chain, libvorbisfile reads every stream's headers and is left set up as if
        // decoding were under way, so the seek to the first stream's audio that ends the
        // opening takes the page there for one that follows others: when that page also ends
        // the stream, its packets are dropped, and a first stream that fits in one page is
        // lost. From the file's start it reads that page as the stream's first.
        if (streams > 1 && ov_raw_seek (&file, 0) != 0)
            return false;

        if (matchingStreams < streams)
            note = (matchingStreams == 1 ? juce::String ("only its first stream plays")
                                         : "only its first " + juce::String (matchingStreams) + " streams play")
                 + ": the next has another channel count or sample rate";
        return true;
    }

    int decode (juce::AudioBuffer<float>* destination, int destStart, int maxFrames) override
    {
        while (! finished)
        {
            float** samples = nullptr;
            int stream = 0;
            const auto frames = ov_read_float (&file, &samples, maxFrames, &stream);

            // A hole in the data: what follows it decodes.
            if (frames == OV_HOLE)
                continue;

            if (frames <= 0 || stream >= matchingStreams || ! hasFirstLayout (stream))
            {
                finished = true;
                break;
            }

            if (destination != nullptr)
                for (int c = 0; c < numChannels; ++c)
                    destination->copyFrom (c, destStart, samples[c], (int) frames);
            return (int) frames;
        }
        return 0;
    }

    bool decodesFrameAt (juce::int64 frame) override
    {
        if (ov_pcm_seek (&file, frame) != 0)
            return false;

        float** samples = nullptr;
        int stream = 0;
        auto frames = ov_read_float (&file, &samples, 1, &stream);
        while (frames == OV_HOLE)
            frames = ov_read_float (&file, &samples, 1, &stream);
        return frames > 0 && stream < matchingStreams;
    }

private:
    bool hasFirstLayout (int stream)
    {
        const auto* info = ov_info (&file, stream);
        return info != nullptr && info->channels == numChannels && (double) info->rate == sampleRate;
    }

    static size_t readCallback (void* destination, size_t size, size_t count, void* self)
    {
        if (size == 0)
            return 0;
        return readAtMost (*static_cast<VorbisDecoder*> (self)->input, destination, std::min<size_t> (count, INT_MAX / size) * size) / size;
    }

    static int seekCallback (void* self, ogg_int64_t offset, int whence)
    {
        auto& in = *static_cast<VorbisDecoder*> (self)->input;
        const auto base = whence == SEEK_CUR ? in.getPosition() : whence == SEEK_END ? in.getTotalLength() : 0;
        const auto position = base + (juce::int64) offset;
        return position >= 0 && position <= in.getTotalLength() && in.setPosition (position) ? 0 : -1;
    }

    static long tellCallback (void* self)
    {
        return (long) static_cast<VorbisDecoder*> (self)->input->getPosition();
    }

    std::unique_ptr<juce::InputStream> input;
    OggVorbis_File file {};
    bool opened = false, finished = false;
    int matchingStreams = 0;
};

template <typename Decoder>
std::unique_ptr<AudioDecoder> openAs (std::unique_ptr<juce::InputStream> bytes)
{
    auto decoder = std::make_unique<Decoder> (std::move (bytes));
    if (! decoder->open())
        return {};
    return decoder;
}
} // namespace

//==============================================================================
JoinedStream::JoinedStream (juce::MemoryBlock headBytes, std::shared_ptr<const std::vector<Run>> sourceRuns,
                            std::unique_ptr<juce::InputStream> sourceStream)
    : head (std::move (headBytes)), runs (std::move (sourceRuns)), source (std::move (sourceStream)),
      totalLength ((juce::int64) head.getSize())
{
    for (const auto& run : *runs)
        totalLength += run.length;
}

bool JoinedStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, totalLength, newPosition);
    return true;
}

int JoinedStream::read (void* destination, int maxBytes)
{
    auto* out = static_cast<char*> (destination);
    int done = 0;

    const auto headBytes = (juce::int64) head.getSize();
    if (position < headBytes && maxBytes > 0)
    {
        done = (int) std::min<juce::int64> (maxBytes, headBytes - position);
        std::memcpy (out, head.begin() + position, (size_t) done);
        position += done;
    }

    juce::int64 runStart = headBytes;
    for (const auto& run : *runs)
    {
        const auto offset = position - runStart;
        runStart += run.length;
        if (offset >= run.length)
            continue;
        if (done >= maxBytes)
            break;

        const auto wanted = (int) std::min<juce::int64> (maxBytes - done, run.length - offset);
        if (! source->setPosition (run.start + offset))
            break;
        const auto got = source->read (out + done, wanted);
        if (got <= 0)
            break;
        done += got;
        position += got;
        if (got < wanted)
            break;
    }
    return done;
}

//==============================================================================
AudioDecoder::ByteSource AudioDecoder::decodableBytes (Codec codec, ByteSource bytes)
{
    const auto stream = bytes();
    if (stream == nullptr)
        return bytes;

    std::vector<JoinedStream::Run> readable;
    if (codec == Codec::vorbis)
        readable = findOggPages (*stream);
    else
        readable = readableFlacRuns (*stream, stream->getTotalLength());

    const auto runs = std::make_shared<const std::vector<JoinedStream::Run>> (std::move (readable));
    return [runs, bytes]() -> std::unique_ptr<juce::InputStream>
    {
        auto stream = bytes();
        if (stream == nullptr)
            return {};
        return std::make_unique<JoinedStream> (juce::MemoryBlock(), runs, std::move (stream));
    };
}

std::unique_ptr<AudioDecoder> AudioDecoder::open (Codec codec, std::unique_ptr<juce::InputStream> bytes)
{
    if (bytes == nullptr)
        return {};
    return codec == Codec::flac ? openAs<FlacDecoder> (std::move (bytes)) : openAs<VorbisDecoder> (std::move (bytes));
}
} // namespace audiofile
