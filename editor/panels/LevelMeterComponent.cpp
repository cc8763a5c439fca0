/*
 * Turns peak readings into a smoothed meter level and draws it as a bar rising from the bottom on
 * a -60 dB to 0 dB scale. update alone changes the level and paint only reads it, so the bar moves
 * once per update call.
 */
#include "editor/panels/LevelMeterComponent.h"

#include "editor/ThemePalette.h"

#include <cmath>

void LevelMeterComponent::update (float newLevel)
{
    // A peak that is not a number (non-finite audio) reads as silence, so it can never stick.
    const float v = (std::isnan (newLevel) || newLevel < 0.0f) ? 0.0f : juce::jmin (maximumLevel, newLevel);

    // A louder peak is taken at once; a quieter one closes only part of the gap, e.g. level 0.5
    // and peak 0.1 give 0.1 + 0.4 * 0.82 = 0.428.
    level = v >= level ? v : v + (level - v) * fallRetention;
    repaint();
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette.load();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette.controlFill);
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (palette.controlOutline);
    // The half-pixel inset keeps the 1 px outline inside the bounds, and jmax keeps the size
    // non-negative on a tiny component.
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                              juce::jmax (bounds.getWidth() - 1.0f, 0.0f), juce::jmax (bounds.getHeight() - 1.0f, 0.0f) },
                            3.0f, 1.0f);

    const juce::Rectangle<float> inner { bounds.getX() + 2.0f, bounds.getY() + 2.0f,
                                         juce::jmax (bounds.getWidth() - 4.0f, 0.0f),
                                         juce::jmax (bounds.getHeight() - 4.0f, 0.0f) };

    // Levels near zero skip log10, whose result at 0 is minus infinity, and read as the -60 dB
    // floor; level 0.1 gives -20 dB.
    const float db = level > 0.00001f ? juce::jmax (20.0f * std::log10 (level), -60.0f) : -60.0f;
    // -20 dB gives (40 / 60) = 0.667 of the height; levels above 1 (up to 4) give positive dB and
    // clamp to the full height.
    const float fraction = juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
    const float barHeight = inner.getHeight() * fraction;

    if (barHeight > 0.0f)
    {
        const float top = inner.getBottom() - barHeight;
        g.setColour (palette.accent);
        g.fillRoundedRectangle ({ inner.getX(), top, inner.getWidth(), juce::jmax (inner.getBottom() - top, 0.0f) }, 2.0f);
    }
}
