#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The 16-step bipolar step editor of the modulator section, with a playhead outline.
// It keeps its own display copy of the values; the owner loads it and forwards edits.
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

    // The step whose cell spans the point's x, or -1 (gaps, borders, outside).
    int stepIndexAt (juce::Point<int> position) const;
    juce::Rectangle<float> getStepBounds (int step) const;
    // Sets the step under the pointer from the pointer's height in its cell.
    void editStepAt (const juce::MouseEvent& event);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    float steps[numSteps] {};
    int currentStep = -1;

private:
    static constexpr float borderWidth = 2.0f;
    static constexpr float gapWidth = 6.0f;
    static constexpr float numberRowHeight = 14.0f;

    float cellWidth() const;
    void storeEdit (int step, float value);
};
