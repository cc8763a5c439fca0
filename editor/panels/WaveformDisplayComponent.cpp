#include "editor/panels/WaveformDisplayComponent.h"

WaveformDisplayComponent::WaveformDisplayComponent (juce::AudioFormatManager&) {}
WaveformDisplayComponent::~WaveformDisplayComponent() = default;

void WaveformDisplayComponent::setBuffer (const juce::AudioBuffer<float>&, double) {}
void WaveformDisplayComponent::setPlayheadPosition (double) {}
void WaveformDisplayComponent::paint (juce::Graphics&) {}
