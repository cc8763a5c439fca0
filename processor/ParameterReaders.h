#pragma once

// Conversions of raw parameter values on their way into the engine's records. A raw
// value may be NaN (a saved state or a host can carry one; JUCE's range clamping lets
// it through) and a second-sequencer value may lie outside the parameter's range.

// The value, or the fallback when the value is not finite.
float finiteOr (float value, float fallback) noexcept;

// Truncation toward zero after clamping to [lowest, highest], so that the conversion
// is always defined; NaN gives the fallback.
int truncateToInt (float value, int fallback, int lowest, int highest) noexcept;
