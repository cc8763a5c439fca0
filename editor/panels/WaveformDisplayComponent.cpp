/*
 * Draws an overview of an in-memory audio buffer, reduced by JUCE's AudioThumbnail, with a
 * vertical playhead line. setBuffer replaces what is shown and marks the display as loaded.
 * setPlayheadPosition stores a fraction of the buffer's length and repaints only on change. paint
 * reads both and shows a message while nothing is loaded.
 */
#include "editor/panels/WaveformDisplayComponent.h"

namespace
{
// Each thumbnail point summarises 512 source samples.
constexpr int samplesPerThumbnailSample = 512;
}

WaveformDisplayComponent::WaveformDisplayComponent (juce::AudioFormatManager& formatManager)
    : thumbnail (samplesPerThumbnailSample, formatManager, thumbnailCache)
{
}

WaveformDisplayComponent::~WaveformDisplayComponent() = default;

void WaveformDisplayComponent::setBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Clears the thumbnail for the buffer's channel count and rate, then adds every sample from
    // position 0. An empty buffer leaves the total length at 0, so paint still shows the message.
    thumbnail.reset (buffer.getNumChannels(), sampleRate, 0);
    thumbnail.addBlock (0, buffer, 0, buffer.getNumSamples());
    hasWaveform = true;
    repaint();
}

void WaveformDisplayComponent::setPlayheadPosition (double position)
{
    // The editor's timer sets it 30 times a second, mostly to the same value.
    if (position == playheadPosition)
        return;

    playheadPosition = position;
    repaint();
}

void WaveformDisplayComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto inner = bounds.reduced (4);

    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId).darker (0.3f));

    if (hasWaveform && thumbnail.getTotalLength() > 0.0)
    {
        g.setColour (juce::Colour (waveformColour));
        thumbnail.drawChannels (g, inner, 0.0, thumbnail.getTotalLength(), 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (messageColour));
        g.drawText ("No waveform loaded", bounds, juce::Justification::centred, true);
    }

    // Position 0 draws no line, and neither does a value above 1. With inner x 4 and width 392,
    // position 0.5 gives x = 4 + 196 = 200.
    if (hasWaveform && playheadPosition > 0.0 && playheadPosition <= 1.0)
    {
        const auto x = (float) ((double) inner.getX() + (double) inner.getWidth() * playheadPosition);
        g.setColour (juce::Colour (playheadColour));
        g.drawLine (x, (float) inner.getY(), x, (float) inner.getBottom(), 1.5f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawRect (bounds, 1);
}
