#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The flat knob every rotary dial of the editor draws: a filled circle with an orbiting
// dot, in the colours of the theme in force.
void drawFlatDotKnob (juce::Graphics& g, int x, int y, int width, int height,
                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle);

// The one font of the editor's texts, whatever the widget or size.
juce::Font editorFont();

struct ThemePalette;

// A rounded box in the palette's panel fill and card border, with its title (which may be
// empty) in the heading colour `titleOffset` pixels below its top. Nothing for an empty area.
void drawTitledCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> area,
                     const juce::String& title, int titleOffset);

// The look-and-feel classes themselves are nested in the components that use them
// (ZantoriaPluginEditor::PluginLookAndFeel, BlendComponent::FlatDotLookAndFeel and the
// panel's combo and button look-and-feels); their drawing is defined in LookAndFeels.cpp.
