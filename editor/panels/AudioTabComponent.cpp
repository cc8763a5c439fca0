#include "editor/panels/AudioTabComponent.h"

AudioTabComponent::AudioTabComponent (juce::AudioFormatManager&) {}
AudioTabComponent::~AudioTabComponent() = default;

void AudioTabComponent::setFileControlsVisible (bool) {}
void AudioTabComponent::selectSampleByName (const juce::String&) {}
void AudioTabComponent::setPlayheadPosition (double) {}
void AudioTabComponent::paint (juce::Graphics&) {}
void AudioTabComponent::resized() {}
