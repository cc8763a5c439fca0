#include "editor/panels/AudioTabComponent.h"

#include "editor/DefaultSamples.h"

#include <cmath>

namespace
{
const juce::String liveInputText ("Live input from host track");

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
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

    sampleFiles = folder.findChildFiles (juce::File::findFiles, false, formatManager.getWildcardForAllFormats());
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
    takeLoadedFile (result);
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
    takeLoadedFile (result);

    if (currentFileIndex < 0)
        fileNameLabel.setText (file.getFileNameWithoutExtension(), juce::dontSendNotification);
}

//==============================================================================
AudioTabComponent::ReadResult AudioTabComponent::readWholeFile (const juce::File& file) const
{
    ReadResult result;
    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
    {
        result.error = "Not loaded: " + quoted (file) + " is not an audio file that can be read";
        return result;
    }

    // Every figure below comes from the file's header, which may claim anything.
    const juce::int64 frames = reader->lengthInSamples;
    const juce::int64 channels = (juce::int64) reader->numChannels;
    const double rate = reader->sampleRate;

    if (frames <= 0 || channels <= 0)
        result.error = "Not loaded: " + quoted (file) + " holds no audio";
    else if (channels > maxFileChannels)
        result.error = "Not loaded: " + quoted (file) + " has " + juce::String (channels)
                     + " channels; at most " + juce::String (maxFileChannels) + " can be played";
    else if (! std::isfinite (rate) || rate < minFileSampleRate || rate > maxFileSampleRate)
        result.error = "Not loaded: " + quoted (file) + " has an unsupported sample rate (8 to 384 kHz can be played)";
    else if ((double) frames > maxFileSeconds * rate)
        result.error = "Not loaded: " + quoted (file) + " is longer than 10 minutes";
    else if (frames * channels > maxFileSamples)
        result.error = "Not loaded: " + quoted (file) + " is too large (at most "
                     + juce::String (maxFileSamples) + " samples over all channels)";

    if (result.error.isNotEmpty())
        return result;

    // Within the limits above the length fits an int.
    const int numSamples = (int) frames;
    result.buffer.setSize ((int) channels, numSamples);

    if (! reader->read (&result.buffer, 0, numSamples, 0, true, true))
    {
        result.buffer.setSize (0, 0);
        result.error = "Not loaded: " + quoted (file) + " could not be read";
        return result;
    }

    result.sampleRate = rate;
    return result;
}

void AudioTabComponent::takeLoadedFile (ReadResult& result)
{
    loadedBuffer = std::move (result.buffer);
    loadedSampleRate = result.sampleRate;

    waveform.setBuffer (loadedBuffer, loadedSampleRate);
    updateFileLabel();

    if (onFileLoaded)
        onFileLoaded (loadedBuffer, loadedSampleRate);
}

void AudioTabComponent::updateFileLabel()
{
    const auto name = juce::isPositiveAndBelow (currentFileIndex, sampleFiles.size())
                          ? sampleFiles.getReference (currentFileIndex).getFileNameWithoutExtension()
                          : juce::String();
    fileNameLabel.setText (name, juce::dontSendNotification);
}

void AudioTabComponent::showMessage (const juce::String& message)
{
    fileNameLabel.setText (message, juce::dontSendNotification);
}
