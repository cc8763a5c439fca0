#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The 16-step bipolar step editor of the modulator section, with a playhead outline.
class StepSequencerComponent : public juce::Component
{
public:
    static constexpr int numSteps = 16;

    ~StepSequencerComponent() override;

    // Called after every edit made with the mouse: step 0..15 and its new value.
    std::function<void (int step, float value)> onStepChanged;

    float getStepValue (int step) const;
    // Stores a value without reporting it through onStepChanged.
    void setStepValue (int step, float value);
    // Outlines the step under a cycle phase in [0, 1); anything else clears the outline.
    void setPlayheadPosition (double phase);

    int stepIndexAt (juce::Point<int> position) const;
    juce::Rectangle<float> getStepBounds (int step) const;
    void editStepAt (const juce::MouseEvent& event);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    float steps[numSteps] {};
    int currentStep = -1;
};
