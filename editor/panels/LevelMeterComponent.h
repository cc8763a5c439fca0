#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One vertical level meter: a linear level drawn on a -60 dB to 0 dB scale.
class LevelMeterComponent : public juce::Component
{
public:
    static constexpr float maximumLevel = 4.0f;
    // Share of the distance to a lower level kept on each update: a gradual fall.
    static constexpr float fallRetention = 0.82f;

    // Takes one new peak (once per editor tick): rises at once, falls gradually, repaints.
    void update (float newLevel);

    void paint (juce::Graphics& g) override;

    // The displayed level as a linear gain, 0 to 4.
    float level = 0.0f;
};
