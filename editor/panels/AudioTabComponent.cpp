#include "editor/panels/AudioTabComponent.h"

#include "editor/DefaultSamples.h"

#include <algorithm>
#include <cmath>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
const juce::String liveInputText ("Live input from host track");

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

juce::String seconds (juce::int64 frames, double sampleRate)
{
    return juce::String ((double) frames / sampleRate, 1) + " s";
}

// Only regular files are opened: opening a FIFO blocks until someone writes to it, and a
// device may never end. A symbolic link counts as what it points to.
bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

// Hands a file's bytes to a reader and notes whether the reader has asked for more at the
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

struct WatchedReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    const EndWatchingStream* stream = nullptr; // owned by the reader
};

// Like juce::AudioFormatManager::createReaderFor, with the file's stream watched.
WatchedReader createWatchedReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    WatchedReader result;
    for (int i = 0; i < formats.getNumKnownFormats() && result.reader == nullptr; ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto fileStream = file.createInputStream();
        if (fileStream == nullptr)
            continue;

        // The format deletes the stream when it cannot read it.
        auto* stream = new EndWatchingStream (std::move (fileStream));
        result.reader.reset (format->createReaderFor (stream, true));
        if (result.reader != nullptr)
            result.stream = stream;
    }
    return result;
}

// WAV and AIFF hold their frames as they are: no more of them than the file has room for.
// Zero for decoded formats, where a small file may hold a long sound.
juce::int64 bytesPerStoredFrame (const juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    if (format != juce::WavAudioFormat().getFormatName() && format != juce::AiffAudioFormat().getFormatName())
        return 0;

    return std::max<juce::int64> (1, (juce::int64) reader.numChannels * reader.bitsPerSample / 8);
}

// Reads up to maxFrames frames a chunk at a time into a buffer that grows as the audio
// arrives. With a decoder's stream given, it stops where the decoder finds the end of the
// file: memory follows what the file holds, not what its header claims. endedEarly: in, the
// file is known to hold less than its header claims; out, also when the decoder found the
// end first (within the last chunk that cannot be told from the end of the file itself).
// Past the real end the readers fill in silence, which is not the file's: it is dropped.
// Returns false when the reader fails.
bool readUpTo (juce::AudioFormatReader& reader, const EndWatchingStream* decoderStream, juce::int64 maxFrames,
               juce::int64 initialCapacity, bool& endedEarly, juce::AudioBuffer<float>& buffer)
{
    constexpr juce::int64 chunkFrames = 1 << 15;
    const auto decoderAtEnd = [decoderStream] { return decoderStream != nullptr && decoderStream->askedAtEnd; };
    const int channels = (int) reader.numChannels;
    juce::int64 capacity = std::min (maxFrames, initialCapacity);
    juce::int64 framesRead = 0;

    buffer.setSize (channels, (int) capacity);

    while (framesRead < maxFrames && ! decoderAtEnd())
    {
        const auto chunk = std::min (chunkFrames, maxFrames - framesRead);
        if (framesRead + chunk > capacity)
        {
            capacity = std::min (maxFrames, std::max (framesRead + chunk, 2 * capacity));
            buffer.setSize (channels, (int) capacity, true);
        }

        if (! reader.read (&buffer, (int) framesRead, (int) chunk, framesRead, true, true))
            return false;

        framesRead += chunk;
    }

    endedEarly = endedEarly || (decoderAtEnd() && framesRead < maxFrames);

    if (endedEarly)
        while (framesRead > 0 && buffer.getMagnitude ((int) framesRead - 1, 1) == 0.0f)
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

AudioTabComponent::AudioTabComponent (juce::AudioFormatManager& manager)
    : formatManager (manager),
      waveform (manager),
      sampleBaseFolder (defaultSampleBaseFolder())
{
    fileNameLabel.setJustificationType (juce::Justification::centredLeft);

    playButton.onClick = [this] { togglePlayback(); };
    loadButton.onClick = [this] { openFileChooser(); };
    prevButton.onClick = [this] { selectPreviousSample(); };
    nextButton.onClick = [this] { selectNextSample(); };

    for (auto* child : std::initializer_list<juce::Component*> { &playButton, &loadButton, &prevButton, &nextButton,
                                                                 &fileNameLabel, &waveform })
        addAndMakeVisible (child);
}

AudioTabComponent::~AudioTabComponent() = default;

//==============================================================================
void AudioTabComponent::setFileControlsVisible (bool visible)
{
    for (auto* button : { &playButton, &loadButton, &prevButton, &nextButton })
        button->setVisible (visible);

    fileNameLabel.setText (visible ? juce::String() : liveInputText, juce::dontSendNotification);
}

void AudioTabComponent::setPlayheadPosition (double position)
{
    waveform.setPlayheadPosition (position);
}

void AudioTabComponent::setPlayingState (bool playing)
{
    isPlaying = playing;

    const juce::String text (playing ? "Stop" : "Play");
    if (playButton.getButtonText() != text)
        playButton.setButtonText (text);
}

void AudioTabComponent::setSampleBaseFolder (const juce::File& folder)
{
    sampleBaseFolder = folder;
    sampleFiles.clear();
    currentFileIndex = -1;
    stepFromIndex = -1;
}

//==============================================================================
void AudioTabComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void AudioTabComponent::resized()
{
    auto area = getLocalBounds().reduced (16);

    auto row = area.removeFromTop (36);
    playButton.setBounds (row.removeFromLeft (80));
    row.removeFromLeft (8);
    loadButton.setBounds (row.removeFromLeft (80));
    row.removeFromLeft (8);
    prevButton.setBounds (row.removeFromLeft (30));
    row.removeFromLeft (4);
    nextButton.setBounds (row.removeFromLeft (30));
    row.removeFromLeft (8);
    fileNameLabel.setBounds (row);

    area.removeFromTop (10);
    waveform.setBounds (area);
}

//==============================================================================
void AudioTabComponent::togglePlayback()
{
    if (isPlaying)
    {
        setPlayingState (false);
        if (onStop)
            onStop();
        return;
    }

    if (loadedBuffer.getNumSamples() < 1)
        return;

    setPlayingState (true);
    if (onPlay)
        onPlay();
}

void AudioTabComponent::selectSampleByName (const juce::String& name)
{
    if (sampleFiles.isEmpty())
        scanSampleFolder();

    // Exact, case-sensitive names: on Linux "full_drums_120.wav" is another file.
    for (int i = 0; i < sampleFiles.size(); ++i)
    {
        if (sampleFiles.getReference (i).getFileNameWithoutExtension() == name)
        {
            loadSampleAt (i);
            return;
        }
    }
}

void AudioTabComponent::selectPreviousSample()
{
    if (sampleFiles.isEmpty())
        scanSampleFolder();

    const int n = sampleFiles.size();
    if (n > 0)
        loadSampleAt ((stepFromIndex > 0 ? stepFromIndex : n) - 1);
}

void AudioTabComponent::selectNextSample()
{
    if (sampleFiles.isEmpty())
        scanSampleFolder();

    const int n = sampleFiles.size();
    if (n > 0)
        loadSampleAt ((stepFromIndex + 1) % n);
}

void AudioTabComponent::scanSampleFolder()
{
    const auto folder = getSampleFolder();

    sampleFiles.clear();
    currentFileIndex = -1;
    stepFromIndex = -1;

    if (! folder.isDirectory())
    {
        showMessage ("Sample folder not found: " + folder.getFullPathName());
        return;
    }

    // Extensions in any letter case: JUCE's wildcards follow the file system's case rules,
    // and a folder from another system may hold "LOOP.WAV".
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr && isRegularFile (file))
            sampleFiles.add (file);

    // juce::File orders by full path, case-sensitively on Linux.
    sampleFiles.sort();

    if (sampleFiles.isEmpty())
        showMessage ("No audio files in " + folder.getFullPathName());
}

void AudioTabComponent::loadSampleAt (int index)
{
    if (! juce::isPositiveAndBelow (index, sampleFiles.size()))
        return;

    stepFromIndex = index;
    auto result = readWholeFile (sampleFiles.getReference (index));
    if (result.error.isNotEmpty())
    {
        showMessage (result.error);
        return;
    }

    currentFileIndex = index;
    takeLoadedFile (result, sampleFiles.getReference (index).getFileNameWithoutExtension());
}

//==============================================================================
void AudioTabComponent::openFileChooser()
{
    // Without zenity or kdialog on the desktop, JUCE shows its own dialog instead.
    fileChooser = std::make_unique<juce::FileChooser> ("Select an audio file...", sampleBaseFolder,
                                                      formatManager.getWildcardForAllFormats(), true, false, nullptr);

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    fileChooser->launchAsync (flags, [safeThis = juce::Component::SafePointer<AudioTabComponent> (this)] (const juce::FileChooser& chooser)
    {
        if (safeThis != nullptr)
            safeThis->fileChosen (chooser);
    });
}

void AudioTabComponent::fileChosen (const juce::FileChooser& chooser)
{
    loadFile (chooser.getResult());
}

void AudioTabComponent::loadFile (const juce::File& file)
{
    // A cancelled dialog gives no file.
    if (file == juce::File())
        return;

    auto result = readWholeFile (file);
    if (result.error.isNotEmpty())
    {
        showMessage (result.error);
        return;
    }

    // The list is not read again here; a file outside it leaves the tab on no list entry.
    currentFileIndex = sampleFiles.indexOf (file);
    stepFromIndex = currentFileIndex;
    // The name as the list holds it, which may differ in letter case on Windows.
    takeLoadedFile (result, (currentFileIndex >= 0 ? sampleFiles.getReference (currentFileIndex) : file)
                                .getFileNameWithoutExtension());
}

//==============================================================================
AudioTabComponent::ReadResult AudioTabComponent::readWholeFile (const juce::File& file) const
{
    ReadResult result;
    const auto refuse = [&] (const juce::String& reason)
    {
        result.buffer.setSize (0, 0);
        result.error = "Not loaded: " + quoted (file) + " " + reason;
        return std::move (result);
    };

    if (! isRegularFile (file))
        return refuse ("is not a regular file");

    const auto opened = createWatchedReader (formatManager, file);
    if (opened.reader == nullptr)
        return refuse ("is not an audio file that can be read");

    auto& reader = *opened.reader;

    // Every figure below comes from the file's header, which may claim anything.
    const juce::int64 frames = reader.lengthInSamples;
    const juce::int64 channels = (juce::int64) reader.numChannels;
    const double rate = reader.sampleRate;

    if (frames <= 0 || channels <= 0)
        return refuse ("holds no audio");
    if (channels > maxFileChannels)
        return refuse ("has " + juce::String (channels) + " channels; at most " + juce::String (maxFileChannels)
                       + " can be played");
    if (! std::isfinite (rate) || rate < minFileSampleRate || rate > maxFileSampleRate)
        return refuse ("has an unsupported sample rate (8 to 384 kHz can be played)");
    if ((double) frames > maxFileSeconds * rate)
        return refuse ("is longer than 10 minutes");
    if (frames * channels > maxFileSamples)
        return refuse ("is too large (at most " + juce::String (maxFileSamples) + " samples over all channels)");

    // Held against the file's size where the format allows: a header may claim more than is there.
    const auto frameBytes = bytesPerStoredFrame (reader);
    const auto framesThere = frameBytes > 0 ? std::min (frames, file.getSize() / frameBytes) : frames;

    if (whyUnplayable)
        if (const auto reason = whyUnplayable ((int) channels, framesThere, rate); reason.isNotEmpty())
            return refuse (reason);

    // A stored format is read into one buffer of the size found; a decoded one stops where
    // its decoder finds the end, in a buffer that grows with what is decoded.
    const bool stored = frameBytes > 0;
    constexpr juce::int64 firstDecodedFrames = 1 << 16;
    bool endedEarly = framesThere < frames;
    if (! readUpTo (reader, stored ? nullptr : opened.stream, framesThere, stored ? framesThere : firstDecodedFrames,
                    endedEarly, result.buffer))
        return refuse ("could not be read");

    const juce::int64 framesRead = result.buffer.getNumSamples();
    if (framesRead == 0)
        return refuse ("holds no audio");

    if (endedEarly)
        result.notes.add ("ends after " + seconds (framesRead, rate) + " of the " + seconds (frames, rate)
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

void AudioTabComponent::takeLoadedFile (ReadResult& result, const juce::String& name)
{
    loadedBuffer = std::move (result.buffer);
    loadedSampleRate = result.sampleRate;
    loadedName = name;
    loadNotes = result.notes;

    waveform.setBuffer (loadedBuffer, loadedSampleRate);
    stopTimer();
    updateFileLabel();

    if (onFileLoaded)
        onFileLoaded (loadedBuffer, loadedSampleRate);
}

void AudioTabComponent::setPlayerNote (const juce::String& note)
{
    if (note == playerNote)
        return;

    playerNote = note;
    if (! isTimerRunning())
        updateFileLabel();
}

void AudioTabComponent::updateFileLabel()
{
    auto notes = loadNotes;
    notes.add (playerNote);
    notes.removeEmptyStrings();

    const auto text = loadedName.isEmpty() || notes.isEmpty() ? loadedName
                                                              : loadedName + " (" + notes.joinIntoString ("; ") + ")";
    fileNameLabel.setText (text, juce::dontSendNotification);
}

void AudioTabComponent::showMessage (const juce::String& message)
{
    fileNameLabel.setText (message, juce::dontSendNotification);

    // The loaded file plays on: name it again once the message has been seen.
    if (loadedName.isNotEmpty())
        startTimer (messageMilliseconds);
}

void AudioTabComponent::timerCallback()
{
    stopTimer();
    updateFileLabel();
}
