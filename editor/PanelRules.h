#pragma once

// The blend panel's rules as plain functions on values: the notice texts of the modulator
// section, the Morph mapping and the sequencer follow, the header's mode stepping and
// direction cycle, and the randomisers. The panel's members call them and apply the
// results to their widgets; tests call them directly.
//
// Each randomiser draws from the generator its caller passes, in a fixed order, so a seeded
// generator repeats a result (the process-wide generator refuses to be seeded).

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace PanelRules
{
constexpr int numSteps = 16;
using StepValues = std::array<float, numSteps>;

//==============================================================================
// Step values

// A step value limited to -1..+1 and rounded to hundredths (halves away from zero); a value
// that rounds to zero is +0, so it never reads "-0.00".
float quantiseStepValue (float value) noexcept;

// The notice after a step edit, e.g. "Step 3: +0.50. Blend leaning to Audio 2.".
juce::String stepEditNotice (int step, float value);

// The sixteen values after "<" (direction +1: each value moves one slot left, the first to
// the end) or ">" (direction -1: each moves one slot right, the last to the start).
StepValues shiftedSteps (const StepValues& steps, int direction) noexcept;

juce::String shiftNotice (int direction);
juce::String clearStepsNotice();
juce::String modulatorSwitchNotice (bool on);
juce::String modulatorRandomisedNotice();

// "Length: 4 bars", "Length: 1/2 bars", ... from the displayed Bars and Div texts.
juce::String lengthNotice (const juce::String& barsText, const juce::String& divText);

//==============================================================================
// Modulator randomisers

struct RandomSteps
{
    StepValues values {};  // rounded to hundredths, within -1..+1
    int style = 0;         // 0 walk, 1 pattern, 2 accent, 3 pulse, 4 curve
    juce::String styleName;
};

// A new set of sixteen steps in one of five styles.
RandomSteps drawRandomSteps (juce::Random& random);

// "Random: walk" and so on.
juce::String randomStepsNotice (const juce::String& styleName);

struct RandomLength
{
    int barsIndex = 0;
    int divIndex = 0;
    double smoothing = 100.0;  // raw; the Smoothing dial's step makes it whole
};

// A new cycle length (never above 4 bars) and smoothing; the texts are the Bars and Div
// combo boxes' items in order.
RandomLength drawLengthAndSmoothing (juce::Random& random, const juce::StringArray& barsItems,
                                     const juce::StringArray& divItems);

//==============================================================================
// Morph

struct MixLevels
{
    float fxLevel;
    float signal1;
    float signal2;
};

// The FX Level, Signal 1 and Signal 2 values (percent) a Morph value (0..100) sets.
MixLevels mixLevelsForMorph (double morphValue) noexcept;

// "Morph: 42%", the value text the Morph dial shows in the information line.
juce::String morphValueText (double morphValue);

// Where the Morph dial shows sequencer 1: the step value at the phase, gliding in from the
// previous step by smoothingPercent, as a Morph position, eased from the value a drag left
// it at by the resume weight. Nothing for a phase outside [0, 1).
std::optional<double> followedMorphValue (const StepValues& steps, double phase, double smoothingPercent,
                                          float resumeWeight, double lastMorphValue) noexcept;

//==============================================================================
// Mode selector and direction

// The row the "<" (delta -1) or ">" (delta +1) arrow selects, wrapping round; -1 when the
// selector has no items.
int steppedModeIndex (int numItems, int currentIndex, int delta) noexcept;

// True for the math modes whose operator is symmetric enough that the direction button is
// hidden: all but Divide and Sign Multiply. False for an index outside the table.
bool modeHidesDirection (int modeIndex) noexcept;

// "Mode: " + name (+ ". " + description); empty for an index outside the table.
juce::String modeInfoText (int modeIndex);

// The direction choice the button shows for a parameter value, limited to the choice list.
int directionChoiceIndex (float parameterValue, int numChoices) noexcept;

// A click on the direction button: "1 > 2" becomes "2 > 1", anything else "1 > 2".
int nextDirectionIndex (int currentIndex) noexcept;
juce::String directionNotice (int newIndex);

// The BLEND dials by parameter ID, in the order the mode randomiser visits them (each visible
// one draws its value in turn; "mathDrive" draws with drawMathDrive, the others with
// drawDialValue).
constexpr int numBlendDials = 40;
extern const std::array<const char*, numBlendDials> randomisedBlendDialIds;

// A mode row drawn by the mode table's random-pick weights; -1 when all weights are 0.
int drawRandomModeIndex (juce::Random& random);

// A value for one BLEND dial: uniform over its range, on its interval grid when it has one.
double drawDialValue (juce::Random& random, double minimum, double maximum, double interval);

// The mathDrive dial's value: a whole number 0..50, small values more likely.
double drawMathDrive (juce::Random& random);

// The direction after a mode randomisation: 1 ("2 > 1") one time in three, else 0.
int drawRandomDirection (juce::Random& random);

// The "All" randomiser's choice: true (new steps, modulator on) six times in ten.
bool drawModulatorOnForAll (juce::Random& random);

//==============================================================================
// Sequencer 2

// The notice after "mod2Target" changes to targetIndex (0..4) while the given mode row is
// selected (a row outside the table counts as the first algorithm).
juce::String mod2TargetNotice (int modeIndex, int targetIndex);
} // namespace PanelRules
