/*
 * Defines the dark and light colour themes and the shared atomic pointer that says which one is in
 * force.
 */
#include "editor/ThemePalette.h"

// The colours are given in the struct's field order, from the window background to the main text.
const ThemePalette darkPalette {
    true,
    juce::Colour (0xff323e44), juce::Colour (0xff202036), juce::Colour (0xff404060), juce::Colour (0xff8a8ab8),
    juce::Colour (0xff3a3a5c), juce::Colour (0xff555577), juce::Colour (0xff00d4ff), juce::Colour (0xffc8c8d8)
};

const ThemePalette lightPalette {
    false,
    juce::Colour (0xffffffff), juce::Colour (0xffffffff), juce::Colour (0xffa8b8d4), juce::Colour (0xff204878),
    juce::Colour (0xffffffff), juce::Colour (0xff7090b8), juce::Colour (0xff2070d0), juce::Colour (0xff1f3a5c)
};

// It starts on the light palette, and a theme toggle stores the other palette's address here.
std::atomic<const ThemePalette*> currentPalette { &lightPalette };
