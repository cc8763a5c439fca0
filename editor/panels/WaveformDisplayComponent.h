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
    double getPlayheadPosition() const noexcept { return playheadPosition; }

    void paint (juce::Graphics& g) override;

    // Fixed colours: only the background follows the theme.
    static constexpr juce::uint32 waveformColour = 0xff00d4ff;
    static constexpr juce::uint32 playheadColour = 0xffffffff;
    static constexpr juce::uint32 messageColour = 0xff808080;

private:
    // The cache starts a background thread of JUCE's own; the thumbnail only reduces and draws.
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail;
    bool hasWaveform = false;
    double playheadPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplayComponent)
};
