#pragma once

#include "editor/panels/AudioFileReading.h"
#include "editor/panels/WaveformDisplayComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

// The standalone app's source tab of one input: loads a file, shows it, plays it alone.
class AudioTabComponent : public juce::Component,
                          private juce::Timer
{
public:
    explicit AudioTabComponent (juce::AudioFormatManager& formatManager);
    ~AudioTabComponent() override;

    // A file was read: the whole file and its sample rate.
    std::function<void (const juce::AudioBuffer<float>&, double)> onFileLoaded;
    std::function<void()> onPlay;
    std::function<void()> onStop;
    // Asked once a file's frames are known: why the player cannot take a file of this many
    // channels, frames and sample rate (completing "Not loaded: <file> "), or an empty text
    // when it can.
    audiofile::PlayabilityCheck whyUnplayable;

    // Shows the file controls (standalone) or the live-input note (plug-in).
    void setFileControlsVisible (bool visible);
    // Loads the sample-folder file with exactly this name, without extension.
    void selectSampleByName (const juce::String& name);
    void setPlayheadPosition (double position);

    // Whether this tab's file is what the player plays now. The editor's timer passes it on
    // every tick, so that the button shows the player's real state whoever started or
    // stopped playback, and a click decides from that state.
    void setPlayingState (bool playing);

    // The folder the chooser opens in; the sample list is its child "samples". Setting it
    // forgets the list, so the next step or name lookup reads the new folder.
    void setSampleBaseFolder (const juce::File& folder);
    juce::File getSampleBaseFolder() const { return sampleBaseFolder; }
    juce::File getSampleFolder() const { return sampleBaseFolder.getChildFile ("samples"); }

    // Loads a file as if it had been picked in the file chooser.
    void loadFile (const juce::File& file);

    // What the player says about the loaded file, shown after its name; empty for nothing.
    void setPlayerNote (const juce::String& note);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // How long a message (a refused file, say) stands before the label names the loaded file again.
    static constexpr int messageMilliseconds = 2000;

private:
    friend struct AudioTabComponentTestAccess;

    // The file's audio, or in refusal the whole "Not loaded: ..." message.
    audiofile::WholeFile readWholeFile (const juce::File& file) const;
    void takeLoadedFile (audiofile::WholeFile& result, const juce::String& name);

    void togglePlayback();
    void openFileChooser();
    void fileChosen (const juce::FileChooser& chooser);
    void selectPreviousSample();
    void selectNextSample();
    void scanSampleFolder();
    void loadSampleAt (int index);
    void updateFileLabel();
    void showMessage (const juce::String& message);
    void timerCallback() override;

    juce::AudioFormatManager& formatManager;
    WaveformDisplayComponent waveform;
    juce::TextButton playButton { "Play" };
    juce::TextButton loadButton { "Load" };
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::Label fileNameLabel;

    juce::AudioBuffer<float> loadedBuffer;
    double loadedSampleRate = 44100.0;
    // The label's parts: the loaded file's name (empty while none is), then the notes.
    juce::String loadedName;
    juce::StringArray loadNotes;
    juce::String playerNote;
    bool isPlaying = false;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Array<juce::File> sampleFiles;
    int currentFileIndex = -1;
    // The list entry the buttons step from: the last one tried, so that a file that cannot
    // be read does not block the way to the files after it.
    int stepFromIndex = -1;
    juce::File sampleBaseFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTabComponent)
};
