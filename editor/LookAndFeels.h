#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The flat knob every rotary dial of the editor draws: a filled circle with an orbiting
// dot, in the colours of the theme in force.
void drawFlatDotKnob (juce::Graphics& g, int x, int y, int width, int height,
                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle);
