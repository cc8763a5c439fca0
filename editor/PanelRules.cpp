/*
 * Stateless helpers behind the editor's step sequencer and blend panel. They set the rules for
 * random step patterns, random length and smoothing, random modes, directions and dial values, the
 * Morph mix levels, and the Morph dial following the sequencer. They also choose the wording of
 * each notice the panel shows. Every random draw uses the caller's juce::Random, so reseeding it
 * repeats the results. Step values stay within [-1, 1] and are stored rounded to hundredths by
 * quantiseStepValue. Mode data comes from ModeCatalogue's table and lookups, and
 * followedMorphValue reuses the processor's own step limiting and interpolation.
 */
#include "editor/PanelRules.h"

#include "processor/ModeCatalogue.h"
#include "processor/ParameterIds.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace PanelRules
{
namespace
{
float clampBipolar (float x) noexcept
{
    // A NaN input fails both tests and comes out as 1.
    return x < -1.0f ? -1.0f : std::min (1.0f, x);
}

constexpr float twoPi = 6.2831855f;

void fillWalk (juce::Random& random, StepValues& s)
{
    // The walk starts anywhere in [-0.8, 0.8) and then moves by up to ±0.3 per step, clamped at
    // each step.
    float v = random.nextFloat() * 1.6f - 0.8f;
    for (int i = 0; i < numSteps; ++i)
    {
        s[(size_t) i] = v;
        v = clampBipolar (v + random.nextFloat() * 0.6f - 0.3f);
    }
}

void fillPattern (juce::Random& random, StepValues& s)
{
    // The motif is 4 or 8 steps long and repeats numSteps / length times; with 16 steps, a 4-step
    // motif plays 4 times.
    const int length = random.nextInt (2) == 0 ? 4 : 8;

    float motif[8] {};
    for (int j = 0; j < length; ++j)
        motif[j] = random.nextFloat() * 2.0f - 1.0f;

    for (int r = 0; r < numSteps / length; ++r)
    {
        // The first repeat is the motif as drawn. Later repeats pick variation 0 (unchanged), 1
        // (raised by 0.3–0.5), 2 (lowered by the same amount), 3 (reversed) or 4 (inverted).
        const int variation = r == 0 ? 0 : random.nextInt (5);
        const float magnitude = random.nextFloat() * 0.2f + 0.3f;
        const float offset = variation == 1 ? magnitude : -magnitude;

        for (int j = 0; j < length; ++j)
        {
            float x = motif[j];
            switch (variation)
            {
                case 1: case 2: x = motif[j] + offset; break;
                case 3:         x = motif[length - 1 - j]; break;
                case 4:         x = -motif[j]; break;
                default:        break;
            }
            // Clamping is needed because the raised or lowered variations can push past ±1.
            s[(size_t) (r * length + j)] = clampBipolar (x);
        }
    }
}

void fillAccent (juce::Random& random, StepValues& s)
{
    const int flip = random.nextInt (2);
    const int p = random.nextInt (100);
    // k is the first accented step: 1, 2 or 3 with 15% chance each, otherwise 0. Accents then fall
    // every 4 steps, so k = 2 gives steps 2, 6, 10 and 14.
    const int k = p < 15 ? 1 : p < 30 ? 2 : p < 45 ? 3 : 0;
    const bool tails = random.nextFloat() < 0.6f;
    const int tailLength = random.nextInt (3) + 2;
    const float decay = random.nextFloat() * 0.35f + 0.4f;

    const float sign = flip == 0 ? -1.0f : 1.0f;
    float accents[4];
    accents[0] = random.nextFloat() * 0.3f + 0.7f;
    // Accents 1 and 3 share the sign picked by flip, while accents 0 and 2 are always positive;
    // every accent has a magnitude of 0.7–1.
    accents[1] = (random.nextFloat() * 0.3f + 0.7f) * sign;
    accents[2] = random.nextFloat() * 0.3f + 0.7f;
    accents[3] = (random.nextFloat() * 0.3f + 0.7f) * sign;

    bool marked[numSteps] {};

    // With 60% chance, each accent is followed by 2–4 steps decaying by a factor of 0.4–0.75 and
    // wrapping at the end; an accent of 0.9 with decay 0.5 leaves 0.45, then 0.225. The tails are
    // written first so that an accent a tail runs into keeps its own height.
    if (tails)
    {
        for (int n = 0; n < 4; ++n)
        {
            float h = accents[n];
            for (int j = 1; j <= tailLength; ++j)
            {
                h *= decay;
                const int at = (k + 4 * n + j) % numSteps;
                s[(size_t) at] = h;
                marked[at] = true;
            }
        }
    }

    for (int n = 0; n < 4; ++n)
    {
        s[(size_t) (k + 4 * n)] = accents[n];
        marked[k + 4 * n] = true;
    }

    // Steps that no accent or tail reached get low noise within ±0.2.
    for (int i = 0; i < numSteps; ++i)
        if (! marked[i])
            s[(size_t) i] = random.nextFloat() * 0.4f - 0.2f;
}

void fillPulse (juce::Random& random, StepValues& s)
{
    // There are 4 to 7 pulses, spaced evenly by integer division; 6 pulses over 16 steps land on
    // steps 0, 2, 5, 8, 10 and 13.
    const int count = random.nextInt (4) + 4;
    int positions[7] {};
    float heights[7] {};

    for (int q = 0; q < count; ++q)
    {
        positions[q] = (numSteps * q) / count;
        const float sign = random.nextInt (2) == 0 ? 1.0f : -1.0f;
        heights[q] = (random.nextFloat() * 0.2f + 0.8f) * sign;
    }

    const bool tails = random.nextFloat() < 0.6f;
    const int tailLength = random.nextInt (3) + 2;
    const float decay = random.nextFloat() * 0.35f + 0.4f;

    if (tails)
    {
        for (int q = 0; q < count; ++q)
        {
            float h = heights[q];
            for (int j = 1; j <= tailLength; ++j)
            {
                h *= decay;
                s[(size_t) ((positions[q] + j) % numSteps)] = h;
            }
        }
    }

    // Pulses are written after the tails so that a tail reaching the next pulse cannot overwrite
    // it.
    for (int q = 0; q < count; ++q)
        s[(size_t) positions[q]] = heights[q];

    // Steps still exactly 0 get noise within ±0.05. This depends on s arriving zeroed, as
    // drawRandomSteps passes it.
    for (int i = 0; i < numSteps; ++i)
        if (s[(size_t) i] == 0.0f)
            s[(size_t) i] = random.nextFloat() * 0.1f - 0.05f;
}

void fillCurve (juce::Random& random, StepValues& s)
{
    const int shape = random.nextInt (5);
    const float phase = random.nextFloat() * twoPi;

    for (int i = 0; i < numSteps; ++i)
    {
        // Dividing by 15 makes t reach 1 on the last of 16 steps.
        const float t = (float) i / 15.0f;
        float base = 0.0f;
        switch (shape)
        {
            case 0:  base = 2.0f * t - 1.0f; break;
            case 1:  base = 1.0f - 2.0f * t; break;
            // Shape 0 is a rising ramp and shape 1 a falling one. Shape 2 is the parabola 8t(1−t)
            // − 1, which peaks at +1 mid-pattern (t = 0.5 gives 1), and shape 3 is its mirror. Any
            // other shape is two sine cycles at a random phase. Each step then gets ±0.08 of noise
            // and is clamped.
            case 2:  base = 2.0f * (1.0f - t) * 4.0f * t - 1.0f; break;
            case 3:  base = 1.0f - 2.0f * (1.0f - t) * 4.0f * t; break;
            default: base = std::sin (2.0f * (t * twoPi) + phase); break;
        }
        s[(size_t) i] = clampBipolar (base + random.nextFloat() * 0.16f - 0.08f);
    }
}

// The order matches the style numbers that drawRandomSteps dispatches on.
constexpr const char* styleNames[] = { "walk", "pattern", "accent", "pulse", "curve" };
} // namespace

//==============================================================================
float quantiseStepValue (float value) noexcept
{
    // The value is rounded to hundredths and then clamped, so 0.456 becomes 0.46 and -0.004
    // becomes -0.
    const float rounded = clampBipolar (std::round (value * 100.0f) / 100.0f);
    // Adding +0 turns -0 into +0 and leaves every other value alone.
    return rounded + 0.0f;
}

juce::String stepEditNotice (int step, float value)
{
    // The value is quantised first so the text matches the stored value.
    const float v = quantiseStepValue (value);

    juce::String text ("Step " + juce::String (step + 1) + ": ");
    if (v >= 0.0f)
        text << "+";
    text << juce::String (v, 2) << ". ";

    // Only values within 0.001 of ±1 count as a single source, and the band from -0.05 to 0.05
    // counts as full blend. A value of 0.03 at index 2 reads 'Step 3: +0.03. Full blend, no dry
    // Audio 1 or 2.'
    if (v >= 0.999f)
        text << "Audio 2 only, blend silent.";
    else if (v > 0.05f)
        text << "Blend leaning to Audio 2.";
    else if (v >= -0.05f)
        text << "Full blend, no dry Audio 1 or 2.";
    else if (v > -0.999f)
        text << "Blend leaning to Audio 1.";
    else
        text << "Audio 1 only, blend silent.";

    return text;
}

StepValues shiftedSteps (const StepValues& steps, int direction) noexcept
{
    StepValues shifted {};
    // The double modulo maps any direction, including negative ones or ones larger than numSteps,
    // into [0, numSteps). With 16 steps, -1 gives offset 15, so slot 0 takes old slot 15 (a right
    // shift). +1 makes slot i take slot i + 1 (a left shift), which matches shiftNotice.
    const int offset = ((direction % numSteps) + numSteps) % numSteps;
    for (int i = 0; i < numSteps; ++i)
        shifted[(size_t) i] = steps[(size_t) ((i + offset) % numSteps)];
    return shifted;
}

juce::String shiftNotice (int direction)
{
    // A direction of zero or less is reported as a right shift.
    return direction > 0
        ? "Steps shifted left. Each step's value moves one slot left, wrapping around at the start."
        : "Steps shifted right. Each step's value moves one slot right, wrapping around at the end.";
}

juce::String clearStepsNotice()
{
    return "Steps cleared. All 16 step values reset to 0. Morph sits at its centre value while the sequencer plays.";
}

juce::String modulatorSwitchNotice (bool on)
{
    return on ? "Modulator: On. Sequencer drives the Morph dial through the 16 step values."
              : "Modulator: Off. Sequencer bypassed. Morph dial is controlled manually.";
}

juce::String modulatorRandomisedNotice()
{
    return "Modulator randomized. All 16 step values, length, and smoothing set to new random values.";
}

juce::String lengthNotice (const juce::String& barsText, const juce::String& divText)
{
    const int bars = barsText.getIntValue();
    const int div = divText.getIntValue();
    // Divisors below 2 count as 1. Bars 3 over div 2 gives 'Length: 3/2 bars', bars 4 over 2 gives
    // '2 bars', and bars 2 over 2 gives '1 bar'.
    const int divisor = div > 1 ? div : 1;

    const juce::String length = bars % divisor == 0 ? juce::String (bars / divisor)
                                                    : juce::String (bars) + "/" + juce::String (divisor);

    return "Length: " + length + (bars == divisor ? " bar" : " bars");
}

//==============================================================================
RandomSteps drawRandomSteps (juce::Random& random)
{
    StepValues s {};
    // Each of the five styles is equally likely.
    const int style = random.nextInt (5);

    switch (style)
    {
        case 0:  fillWalk (random, s); break;
        case 1:  fillPattern (random, s); break;
        case 2:  fillAccent (random, s); break;
        case 3:  fillPulse (random, s); break;
        default: fillCurve (random, s); break;
    }

    RandomSteps result;
    for (int i = 0; i < numSteps; ++i)
        result.values[(size_t) i] = quantiseStepValue (s[(size_t) i]);
    result.style = style;
    result.styleName = styleNames[style];
    return result;
}

juce::String randomStepsNotice (const juce::String& styleName)
{
    return "Random: " + styleName;
}

RandomLength drawLengthAndSmoothing (juce::Random& random, const juce::StringArray& barsItems,
                                     const juce::StringArray& divItems)
{
    RandomLength result;

    // Each further bars item is taken with probability 1/2, stopping at the last item. A list of
    // one item or none leaves the index as it started.
    while (result.barsIndex < barsItems.size() - 1)
    {
        if (random.nextFloat() < 0.5f)
            break;
        ++result.barsIndex;
    }

    const float f = random.nextFloat();
    // The divisor index is 0 half the time and 1 or 2 a quarter each, and is then capped to the
    // list's size.
    result.divIndex = f < 0.5f ? 0 : f < 0.75f ? 1 : 2;
    result.divIndex = std::min (result.divIndex, std::max (0, divItems.size() - 1));

    // The lambdas read the current indices, so ratio() reflects the resets made below.
    const auto divNumber = [&] { return divItems[result.divIndex].getIntValue(); };
    const auto ratio = [&] { return (double) barsItems[result.barsIndex].getIntValue() / (double) divNumber(); };

    const double firstRatio = ratio();
    // A length under one bar survives only half the time; otherwise the divisor resets to the
    // first item. A whole-number ratio with a divisor other than 1, such as 4 bars over 2, also
    // resets the divisor.
    if (firstRatio < 1.0)
    {
        if (random.nextFloat() < 0.5f)
            result.divIndex = 0;
    }
    else if (divNumber() != 1 && std::abs (firstRatio - std::round (firstRatio)) < 1e-9)
    {
        result.divIndex = 0;
    }

    const double finalRatio = ratio();
    // A ratio above 4 always resets both indices, and one above 2 does so half the time. The test
    // uses the ratio after any divisor reset.
    if (finalRatio > 4.0)
    {
        result.barsIndex = 0;
        result.divIndex = 0;
    }
    else if (finalRatio > 2.0 && random.nextFloat() < 0.5f)
    {
        result.barsIndex = 0;
        result.divIndex = 0;
    }

    // Smoothing is 100 with 75% chance, otherwise uniform in [0, 100).
    result.smoothing = random.nextFloat() < 0.75f ? 100.0 : random.nextDouble() * 100.0;
    return result;
}

//==============================================================================
MixLevels mixLevelsForMorph (double morphValue) noexcept
{
    const float m = (float) morphValue / 100.0f;
    // Morph 0–100 gives three percentages. The first is a triangle peaking at 100 when Morph is
    // 50. The second falls from 100 at 0 to 0 at 50, and the third rises from 0 at 50 to 100 at
    // 100. Morph 25 gives 50, 50 and 0.
    return { (m <= 0.5f ? 2.0f * m : 1.0f - 2.0f * (m - 0.5f)) * 100.0f,
             std::max (1.0f - 2.0f * m, 0.0f) * 100.0f,
             std::max (2.0f * m - 1.0f, 0.0f) * 100.0f };
}

juce::String morphValueText (double morphValue)
{
    // The cast truncates, so 49.9 shows as 49%.
    return "Morph: " + juce::String ((int) morphValue) + "%";
}

std::optional<double> followedMorphValue (const StepValues& steps, double phase, double smoothingPercent,
                                          float resumeWeight, double lastMorphValue) noexcept
{
    // The negated range test also rejects a NaN phase.
    if (! (phase >= 0.0 && phase < 1.0))
        return std::nullopt;

    // The processor's own reading of the steps and its interpolation, so that the dial shows
    // what the sequencer plays (a step that is not finite plays as 0).
    float played[numSteps];
    for (int i = 0; i < numSteps; ++i)
        played[i] = ZantoriaAudioProcessor::limitStepValue (steps[(size_t) i]);

    const float v = ZantoriaAudioProcessor::interpolateStep (phase, played, (float) smoothingPercent / 100.0f);
    // This maps the step range -1 to 1 onto Morph 0 to 100; a step value of 0.5 gives 75.
    const double target = (double) (v + 1.0f) * 50.0;

    if (resumeWeight >= 1.0f)
        return target;

    // A weight below 1 eases from the last shown value towards the target; last 40, target 80 and
    // weight 0.25 give 50.
    return lastMorphValue + (target - lastMorphValue) * (double) resumeWeight;
}

//==============================================================================
int steppedModeIndex (int numItems, int currentIndex, int delta) noexcept
{
    if (numItems < 1)
        return -1;

    // Adding numItems handles the negative remainder C++ gives; with 5 items, index 0 and delta -1
    // give (5 + (-1)) % 5 = 4. No items gives -1.
    return (numItems + (currentIndex + delta) % numItems) % numItems;
}

bool modeHidesDirection (int modeIndex) noexcept
{
    const auto* row = findModeRow (modeIndex);
    // True only for rows of algorithm 4 other than variants 3 and 8; an unknown mode index gives
    // false.
    return row != nullptr && row->algorithm == 4 && row->variant != 3 && row->variant != 8;
}

juce::String modeInfoText (int modeIndex)
{
    const auto* row = findModeRow (modeIndex);
    if (row == nullptr)
        return {};

    juce::String text ("Mode: " + juce::String (row->name));
    // The description is appended only when the row has a non-empty one.
    if (row->description != nullptr && row->description[0] != 0)
        text << ". " << row->description;
    return text;
}

int directionChoiceIndex (float parameterValue, int numChoices) noexcept
{
    if (numChoices < 1)
        return 0;

    // The value is rounded to the nearest choice and clamped; with 2 choices, 1.6 gives 1 and -3
    // gives 0.
    return juce::jlimit (0, numChoices - 1, juce::roundToInt (parameterValue));
}

int nextDirectionIndex (int currentIndex) noexcept
{
    // Any index other than 0 goes back to 0.
    return currentIndex == 0 ? 1 : 0;
}

juce::String directionNotice (int newIndex)
{
    return newIndex == 0 ? "Direction 1 > 2: Audio 1 modulates Audio 2. Default routing."
                         : "Direction 2 > 1: Audio 2 modulates Audio 1. Roles swapped.";
}

// The array's size is fixed at numBlendDials, so listing more ids than that fails to compile.
const std::array<const char*, numBlendDials> randomisedBlendDialIds {
    ParamIds::resolution,  ParamIds::vocAttack,     ParamIds::vocRelease,   ParamIds::hfEmphasis,
    ParamIds::vocDrive,    ParamIds::mathBalance,   ParamIds::mathRectify,  ParamIds::mathTame,
    ParamIds::mathDrive,   ParamIds::mathDCOffset,  ParamIds::mathTilt,     ParamIds::scAttack,
    ParamIds::scRelease,   ParamIds::scThreshold,   ParamIds::scDepth,      ParamIds::fsCrossover,
    ParamIds::fsWidth,     ParamIds::fsTilt,        ParamIds::fsLFORate,    ParamIds::sgThreshold,
    ParamIds::sgTilt,      ParamIds::psAmount,      ParamIds::psTilt,       ParamIds::biChunk,
    ParamIds::biTilt,      ParamIds::probBias,      ParamIds::probHold,     ParamIds::probCrossfade,
    ParamIds::probStereo,  ParamIds::wsWindow,      ParamIds::wsDrive,      ParamIds::wsSmoothing,
    ParamIds::scrubScale,  ParamIds::scrubBias,     ParamIds::scrubSmoothing, ParamIds::amDepth,
    ParamIds::amDCOffset,  ParamIds::amLFORate,     ParamIds::fmDepth,      ParamIds::fmFeedback,
};

int drawRandomModeIndex (juce::Random& random)
{
    int totalWeight = 0;
    for (const auto& row : modeTable)
        totalWeight += row.weight;

    if (totalWeight <= 0)
        return -1;

    // Each mode is chosen with probability weight / total; weights 1 and 3 pick the second mode
    // three times in four. A total of zero or less returns -1.
    int r = random.nextInt (totalWeight);
    for (int i = 0; i < numModes; ++i)
    {
        r -= modeTable[(size_t) i].weight;
        if (r < 0)
            return i;
    }
    // This fallback is used only if the subtraction never goes below zero.
    return numModes - 1;
}

double drawDialValue (juce::Random& random, double minimum, double maximum, double interval)
{
    double v = minimum + random.nextDouble() * (maximum - minimum);

    // The draw is snapped to the interval grid counted from minimum. It is then clamped because
    // snapping can overshoot: minimum 0, maximum 10, interval 6 and a draw of 9.5 snap to 12,
    // which clamps to 10.
    if (interval > 0.0)
        v = minimum + interval * std::round ((v - minimum) / interval);

    return minimum > v ? minimum : std::min (maximum, v);
}

double drawMathDrive (juce::Random& random)
{
    const double d = random.nextDouble();
    // Squaring skews the draw towards low drive. Results are whole numbers from 0 to 50, and half
    // of all draws give 13 or less.
    return juce::jlimit (0.0, 100.0, std::round (50.0 * d * d));
}

int drawRandomDirection (juce::Random& random)
{
    // Direction 1 comes up about a third of the time.
    return random.nextFloat() < 0.33333334f ? 1 : 0;
}

bool drawModulatorOnForAll (juce::Random& random)
{
    // True with a 60% chance.
    return random.nextFloat() >= 0.4f;
}

//==============================================================================
juce::String mod2TargetNotice (int modeIndex, int targetIndex)
{
    // The lookup finds what the 0-based target dial controls under this mode's algorithm and
    // variant. A slot missing either its parameter id or its label is reported as unused.
    const auto slot = findDialSlot (algorithmForMode (modeIndex), variantForMode (modeIndex), targetIndex);
    const juce::String prefix ("Mod 2 target: Dial " + juce::String (targetIndex + 1));

    if (slot.paramId != nullptr && slot.label != nullptr)
        return prefix + ": " + slot.label;

    return prefix + " not used by this mode. Modulator does nothing until the mode changes or another target is picked.";
}
} // namespace PanelRules
