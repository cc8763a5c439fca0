#include "editor/LookAndFeels.h"

void drawFlatDotKnob (juce::Graphics&, int, int, int, int, float, float, float) {}
