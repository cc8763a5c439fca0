#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One vertical level meter: a linear level drawn on a -60 dB to 0 dB scale.
class LevelMeterComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    // The displayed level as a linear gain, 0 to 4.
    float level = 0.0f;
};
