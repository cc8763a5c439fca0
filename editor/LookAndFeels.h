#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The flat knob every rotary dial of the editor draws: a filled circle with an orbiting
// dot, in the colours of the theme in force.
void drawFlatDotKnob (juce::Graphics& g, int x, int y, int width, int height,
                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle);

// The one font of the editor's texts, whatever the widget or size.
juce::Font editorFont();

// The look-and-feel classes themselves are nested in the components that use them
// (ZantoriaPluginEditor::PluginLookAndFeel, BlendComponent::FlatDotLookAndFeel and the
// panel's combo and button look-and-feels); their drawing is defined in LookAndFeels.cpp.
