// The blend panel's rules, checked on values. Where a rule is random, a seeded generator
// makes it repeatable: a twin generator with the same seed replays the draws the rule is
// defined to make, and statistics over many seeds check the weights.

#include "editor/PanelRules.h"
#include "processor/ModeCatalogue.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace PanelRules;

namespace
{
// Float arithmetic of the rules (a few single-precision steps); far below a hundredth.
constexpr double kRuleTolerance = 1e-4;

// Allowed deviation of a count from its expectation: five standard deviations of a
// binomial count, so a correct rule fails about once in a few million runs.
double binomialTolerance (int trials, double probability)
{
    // Worked: 88000 trials at weight 4 of 44 expect 8000, with variance 88000 * (1/11) * (10/11) =
    // 7273, so the tolerance is 5 * 85.3 = 426.
    return 5.0 * std::sqrt (trials * probability * (1.0 - probability));
}

// Checks whether the value times 100 lies within a thousandth of a whole number, which allows for
// floats that cannot hold a hundredth exactly.
bool isOnHundredths (float value)
{
    const double scaled = (double) value * 100.0;
    return std::abs (scaled - std::round (scaled)) < 1e-3;
}

// Restates the rounding rule apart from the code under test: round to hundredths, halves away from
// zero as std::round does, then clamp to -1..1.
float expectedQuantised (float value)
{
    const float rounded = std::round (value * 100.0f) / 100.0f;
    // Adding +0.0f turns a negative zero into positive zero, so -0.003, which rounds to -0.0, is
    // expected as +0.0.
    return (rounded < -1.0f ? -1.0f : std::min (1.0f, rounded)) + 0.0f;
}

// Seeds whose first draw (an integer below 5) picks the given step style.
std::vector<juce::int64> seedsForStyle (int style, int count)
{
    // Scans seeds from 1 upward and keeps each one whose twin's first nextInt (5) equals the
    // style. This mirrors the style draw that starts the random steps rule, so every seed returned
    // makes the rule pick that style.
    std::vector<juce::int64> seeds;
    for (juce::int64 seed = 1; (int) seeds.size() < count; ++seed)
    {
        juce::Random twin (seed);
        if (twin.nextInt (5) == style)
            seeds.push_back (seed);
    }
    return seeds;
}

// The Bars and Div combo items, in the order the length randomiser's indices refer to: index 5 is
// "6" and index 8 is "16".
const juce::StringArray barsItems { "1", "2", "3", "4", "5", "6", "8", "12", "16" };
const juce::StringArray divItems { "1", "2", "3", "4", "5", "6", "7", "8" };
} // namespace

//==============================================================================
TEST (PanelRules, StepEditNoticeNamesStepValueAndBlendPosition)
{
    // Each case sits on one side of a wording boundary. A rounded magnitude of 0.05 or less reads
    // as full blend, 0.06 to 0.99 as leaning to one input, and exactly 1 as that input alone; the
    // step number shown is one-based.
    struct Case { int step; float value; const char* expected; };
    const Case cases[] = {
        { 2, 0.5f, "Step 3: +0.50. Blend leaning to Audio 2." },
        { 15, -1.0f, "Step 16: -1.00. Audio 1 only, blend silent." },
        { 0, 1.0f, "Step 1: +1.00. Audio 2 only, blend silent." },
        { 0, 0.05f, "Step 1: +0.05. Full blend, no dry Audio 1 or 2." },
        { 0, 0.06f, "Step 1: +0.06. Blend leaning to Audio 2." },
        { 0, 0.99f, "Step 1: +0.99. Blend leaning to Audio 2." },
        { 0, -0.05f, "Step 1: -0.05. Full blend, no dry Audio 1 or 2." },
        { 0, -0.06f, "Step 1: -0.06. Blend leaning to Audio 1." },
        { 0, -0.99f, "Step 1: -0.99. Blend leaning to Audio 1." },
        { 0, 0.0f, "Step 1: +0.00. Full blend, no dry Audio 1 or 2." },
        // Negative zero, and what rounds to it, must not read "+-0.00".
        { 4, -0.0f, "Step 5: +0.00. Full blend, no dry Audio 1 or 2." },
        { 4, -0.003f, "Step 5: +0.00. Full blend, no dry Audio 1 or 2." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stepEditNotice (c.step, c.value), juce::String (c.expected)) << c.value;
}

TEST (PanelRules, QuantisedStepValuesAreHundredthsWithinRangeAndNeverNegativeZero)
{
    // 0.125 times 100 is exactly 12.5 in float, so these cases show halves rounding away from
    // zero; 1.7 and -3 show the clamp.
    struct Case { float in; float out; };
    const Case cases[] = {
        { 0.125f, 0.13f }, { -0.125f, -0.13f }, { 0.0277f, 0.03f }, { 1.7f, 1.0f }, { -3.0f, -1.0f }, { 0.994f, 0.99f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (quantiseStepValue (c.in), c.out) << c.in;

    // All three round to zero, and EXPECT_EQ cannot tell -0 from +0, hence the separate sign-bit
    // check.
    for (const float nearZero : { -0.0f, -0.001f, -0.0049f })
    {
        const float q = quantiseStepValue (nearZero);
        EXPECT_EQ (q, 0.0f);
        EXPECT_FALSE (std::signbit (q)) << nearZero;
    }
}

TEST (PanelRules, ShiftMovesEveryValueOneSlotAndWraps)
{
    // Distinct values i / 10, so each slot's origin can be told apart after a shift.
    StepValues start {};
    for (int i = 0; i < numSteps; ++i)
        start[(size_t) i] = (float) i / 10.0f;

    // +1 moves values towards the start: slot 0 takes slot 1's value, and the last slot takes the
    // first's.
    const auto left = shiftedSteps (start, +1);
    EXPECT_EQ (left[0], start[1]);
    EXPECT_EQ (left[14], start[15]);
    EXPECT_EQ (left[15], start[0]);

    const auto right = shiftedSteps (start, -1);
    EXPECT_EQ (right[0], start[15]);
    EXPECT_EQ (right[1], start[0]);

    // Sixteen shifts in the same direction bring every value back to its slot.
    for (const int direction : { +1, -1 })
    {
        auto steps = start;
        for (int i = 0; i < numSteps; ++i)
            steps = shiftedSteps (steps, direction);
        EXPECT_EQ (steps, start) << direction;
    }
}

TEST (PanelRules, LengthNoticeReducesOnlyWholeRatios)
{
    struct Case { const char* bars; const char* div; const char* expected; };
    // A whole ratio collapses to a count (16 / 8 gives 2 bars, and 1 is singular). Any other ratio
    // is kept as written, not reduced: 12 / 8 stays, rather than becoming 3 / 2. An empty Bars
    // counts as 0 and an empty Div as 1.
    const Case cases[] = {
        { "4", "1", "Length: 4 bars" },    { "2", "2", "Length: 1 bar" },   { "1", "2", "Length: 1/2 bars" },
        { "12", "8", "Length: 12/8 bars" }, { "16", "8", "Length: 2 bars" }, { "1", "1", "Length: 1 bar" },
        { "3", "2", "Length: 3/2 bars" },  { "6", "3", "Length: 2 bars" },  { "", "1", "Length: 0 bars" },
        { "4", "", "Length: 4 bars" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lengthNotice (c.bars, c.div), juce::String (c.expected)) << c.bars << " / " << c.div;
}

TEST (PanelRules, FixedNoticeTexts)
{
    EXPECT_EQ (shiftNotice (+1), "Steps shifted left. Each step's value moves one slot left, wrapping around at the start.");
    EXPECT_EQ (shiftNotice (-1), "Steps shifted right. Each step's value moves one slot right, wrapping around at the end.");
    EXPECT_EQ (clearStepsNotice(), "Steps cleared. All 16 step values reset to 0. Morph sits at its centre value while the sequencer plays.");
    EXPECT_EQ (modulatorSwitchNotice (true), "Modulator: On. Sequencer drives the Morph dial through the 16 step values.");
    EXPECT_EQ (modulatorSwitchNotice (false), "Modulator: Off. Sequencer bypassed. Morph dial is controlled manually.");
    EXPECT_EQ (modulatorRandomisedNotice(), "Modulator randomized. All 16 step values, length, and smoothing set to new random values.");
    EXPECT_EQ (randomStepsNotice ("pulse"), "Random: pulse");
    EXPECT_EQ (directionNotice (0), "Direction 1 > 2: Audio 1 modulates Audio 2. Default routing.");
    EXPECT_EQ (directionNotice (1), "Direction 2 > 1: Audio 2 modulates Audio 1. Roles swapped.");
    // 42.9 shows as 42: the percentage is cut off, not rounded.
    EXPECT_EQ (morphValueText (42.9), "Morph: 42%");
}

//==============================================================================
TEST (PanelRules, MorphSetsTheThreeLevels)
{
    struct Case { double morph; float fx, s1, s2; };
    // The cases trace a piecewise-linear rule. Below 50, fx is 2m and signal1 is 100 - 2m; above
    // 50, signal2 is 2m - 100 and fx is 200 - 2m. Worked: morph 10 gives fx 20 and signal1 80.
    const Case cases[] = {
        { 0.0, 0.0f, 100.0f, 0.0f }, { 25.0, 50.0f, 50.0f, 0.0f }, { 50.0, 100.0f, 0.0f, 0.0f },
        { 75.0, 50.0f, 0.0f, 50.0f }, { 100.0, 0.0f, 0.0f, 100.0f }, { 10.0, 20.0f, 80.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto levels = mixLevelsForMorph (c.morph);
        EXPECT_NEAR (levels.fxLevel, c.fx, kRuleTolerance) << c.morph;
        EXPECT_NEAR (levels.signal1, c.s1, kRuleTolerance) << c.morph;
        EXPECT_NEAR (levels.signal2, c.s2, kRuleTolerance) << c.morph;
    }
}

TEST (PanelRules, FollowedMorphIsTheStepValueGlidingInByTheSmoothing)
{
    // The cases read a step value v as the Morph position (v + 1) * 50: -1 is 0, 0.5 is 75, 0.6 is
    // 80 and 1 is 100. Phase is the fraction of the 16-step cycle, so step 4 covers 4/16 to 5/16.
    StepValues steps {};
    steps[3] = -1.0f;
    steps[4] = 0.5f;

    // Smoothing 0: the step's own value anywhere in the step.
    for (const double withinStep : { 0.0, 0.5, 0.999 })
    {
        // Phase (4 + w) / 16 lies in step 4 for each w below 1.
        const auto shown = followedMorphValue (steps, (4.0 + withinStep) / 16.0, 0.0, 1.0f, 0.0);
        ASSERT_TRUE (shown.has_value());
        EXPECT_NEAR (*shown, 75.0, kRuleTolerance) << withinStep;
    }

    // Smoothing 100 from -1 to +1, halfway through the step: the middle.
    steps[4] = 1.0f;
    // Glides from step 3's -1 (Morph 0) to step 4's +1 (Morph 100).
    auto shown = followedMorphValue (steps, 4.5 / 16.0, 100.0, 1.0f, 0.0);
    ASSERT_TRUE (shown.has_value());
    EXPECT_NEAR (*shown, 50.0, kRuleTolerance);

    // Smoothing 50 at the step's start: halfway between the previous value and this one.
    shown = followedMorphValue (steps, 4.0 / 16.0, 50.0, 1.0f, 0.0);
    ASSERT_TRUE (shown.has_value());
    EXPECT_NEAR (*shown, 50.0, kRuleTolerance);

    // The first step glides in from the last one.
    StepValues wrap {};
    wrap[15] = -1.0f;
    wrap[0] = 1.0f;
    // Phase 0 is the start of step 0, whose previous step is step 15, with its -1 (Morph 0).
    shown = followedMorphValue (wrap, 0.0, 100.0, 1.0f, 0.0);
    ASSERT_TRUE (shown.has_value());
    EXPECT_NEAR (*shown, 0.0, kRuleTolerance);
}

TEST (PanelRules, FollowedMorphEasesFromTheReleasedDragValueByTheResumeWeight)
{
    StepValues steps {};
    steps[8] = 0.6f; // the Morph position 80
    const double phase = 8.5 / 16.0;

    struct Case { float weight; double expected; };
    // Worked: the drag left Morph at 30 and the step calls for 80, so weight 0.5 shows 30 + 0.5 *
    // 50 = 55. A weight above 1 shows no more than the step's own value.
    for (const auto& c : { Case { 0.0f, 30.0 }, Case { 0.5f, 55.0 }, Case { 1.0f, 80.0 }, Case { 1.5f, 80.0 } })
    {
        const auto shown = followedMorphValue (steps, phase, 0.0, c.weight, 30.0);
        ASSERT_TRUE (shown.has_value());
        EXPECT_NEAR (*shown, c.expected, kRuleTolerance) << c.weight;
    }
}

TEST (PanelRules, FollowedMorphNeedsAPhaseInsideTheCycle)
{
    StepValues steps {};
    // Only phases from 0 up to, but not including, 1 give a value. The end of the cycle,
    // negatives, a phase past it and NaN all give none.
    for (const double phase : { 1.0, -1.0, -0.0001, 2.5, std::nan ("") })
        EXPECT_FALSE (followedMorphValue (steps, phase, 0.0, 1.0f, 0.0).has_value()) << phase;

    EXPECT_TRUE (followedMorphValue (steps, 0.0, 0.0, 1.0f, 0.0).has_value());
    EXPECT_TRUE (followedMorphValue (steps, 0.999, 0.0, 1.0f, 0.0).has_value());
}

TEST (PanelRules, FollowedMorphPlaysANonFiniteStepAsZero)
{
    StepValues steps {};
    // Smoothing is 50 and every finite neighbour is 0, so if each non-finite step plays as 0,
    // every point of steps 2 and 3 shows Morph 50.
    steps[2] = std::numeric_limits<float>::quiet_NaN();
    steps[3] = std::numeric_limits<float>::infinity();

    for (const double phase : { 2.5 / 16.0, 3.5 / 16.0 })
    {
        const auto shown = followedMorphValue (steps, phase, 50.0, 1.0f, 0.0);
        ASSERT_TRUE (shown.has_value());
        EXPECT_NEAR (*shown, 50.0, kRuleTolerance) << phase;
    }
}

//==============================================================================
TEST (PanelRules, ModeArrowsWrapRoundTheTable)
{
    // Index 21 is the last row (XOR), so +1 wraps to row 0, and -1 from row 0 wraps to row 21.
    EXPECT_STREQ (modeTable[(size_t) steppedModeIndex (numModes, 21, +1)].name, "Classic Vocoder");
    EXPECT_STREQ (modeTable[(size_t) steppedModeIndex (numModes, 0, -1)].name, "XOR");
    EXPECT_EQ (steppedModeIndex (numModes, 5, +1), 6);
    EXPECT_EQ (steppedModeIndex (numModes, 5, -1), 4);
    // An empty table gives -1 rather than an index.
    EXPECT_EQ (steppedModeIndex (0, 3, +1), -1);
}

TEST (PanelRules, DirectionButtonIsHiddenForTheSymmetricMathModes)
{
    // The seven math modes whose two inputs play symmetric parts. Each row must match this list by
    // name, and indices outside the table hide nothing.
    const std::set<juce::String> hidden { "Ring Modulation (RM)", "Min", "Max", "Add", "Subtract",
                                          "Absolute Difference", "XOR" };
    for (int i = 0; i < numModes; ++i)
        EXPECT_EQ (modeHidesDirection (i), hidden.count (modeTable[(size_t) i].name) == 1) << modeTable[(size_t) i].name;

    EXPECT_FALSE (modeHidesDirection (-1));
    EXPECT_FALSE (modeHidesDirection (numModes));
}

TEST (PanelRules, ModeInfoTextIsNameAndDescription)
{
    EXPECT_EQ (modeInfoText (21), "Mode: XOR. Bitwise XOR of the two signals. Crunchy, glitchy and unpredictable: "
                                  "the most aggressive math operator.");
    EXPECT_TRUE (modeInfoText (-1).isEmpty());
    EXPECT_TRUE (modeInfoText (numModes).isEmpty());
}

TEST (PanelRules, DirectionChoiceAndCycle)
{
    // The parameter value is rounded to the nearest choice and held inside 0 to count - 1: 1.4
    // gives 1, 7 gives 2 and -1 gives 0.
    EXPECT_EQ (directionChoiceIndex (2.0f, 3), 2);
    EXPECT_EQ (directionChoiceIndex (1.4f, 3), 1);
    EXPECT_EQ (directionChoiceIndex (7.0f, 3), 2);
    EXPECT_EQ (directionChoiceIndex (-1.0f, 3), 0);

    // Cycling only alternates between 0 and 1.
    EXPECT_EQ (nextDirectionIndex (0), 1);
    EXPECT_EQ (nextDirectionIndex (1), 0);
    EXPECT_EQ (nextDirectionIndex (2), 0); // "1 > 1" goes to "1 > 2"
}

//==============================================================================
TEST (PanelRules, RandomModeFollowsTheTableWeights)
{
    // Weights: 4 for the three vocoders and FM, 1 for the eight rows under "Math", 2 elsewhere.
    int expectedWeights[numModes];
    for (int i = 0; i < numModes; ++i)
    {
        const juce::String name (modeTable[(size_t) i].name);
        // Rows 0 to 2 and FM weigh 4, rows 14 to 21 weigh 1 and the ten others weigh 2: 16 + 8 +
        // 20 = 44, the divisor used below.
        expectedWeights[i] = (i <= 2 || name == "Frequency Modulation (FM)") ? 4 : (i >= 14 ? 1 : 2);
    }

    // 88000 trials give 2000 expected draws per unit of weight, so 1000 for the lightest rows.
    constexpr int trials = 88000;
    int counts[numModes] {};
    // A fixed seed makes the counts the same on every run.
    juce::Random random (20261217);
    for (int n = 0; n < trials; ++n)
    {
        const int row = drawRandomModeIndex (random);
        ASSERT_GE (row, 0);
        ASSERT_LT (row, numModes);
        ++counts[row];
    }

    for (int i = 0; i < numModes; ++i)
    {
        // A row's expected share is its weight over the total of 44.
        const double p = expectedWeights[i] / 44.0;
        EXPECT_NEAR (counts[i], trials * p, binomialTolerance (trials, p)) << modeTable[(size_t) i].name;
    }
}

TEST (PanelRules, EachSingleDrawRuleTakesExactlyOneNumber)
{
    // The panel chains these draws; each must take exactly the number its rule names, so the
    // generator is where a twin that made that one draw stands.
    for (juce::int64 seed = 1; seed <= 50; ++seed)
    {
        // Generator a runs each rule, while b makes the single call the rule is defined to make.
        // Their next outputs match only if every rule advanced a by exactly that one draw.
        juce::Random a (seed), b (seed);
        drawRandomModeIndex (a);
        b.nextInt (44);
        drawDialValue (a, 0.0, 10.0, 1.0);
        b.nextDouble();
        drawMathDrive (a);
        b.nextDouble();
        drawRandomDirection (a);
        b.nextFloat();
        drawModulatorOnForAll (a);
        b.nextFloat();
        ASSERT_EQ (a.nextInt(), b.nextInt()) << seed;
    }
}

TEST (PanelRules, RandomModePicksTheRowWhoseWeightSpanHoldsTheDraw)
{
    for (juce::int64 seed = 1; seed <= 200; ++seed)
    {
        juce::Random random (seed), twin (seed);
        // Walks the table, subtracting each row's weight until the draw falls inside a row's span.
        // Worked: a draw of 9 passes row 0 (0..3) and row 1 (4..7) and lands in row 2.
        int r = twin.nextInt (44);
        int expected = 0;
        while (r >= modeTable[(size_t) expected].weight)
            r -= modeTable[(size_t) expected++].weight;
        EXPECT_EQ (drawRandomModeIndex (random), expected) << seed;
    }
}

TEST (PanelRules, BlendDialsAreTheFortyContinuousControlsOfTheAlgorithms)
{
    std::set<juce::String> ids;
    // Each id must name a continuous parameter of the layout. The set keeps distinct ids, so its
    // size equals numBlendDials only if no id repeats.
    for (const char* id : randomisedBlendDialIds)
    {
        const auto* definition = findParameterDefinition (id);
        ASSERT_NE (definition, nullptr) << id;
        EXPECT_EQ (definition->kind, ParameterKind::continuous) << id;
        ids.insert (id);
    }
    EXPECT_EQ (ids.size(), (size_t) numBlendDials);
    // The list's order is fixed at both ends.
    EXPECT_STREQ (randomisedBlendDialIds.front(), "resolution");
    EXPECT_STREQ (randomisedBlendDialIds.back(), "fmFeedback");

    // Every dial any mode shows is among them.
    for (const auto& set : dialSlotTable)
        for (const auto& slot : set)
            if (slot.paramId != nullptr)
                EXPECT_EQ (ids.count (slot.paramId), 1u) << slot.paramId;
}

TEST (PanelRules, DialValuesLieOnTheirGridInsideTheirRange)
{
    juce::Random random (7);
    for (const char* id : randomisedBlendDialIds)
    {
        if (juce::String (id) == "mathDrive")
            continue; // drawn by its own rule

        const auto* definition = findParameterDefinition (id);
        ASSERT_NE (definition, nullptr) << id;
        // Start, end and interval come from the parameter's own definition, so each dial is
        // checked against its own range and grid.
        const double lo = definition->start, hi = definition->end, step = definition->step;

        for (int n = 0; n < 500; ++n)
        {
            const double v = drawDialValue (random, lo, hi, step);
            ASSERT_GE (v, lo) << id;
            ASSERT_LE (v, hi) << id;
            // A step of 0 means no grid, so only the range is checked.
            if (step > 0.0)
            {
                // The interval is a float (0.1f is not 0.1), so the top of the range can sit
                // a few millionths of a step off the grid after the clamp.
                const double steps = (v - lo) / step;
                ASSERT_NEAR (steps, std::round (steps), 1e-4) << id << " " << v;
            }
        }
    }
}

TEST (PanelRules, DialValuesAreUniformOverTheGrid)
{
    // 0..10 in steps of 1: the ends take half a step's share each (0.05), the inner values 0.1.
    constexpr int trials = 40000;
    // One bucket per whole value from 0 to 10; with a grid of step 1 from 0, each value is its own
    // index.
    int counts[11] {};
    juce::Random random (99);
    for (int n = 0; n < trials; ++n)
    {
        const double v = drawDialValue (random, 0.0, 10.0, 1.0);
        ++counts[(int) v];
    }
    for (int k = 0; k <= 10; ++k)
    {
        const double p = (k == 0 || k == 10) ? 0.05 : 0.1;
        EXPECT_NEAR (counts[k], trials * p, binomialTolerance (trials, p)) << k;
    }

    // No interval: continuous, mean at the middle.
    double sum = 0.0;
    for (int n = 0; n < trials; ++n)
        sum += drawDialValue (random, -12.0, 12.0, 0.0);
    // A uniform draw over a span of 24 has standard deviation 24 / sqrt (12). The mean of 40000
    // draws may stray by 5 standard errors, about 0.17.
    EXPECT_NEAR (sum / trials, 0.0, 5.0 * 24.0 / std::sqrt (12.0 * trials));
}

TEST (PanelRules, MathDriveIsAWholeNumberUpToFiftyFavouringSmallValues)
{
    constexpr int trials = 40000;
    int zeros = 0, aboveHalf = 0;
    juce::Random random (3);
    for (int n = 0; n < trials; ++n)
    {
        const double v = drawMathDrive (random);
        ASSERT_EQ (v, std::round (v));
        ASSERT_GE (v, 0.0);
        ASSERT_LE (v, 50.0);
        zeros += v == 0.0 ? 1 : 0;
        aboveHalf += v >= 25.0 ? 1 : 0;
    }
    // 0 when 50 d^2 < 0.5, d < 0.1; 25 or more when 50 d^2 >= 24.5, d >= 0.7.
    EXPECT_NEAR (zeros, trials * 0.1, binomialTolerance (trials, 0.1));
    // Tolerances: 5 * sqrt (40000 * 0.1 * 0.9) = 300 around 4000 zeros, and 5 * sqrt (40000 * 0.3
    // * 0.7) = 458 around 12000 draws of 25 or more.
    EXPECT_NEAR (aboveHalf, trials * 0.3, binomialTolerance (trials, 0.3));
}

TEST (PanelRules, DirectionSwapsOneTimeInThreeAndAllSwitchesTheModulatorOnSixInTen)
{
    constexpr int trials = 30000;
    int swapped = 0, switchedOn = 0;
    juce::Random random (11);
    for (int n = 0; n < trials; ++n)
    {
        const int direction = drawRandomDirection (random);
        ASSERT_TRUE (direction == 0 || direction == 1);
        // Direction 0 or 1 adds straight into the swap count.
        swapped += direction;
        switchedOn += drawModulatorOnForAll (random) ? 1 : 0;
    }
    // Worked: 10000 swaps are expected in 30000, give or take 5 * sqrt (30000 * 2/9) = 408.
    EXPECT_NEAR (swapped, trials / 3.0, binomialTolerance (trials, 1.0 / 3.0));
    EXPECT_NEAR (switchedOn, trials * 0.6, binomialTolerance (trials, 0.6));
}

//==============================================================================
TEST (PanelRules, RandomStepsAreRoundedWithinRangeInFiveEvenlyChosenStyles)
{
    // Indexed by style number; each result's name must match its number.
    const char* names[] = { "walk", "pattern", "accent", "pulse", "curve" };
    constexpr int trials = 10000;
    int counts[5] {};
    juce::Random random (2024);
    for (int n = 0; n < trials; ++n)
    {
        const auto result = drawRandomSteps (random);
        ASSERT_GE (result.style, 0);
        ASSERT_LT (result.style, 5);
        ++counts[result.style];
        ASSERT_EQ (result.styleName, names[result.style]);
        for (const float v : result.values)
        {
            ASSERT_GE (v, -1.0f);
            ASSERT_LE (v, 1.0f);
            ASSERT_TRUE (isOnHundredths (v)) << v;
            // A rounded value may be -0.0, which compares equal to 0, so the sign bit is checked
            // as well.
            ASSERT_FALSE (v == 0.0f && std::signbit (v));
        }
    }
    for (int s = 0; s < 5; ++s)
        EXPECT_NEAR (counts[s], trials * 0.2, binomialTolerance (trials, 0.2)) << names[s];
}

TEST (PanelRules, WalkStepsMatchTheirDefinitionDrawForDraw)
{
    for (const auto seed : seedsForStyle (0, 40))
    {
        juce::Random random (seed), twin (seed);
        // Consumes the style draw, which these seeds fix at 0 (walk).
        twin.nextInt (5);
        StepValues expected {};
        // The walk's definition: it starts anywhere in -0.8 to 0.8. For each step, the rounded
        // current value is kept, then a move of up to 0.3 either way is added and clamped to
        // -1..1.
        float v = twin.nextFloat() * 1.6f - 0.8f;
        for (int i = 0; i < numSteps; ++i)
        {
            expected[(size_t) i] = expectedQuantised (v);
            // A move is drawn after the sixteenth step too, so the walk takes 17 numbers after the
            // style, and the final check requires the rule to take the same number.
            const float next = v + twin.nextFloat() * 0.6f - 0.3f;
            v = next < -1.0f ? -1.0f : std::min (1.0f, next);
        }

        const auto result = drawRandomSteps (random);
        ASSERT_EQ (result.style, 0);
        EXPECT_EQ (result.values, expected) << seed;

        // Never more than 0.3 between neighbours before rounding: 0.31 after.
        for (int i = 1; i < numSteps; ++i)
            EXPECT_LE (std::abs (result.values[(size_t) i] - result.values[(size_t) i - 1]), 0.31f + 1e-5f);

        // The draws end where the definition's do: the length randomiser comes next.
        EXPECT_EQ (random.nextInt(), twin.nextInt()) << seed;
    }
}

TEST (PanelRules, CurveStepsMatchTheirDefinitionDrawForDraw)
{
    std::set<int> shapesSeen;
    for (const auto seed : seedsForStyle (4, 60))
    {
        juce::Random random (seed), twin (seed);
        twin.nextInt (5);
        // The shape is drawn before the phase, and the phase is drawn whatever the shape, so every
        // curve takes 18 numbers after the style.
        const int shape = twin.nextInt (5);
        const float phase = twin.nextFloat() * 6.2831855f;
        shapesSeen.insert (shape);

        StepValues expected {};
        for (int i = 0; i < numSteps; ++i)
        {
            const float t = (float) i / 15.0f;
            // Shapes 0 and 1 ramp up and down across the sixteen steps. Shapes 2 and 3 are a
            // parabola that peaks at +1 or dips to -1 at t = 0.5 (8 * 0.25 - 1 = 1). Shape 4 is
            // two sine periods from the drawn phase. Each step then gets jitter of up to 0.08
            // either way.
            const float base = shape == 0 ? 2.0f * t - 1.0f
                             : shape == 1 ? 1.0f - 2.0f * t
                             : shape == 2 ? 8.0f * t * (1.0f - t) - 1.0f
                             : shape == 3 ? 1.0f - 8.0f * t * (1.0f - t)
                                          : std::sin (4.0f * 3.14159265f * t + phase);
            expected[(size_t) i] = expectedQuantised (base + twin.nextFloat() * 0.16f - 0.08f);
        }

        const auto result = drawRandomSteps (random);
        ASSERT_EQ (result.style, 4);
        // Compared to a hundredth plus a little, since a value near a half-hundredth may round
        // either way between the two float computations.
        for (int i = 0; i < numSteps; ++i)
            EXPECT_NEAR (result.values[(size_t) i], expected[(size_t) i], 0.0101f) << seed << " step " << i;
        EXPECT_EQ (random.nextInt(), twin.nextInt()) << seed;
    }
    // Sixty seeds must between them reach all five shapes.
    EXPECT_EQ (shapesSeen.size(), 5u);
}

TEST (PanelRules, PatternStartsWithItsMotifUnchangedAndRepeatsItInOneOfFiveForms)
{
    for (const auto seed : seedsForStyle (1, 200))
    {
        juce::Random random (seed), twin (seed);
        twin.nextInt (5);
        // A motif of 4 or 8 values, each anywhere in -1 to 1, drawn right after its length.
        const int length = twin.nextInt (2) == 0 ? 4 : 8;
        std::vector<float> motif;
        for (int j = 0; j < length; ++j)
            motif.push_back (twin.nextFloat() * 2.0f - 1.0f);

        const auto values = drawRandomSteps (random).values;

        for (int j = 0; j < length; ++j)
            ASSERT_EQ (values[(size_t) j], expectedQuantised (motif[(size_t) j])) << seed;

        // Blocks after the first: 3 more for a 4-step motif, 1 more for an 8-step one.
        for (int r = 1; r < numSteps / length; ++r)
        {
            const auto block = [&] (int j) { return values[(size_t) (r * length + j)]; };
            const auto matches = [&] (auto&& form) {
                for (int j = 0; j < length; ++j)
                    if (std::abs (block (j) - expectedQuantised (form (j))) > 1e-6f)
                        return false;
                return true;
            };
            // A block may match several forms at once; the test needs only one.
            const bool same = matches ([&] (int j) { return motif[(size_t) j]; });
            const bool reversed = matches ([&] (int j) { return motif[(size_t) (length - 1 - j)]; });
            const bool inverted = matches ([&] (int j) { return -motif[(size_t) j]; });

            // Raised by 0.3 to 0.5, or lowered by as much, one offset for the whole block
            // (clamped at the ends; a hundredth of slack for rounding at the limits).
            bool offset = false;
            for (const bool raised : { true, false })
            {
                // Bounds on each value: the motif value moved by the offset's limits, rounded as
                // the rule rounds.
                const float low = raised ? 0.3f : -0.5f, high = raised ? 0.5f : -0.3f;
                bool all = true;
                for (int j = 0; j < length && all; ++j)
                    all = block (j) >= expectedQuantised (motif[(size_t) j] + low) - 0.0101f
                       && block (j) <= expectedQuantised (motif[(size_t) j] + high) + 0.0101f;
                offset = offset || all;
            }

            EXPECT_TRUE (same || reversed || inverted || offset) << seed << " repetition " << r;
        }
    }
}

TEST (PanelRules, AccentsArePositiveAtKAndKPlusEightWithTheSignedPairBetween)
{
    for (const auto seed : seedsForStyle (2, 300))
    {
        juce::Random random (seed), twin (seed);
        twin.nextInt (5);
        // Flip, the accent position k and tails are drawn in this order, as the rule's definition
        // makes them.
        const int flip = twin.nextInt (2);
        const int p = twin.nextInt (100);
        // Worked: p below 15 gives k = 1, below 30 gives 2 and below 45 gives 3, while the other
        // 55 of 100 give 0. For example, p = 20 puts accents at 2 and 10 and the signed pair at 6
        // and 14.
        const int k = p < 15 ? 1 : p < 30 ? 2 : p < 45 ? 3 : 0;
        // Tails come with probability 0.6.
        const bool tails = twin.nextFloat() < 0.6f;

        const auto values = drawRandomSteps (random).values;

        for (const int at : { k, k + 8 })
        {
            EXPECT_GE (values[(size_t) at], 0.7f) << seed;
            EXPECT_LE (values[(size_t) at], 1.0f) << seed;
        }
        for (const int at : { k + 4, k + 12 })
        {
            const float magnitude = std::abs (values[(size_t) at]);
            EXPECT_GE (magnitude, 0.7f) << seed;
            // A nonzero flip makes the pair positive; a zero flip makes it negative.
            EXPECT_EQ (values[(size_t) at] > 0.0f, flip != 0) << seed;
        }

        // Without tails everything else is low noise.
        if (! tails)
            for (int i = 0; i < numSteps; ++i)
                if ((i - k) % 4 != 0)
                    EXPECT_LE (std::abs (values[(size_t) i]), 0.2f) << seed;
    }
}

TEST (PanelRules, PulsesAreSpreadEvenlyAtFullHeight)
{
    for (const auto seed : seedsForStyle (3, 300))
    {
        juce::Random random (seed), twin (seed);
        twin.nextInt (5);
        // Between 4 and 7 pulses.
        const int count = twin.nextInt (4) + 4;

        const auto values = drawRandomSteps (random).values;

        std::set<int> positions;
        // Worked: 6 pulses sit at 16q / 6 rounded down, which gives steps 0, 2, 5, 8, 10 and 13.
        for (int q = 0; q < count; ++q)
            positions.insert ((16 * q) / count);

        for (int i = 0; i < numSteps; ++i)
        {
            const float magnitude = std::abs (values[(size_t) i]);
            if (positions.count (i) != 0)
                EXPECT_GE (magnitude, 0.8f) << seed << " step " << i;
            else
                EXPECT_LE (magnitude, 0.75f) << seed << " step " << i; // a tail or faint noise
        }
    }
}

//==============================================================================
namespace
{
// The first draws of the length randomiser, by its definition: the Bars and Div indices
// before any correction.
std::pair<int, int> firstLengthDraws (juce::Random& twin)
{
    // The bars index counts draws of 0.5 or more before the first one below 0.5, up to index 8
    // ("16"), where no further draw is made. Index n below 8 thus has a chance of 1 / 2^(n+1).
    int bars = 0;
    while (bars < 8 && twin.nextFloat() >= 0.5f)
        ++bars;
    const float f = twin.nextFloat();
    // The Div index is "1" half the time and "2" or "3" a quarter of the time each; higher Div
    // items are never drawn.
    return { bars, f < 0.5f ? 0 : f < 0.75f ? 1 : 2 };
}

double expectedSmoothing (juce::Random& twin)
{
    // The 100 branch makes one draw and the other branch two, so the generator stays in step with
    // the rule either way.
    return twin.nextFloat() < 0.75f ? 100.0 : twin.nextDouble() * 100.0;
}

// A seed whose first length draws give these indices.
juce::int64 seedForLength (int bars, int div, juce::int64 after = 0)
{
    // Starts after `after`, so passing back the last seed found gives a fresh seed each time.
    for (juce::int64 seed = after + 1;; ++seed)
    {
        juce::Random twin (seed);
        if (firstLengthDraws (twin) == std::make_pair (bars, div))
            return seed;
    }
}
} // namespace

TEST (PanelRules, LengthRandomiserWorkedExamples)
{
    {
        // Bars "6", Div "2": the whole ratio 3 sets Div "1"; 6 is above 4, so Bars "1", Div "1".
        const auto seed = seedForLength (5, 1);
        juce::Random random (seed), twin (seed);
        // The twin takes the same first draws, so its next draws are the ones the rule makes after
        // them.
        firstLengthDraws (twin);
        const auto result = drawLengthAndSmoothing (random, barsItems, divItems);
        EXPECT_EQ (result.barsIndex, 0);
        EXPECT_EQ (result.divIndex, 0);
        EXPECT_EQ (result.smoothing, expectedSmoothing (twin));
        // The smoothing was the last draw the rule made.
        EXPECT_EQ (random.nextInt(), twin.nextInt());
    }
    {
        // Bars "3", Div "2": 3/2 bars stays, with no further draw before the smoothing.
        const auto seed = seedForLength (2, 1);
        juce::Random random (seed), twin (seed);
        firstLengthDraws (twin);
        const auto result = drawLengthAndSmoothing (random, barsItems, divItems);
        EXPECT_EQ (result.barsIndex, 2);
        EXPECT_EQ (result.divIndex, 1);
        EXPECT_EQ (result.smoothing, expectedSmoothing (twin));
    }
    {
        // Bars "4", Div "1": the ratio 4 is above 2, so one draw decides between 4 bars and 1.
        int kept = 0, reset = 0;
        juce::int64 seed = 0;
        for (int n = 0; n < 40; ++n)
        {
            seed = seedForLength (3, 0, seed);
            juce::Random random (seed), twin (seed);
            firstLengthDraws (twin);
            const bool resets = twin.nextFloat() < 0.5f;
            const auto result = drawLengthAndSmoothing (random, barsItems, divItems);
            EXPECT_EQ (result.barsIndex, resets ? 0 : 3) << seed;
            EXPECT_EQ (result.divIndex, 0) << seed;
            EXPECT_EQ (result.smoothing, expectedSmoothing (twin)) << seed;
            (resets ? reset : kept) += 1;
        }
        // Forty seeds must show both outcomes.
        EXPECT_GT (kept, 0);
        EXPECT_GT (reset, 0);
    }
}

TEST (PanelRules, LengthRandomiserKeepsASubBarDivHalfOfTheTime)
{
    // Bars "1" with Div "3": the ratio 1/3 is below 1, and one draw keeps Div "3" or sets "1".
    int kept = 0;
    constexpr int trials = 400;
    juce::int64 seed = 0;
    for (int n = 0; n < trials; ++n)
    {
        seed = seedForLength (0, 2, seed);
        juce::Random random (seed), twin (seed);
        firstLengthDraws (twin);
        // A draw below 0.5 sets Div "1"; otherwise "3" stays.
        const bool resets = twin.nextFloat() < 0.5f;
        const auto result = drawLengthAndSmoothing (random, barsItems, divItems);
        ASSERT_EQ (result.barsIndex, 0);
        ASSERT_EQ (result.divIndex, resets ? 0 : 2) << seed;
        ASSERT_EQ (result.smoothing, expectedSmoothing (twin)) << seed;
        kept += result.divIndex == 2 ? 1 : 0;
    }
    // Worked: 200 are expected of 400, with tolerance 5 * sqrt (400 * 0.25) = 50.
    EXPECT_NEAR (kept, trials * 0.5, binomialTolerance (trials, 0.5));
}

TEST (PanelRules, RandomLengthIsNeverAboveFourBarsAndSmoothingIsMostlyFull)
{
    constexpr int trials = 20000;
    int fullSmoothing = 0;
    juce::Random random (5);
    for (int n = 0; n < trials; ++n)
    {
        const auto result = drawLengthAndSmoothing (random, barsItems, divItems);
        ASSERT_GE (result.barsIndex, 0);
        ASSERT_LT (result.barsIndex, barsItems.size());
        ASSERT_GE (result.divIndex, 0);
        ASSERT_LE (result.divIndex, 2);
        // The length in bars is Bars over Div; for example "12" over "3" is 4, the most allowed.
        const double bars = barsItems[result.barsIndex].getDoubleValue() / divItems[result.divIndex].getDoubleValue();
        ASSERT_LE (bars, 4.0);
        ASSERT_GE (result.smoothing, 0.0);
        ASSERT_LE (result.smoothing, 100.0);
        fullSmoothing += result.smoothing == 100.0 ? 1 : 0;
    }
    // Worked: 15000 are expected of 20000, with tolerance 5 * sqrt (20000 * 0.1875) = 306.
    EXPECT_NEAR (fullSmoothing, trials * 0.75, binomialTolerance (trials, 0.75));
}

//==============================================================================
TEST (PanelRules, Mod2TargetNoticeNamesTheSlotOrSaysItIsUnused)
{
    // The two vocoders' rows, by position in the mode table.
    const int fftVocoder = 1, distortedVocoder = 2;
    EXPECT_EQ (mod2TargetNotice (fftVocoder, 0), "Mod 2 target: Dial 1: Resolution");
    EXPECT_EQ (mod2TargetNotice (fftVocoder, 4),
               "Mod 2 target: Dial 5 not used by this mode. Modulator does nothing until the mode changes or "
               "another target is picked.");
    EXPECT_EQ (mod2TargetNotice (distortedVocoder, 4), "Mod 2 target: Dial 5: HF Emphasis");
    // A row outside the table counts as the first algorithm.
    EXPECT_EQ (mod2TargetNotice (-1, 0), "Mod 2 target: Dial 1: Resolution");
}
