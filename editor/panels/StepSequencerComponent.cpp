#include "editor/panels/StepSequencerComponent.h"

StepSequencerComponent::~StepSequencerComponent() = default;

float StepSequencerComponent::getStepValue (int step) const
{
    return static_cast<unsigned> (step) < (unsigned) numSteps ? steps[step] : 0.0f;
}

void StepSequencerComponent::setStepValue (int step, float value)
{
    if (static_cast<unsigned> (step) < (unsigned) numSteps)
        steps[step] = value;
}

void StepSequencerComponent::setPlayheadPosition (double) {}
int StepSequencerComponent::stepIndexAt (juce::Point<int>) const { return -1; }
juce::Rectangle<float> StepSequencerComponent::getStepBounds (int) const { return {}; }
void StepSequencerComponent::editStepAt (const juce::MouseEvent&) {}
void StepSequencerComponent::mouseDown (const juce::MouseEvent&) {}
void StepSequencerComponent::mouseDrag (const juce::MouseEvent&) {}
void StepSequencerComponent::mouseDoubleClick (const juce::MouseEvent&) {}
void StepSequencerComponent::paint (juce::Graphics&) {}
