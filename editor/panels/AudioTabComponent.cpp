/*
 * Loads one audio file at a time into the tab, shows its waveform and name, and hands it on
 * through onFileLoaded. A file is reached in one of three ways: picked in an asynchronous chooser,
 * stepped to in a sorted list of the base folder's "samples" child, or looked up by name. The list
 * is read lazily on the first step or lookup, and setSampleBaseFolder drops it. Every read goes
 * through readWholeFile with whyUnplayable. A refusal goes to the label as a message, and while a
 * file is loaded a one-shot timer restores the name after messageMilliseconds. The play button
 * only asks for playback through onPlay and onStop; the editor reports the real state back through
 * setPlayingState.
 */
#include "editor/panels/AudioTabComponent.h"

#include "editor/DefaultSamples.h"

namespace
{
// Shown in place of a file name while the file controls are hidden.
const juce::String liveInputText ("Live input from host track");

// Only the file's name goes into a refusal, not its folder.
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

    // The buttons are members, so these lambdas cannot outlive the tab they capture.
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

    // Hiding the controls puts the live-input note in the label; showing them empties the label.
    fileNameLabel.setText (visible ? juce::String() : liveInputText, juce::dontSendNotification);
}

void AudioTabComponent::setPlayheadPosition (double position)
{
    waveform.setPlayheadPosition (position);
}

void AudioTabComponent::setPlayingState (bool playing)
{
    // togglePlayback decides from this value, not from the button text.
    isPlaying = playing;

    const juce::String text (playing ? "Stop" : "Play");
    // This is called on every editor tick, so the text is set only when it actually changes.
    if (playButton.getButtonText() != text)
        playButton.setButtonText (text);
}

void AudioTabComponent::setSampleBaseFolder (const juce::File& folder)
{
    sampleBaseFolder = folder;
    // Resetting both indices makes the next step start afresh: ">" loads entry 0 and "<" loads the
    // last entry.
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

    // An empty buffer means no file is loaded, so the button stays "Play" and onPlay is not
    // called.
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
        // If two files differ only by extension, the sorted list decides: "loop.aiff" is found
        // before "loop.wav".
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
    // With n = 5, a step from -1 loads entry 0 and a step from 4 wraps to 0.
    if (n > 0)
        loadSampleAt ((stepFromIndex + 1) % n);
}

void AudioTabComponent::scanSampleFolder()
{
    const auto folder = getSampleFolder();

    sampleFiles.clear();
    currentFileIndex = -1;
    stepFromIndex = -1;

    // The list is already empty here, so each later step or lookup scans again and shows this
    // message again.
    if (! folder.isDirectory())
    {
        showMessage ("Sample folder not found: " + folder.getFullPathName());
        return;
    }

    // Extensions in any letter case: JUCE's wildcards follow the file system's case rules,
    // and a folder from another system may hold "LOOP.WAV".
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr && audiofile::isRegularFile (file))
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

    // Set before the read, so a refused file still moves the stepping point past itself;
    // currentFileIndex changes only on success.
    stepFromIndex = index;
    auto result = readWholeFile (sampleFiles.getReference (index));
    if (result.refusal.isNotEmpty())
    {
        showMessage (result.refusal);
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
    // The chooser stays alive as a member while the dialog is open; SafePointer drops the result
    // if the tab is deleted first.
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
    if (result.refusal.isNotEmpty())
    {
        showMessage (result.refusal);
        return;
    }

    // The list is not read again here; a file outside it leaves the tab on no list entry.
    currentFileIndex = sampleFiles.indexOf (file);
    // A file outside the list gives -1 here, so ">" goes on to entry 0.
    stepFromIndex = currentFileIndex;
    // The name as the list holds it, which may differ in letter case on Windows.
    takeLoadedFile (result, (currentFileIndex >= 0 ? sampleFiles.getReference (currentFileIndex) : file)
                                .getFileNameWithoutExtension());
}

//==============================================================================
audiofile::WholeFile AudioTabComponent::readWholeFile (const juce::File& file) const
{
    // A refusal from the reader arrives without the file's name; this prefix completes it.
    auto result = audiofile::readWholeFile (formatManager, file, whyUnplayable);
    if (result.refusal.isNotEmpty())
        result.refusal = "Not loaded: " + quoted (file) + " " + result.refusal;
    return result;
}

void AudioTabComponent::takeLoadedFile (audiofile::WholeFile& result, const juce::String& name)
{
    // The result's buffer is moved out and left empty; the tab owns the only copy kept here.
    loadedBuffer = std::move (result.buffer);
    loadedSampleRate = result.sampleRate;
    loadedName = name;
    loadNotes = result.notes;

    waveform.setBuffer (loadedBuffer, loadedSampleRate);
    // Any message still on show is replaced by the new file's name at once.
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
    // While a message stands, the label is left alone; timerCallback shows the new note when the
    // message expires.
    if (! isTimerRunning())
        updateFileLabel();
}

void AudioTabComponent::updateFileLabel()
{
    auto notes = loadNotes;
    notes.add (playerNote);
    notes.removeEmptyStrings();

    // With name "loop", load note "3 samples were not numbers" and an empty player note, this
    // gives "loop (3 samples were not numbers)". With no name, the label stays empty even if notes
    // exist.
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
    // The timer is used one-shot: each message restores the label once.
    stopTimer();
    updateFileLabel();
}
