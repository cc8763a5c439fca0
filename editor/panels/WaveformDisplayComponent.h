#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// Overview of one in-memory audio buffer with a playhead.
class WaveformDisplayComponent : public juce::Component
{
public:
    explicit WaveformDisplayComponent (juce::AudioFormatManager& formatManager);
    ~WaveformDisplayComponent() override;

    void setBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate);
    // Playback position as a fraction of the buffer, 0 to 1.
    void setPlayheadPosition (double position);

    void paint (juce::Graphics& g) override;
};
