#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace audiofile
{
// Parts of a stream, one after another, as one stream: bytes of its own ahead of them (a
// header), then runs of the source's bytes. Readers are given files with what they must not
// read left out.
class JoinedStream final : public juce::InputStream
{
public:
    struct Run
    {
        juce::int64 start = 0, length = 0; // in the source
    };

    JoinedStream (juce::MemoryBlock head, std::shared_ptr<const std::vector<Run>> runs,
                  std::unique_ptr<juce::InputStream> source);

    juce::int64 getTotalLength() override { return totalLength; }
    juce::int64 getPosition() override { return position; }
    bool isExhausted() override { return position >= totalLength; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destination, int maxBytes) override;

private:
    juce::MemoryBlock head;
    std::shared_ptr<const std::vector<Run>> runs;
    std::unique_ptr<juce::InputStream> source;
    juce::int64 totalLength = 0, position = 0;
};

// Decodes FLAC and Ogg Vorbis streams through libFLAC and libvorbisfile themselves, for the
// audio tabs. JUCE's readers fill with silence whatever their decoder did not give (a frame
// lost, a stream that ends early, a header that claims more), and its Ogg reader takes every
// stream of a chained file for one of the first stream's layout. What a decoder here gives
// is only audio that the library decoded, in the layout of the stream's header.
class AudioDecoder
{
public:
    enum class Codec
    {
        flac,
        vorbis
    };

    // Opens the bytes a decoder reads, afresh for each decoder.
    using ByteSource = std::function<std::unique_ptr<juce::InputStream>()>;

    // The bytes that decoders of this codec are to read of the given ones, found in one pass
    // over them: of Ogg, its pages without long runs of other bytes; of FLAC, what lies before
    // a metadata block that runs past the end and before zeros at the end that no frame holds,
    // without padding blocks ahead of other blocks.
    static ByteSource decodableBytes (Codec codec, ByteSource bytes);

    // Reads the stream's header; null when the bytes hold no such stream.
    static std::unique_ptr<AudioDecoder> open (Codec codec, std::unique_ptr<juce::InputStream> bytes);

    virtual ~AudioDecoder() = default;

    int getNumChannels() const { return numChannels; }
    double getSampleRate() const { return sampleRate; }

    // The frames the header says the stream holds, which may be untrue; -1 when it does not say.
    juce::int64 getClaimedFrames() const { return claimedFrames; }

    // What the user should know of a part of the stream that is not decoded: from the header,
    // or once decoding has reached that part.
    const juce::String& getNote() const { return note; }

    // Decodes the next frames, at most maxFrames of them, into the destination from destStart
    // on, or only counts them when the destination is null. Returns how many; 0 once the
    // stream has no more that decode in its header's layout.
    virtual int decode (juce::AudioBuffer<float>* destination, int destStart, int maxFrames) = 0;

    // Whether the frame at this position decodes. It seeks there: decode with another decoder.
    virtual bool decodesFrameAt (juce::int64 frame) = 0;

protected:
    AudioDecoder() = default;

    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 claimedFrames = -1;
    juce::String note;

    JUCE_DECLARE_NON_COPYABLE (AudioDecoder)
};
} // namespace audiofile
