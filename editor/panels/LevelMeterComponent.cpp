#include "editor/panels/LevelMeterComponent.h"

void LevelMeterComponent::paint (juce::Graphics&) {}
