#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

// One colour theme of the user interface.
struct ThemePalette
{
    bool isDark;
    juce::Colour windowBackground;
    juce::Colour panelFill;
    juce::Colour cardBorder;
    juce::Colour headingText;
    juce::Colour controlFill;
    juce::Colour controlOutline;
    juce::Colour accent;
    juce::Colour mainText;
};

extern const ThemePalette darkPalette;
extern const ThemePalette lightPalette;

// The theme in force, shared by every instance and editor in the process; starts light.
extern std::atomic<const ThemePalette*> currentPalette;
