#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

// The standalone app's source tab of one input: loads a file, shows it, plays it alone.
class AudioTabComponent : public juce::Component
{
public:
    explicit AudioTabComponent (juce::AudioFormatManager& formatManager);
    ~AudioTabComponent() override;

    // A file was read: the whole file and its sample rate.
    std::function<void (const juce::AudioBuffer<float>&, double)> onFileLoaded;
    std::function<void()> onPlay;
    std::function<void()> onStop;

    // Shows the file controls (standalone) or the live-input note (plug-in).
    void setFileControlsVisible (bool visible);
    // Loads the sample-folder file with exactly this name, without extension.
    void selectSampleByName (const juce::String& name);
    void setPlayheadPosition (double position);

    void paint (juce::Graphics& g) override;
    void resized() override;
};
