/*
 * Pins the processor's whole parameter layout to a hand-written table. Each parameter's order, ID,
 * name, kind, range, step, skew, default and choice items are checked, along with JUCE flags such
 * as automation and version hint. expectedParameters lists sixty entries in the order
 * getParameters must return them, and the first test walks both lists together, choosing its
 * checks by Kind. The other tests trace worked values through the skewed ranges, and confirm that
 * steps snap raw values set through the fixture and that choices read as item indices.
 */
#include "ProcessorTestSupport.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
// Range numbers are floats in the parameter set, so they compare exactly.
constexpr float kSkewMidpointTolerance = 0.05f; // Hz or ms: the worked values are rounded
// JUCE keeps values normalised; a denormalised default comes back a few parts in 1e7 off.
constexpr float kRoundTripRelativeTolerance = 1.0e-5f;

// The allowed error scales with the value but never drops below the base tolerance. For example,
// expected 8000 allows 0.08, while expected 0 or -0.3 allows 1e-5.
void expectRoundTripped (float actual, float expected)
{
    EXPECT_NEAR (actual, expected, kRoundTripRelativeTolerance * std::max (1.0f, std::abs (expected)));
}

// Chooses which JUCE parameter class the entry must cast to and which checks apply to it.
enum class Kind { floating, choice, toggle };

struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    // These are only meaningful for floating entries and are zero otherwise. A step of 0 means a
    // continuous range, and a skew below 1 moves the low values toward the middle of the control.
    float start, end, step, skew;
    float defaultValue; // raw value; the item index for a choice
    // The expected choice items in order; empty for other kinds.
    juce::StringArray items;
};

// The order is the same as the catalogue rows, so a mode's raw value is its row index.
const juce::StringArray modeNames { "Classic Vocoder", "FFT Vocoder", "Distorted Vocoder", "Frequency Splice",
                                    "Spectral Gate", "Phase Swap", "Bin Interleave", "Frequency Modulation (FM)",
                                    "Amplitude Modulation (AM)", "Ring Modulation (RM)", "Scrub", "Probabilistic",
                                    "Sidechain Duck", "Amplitude Follow", "Min", "Max", "Add", "Subtract",
                                    "Absolute Difference", "Divide", "Sign Multiply", "XOR" };
// Item 2, "1 > 1", is the direction the routing tests select with raw value 2.
const juce::StringArray directions { "1 > 2", "2 > 1", "1 > 1" };
// Nine items that skip 7 and jump to 12 and 16, so index and bar count part ways from index 6,
// which reads "8".
const juce::StringArray bars { "1", "2", "3", "4", "5", "6", "8", "12", "16" };
const juce::StringArray dividers { "1", "2", "3", "4", "5", "6", "7", "8" };
// Five items, one per dial index 0 to 4 in the catalogue's dial sets.
const juce::StringArray dials { "Dial 1", "Dial 2", "Dial 3", "Dial 4", "Dial 5" };

std::vector<Expected> expectedParameters()
{
    // Order matters: entry i is compared with the processor's parameter i. Adding a parameter
    // means adding its row at the same position.
    return {
        { "morph", "Morph", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, {} },
        { "mode", "Blend Mode", Kind::choice, 0, 0, 0, 0, 0.0f, modeNames },
        { "direction", "Direction", Kind::choice, 0, 0, 0, 0, 0.0f, directions },
        { "fxLowCut", "FX LowCut", Kind::floating, 20.0f, 2000.0f, 0.0f, 0.3f, 20.0f, {} },
        { "heat", "Heat", Kind::floating, 0.0f, 200.0f, 1.0f, 1.0f, 0.0f, {} },
        { "fxHiCut", "FX HiCut", Kind::floating, 200.0f, 20000.0f, 0.0f, 0.3f, 8000.0f, {} },
        { "fxLevel", "FX Level", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "sig1Level", "Signal 1", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "sig2Level", "Signal 2", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "outputVolDb", "Output Volume", Kind::floating, -60.0f, 6.0f, 0.1f, 1.0f, 0.0f, {} },
        { "clipCeilingDb", "Clip Ceiling", Kind::floating, -12.0f, 0.0f, 0.1f, 1.0f, -0.3f, {} },
        { "resolution", "Resolution", Kind::floating, 0.0f, 12.0f, 1.0f, 1.0f, 7.0f, {} },
        { "vocAttack", "Voc Attack", Kind::floating, 0.5f, 50.0f, 0.0f, 0.5f, 5.0f, {} },
        { "vocRelease", "Voc Release", Kind::floating, 5.0f, 500.0f, 0.0f, 0.5f, 50.0f, {} },
        { "hfEmphasis", "HF Emphasis", Kind::floating, -12.0f, 12.0f, 0.5f, 1.0f, 0.0f, {} },
        { "vocDrive", "Voc Drive", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, {} },
        { "mathBalance", "Math Balance", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, {} },
        { "mathRectify", "Math Rectify", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "mathTame", "Math Tame", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "mathDrive", "Math Drive", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "mathDCOffset", "Math DC Offset", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "mathTilt", "Math Tilt", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "scAttack", "SC Attack", Kind::floating, 0.5f, 50.0f, 0.0f, 0.5f, 0.5f, {} },
        { "scRelease", "SC Release", Kind::floating, 5.0f, 500.0f, 0.0f, 0.5f, 5.0f, {} },
        { "scThreshold", "SC Threshold", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "scDepth", "SC Depth", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "sgThreshold", "SG Threshold", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 25.0f, {} },
        { "sgTilt", "SG Tilt", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "psAmount", "PS Amount", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "psTilt", "PS Tilt", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "biChunk", "BI Chunk", Kind::floating, 0.0f, 3.0f, 1.0f, 1.0f, 0.0f, {} },
        { "biTilt", "BI Tilt", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "probBias", "Prob Bias", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "probHold", "Prob Hold", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 5.0f, {} },
        { "probStereo", "Prob Stereo", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "probCrossfade", "Prob Crossfade", Kind::floating, 0.0f, 50.0f, 0.1f, 1.0f, 0.0f, {} },
        { "wsWindow", "WS Window", Kind::floating, 1.0f, 50.0f, 0.1f, 1.0f, 10.0f, {} },
        { "wsDrive", "WS Drive", Kind::floating, 0.0f, 200.0f, 1.0f, 1.0f, 100.0f, {} },
        { "wsSmoothing", "WS Smoothing", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "scrubScale", "Scrub Scale", Kind::floating, 0.0f, 200.0f, 1.0f, 1.0f, 50.0f, {} },
        { "scrubBias", "Scrub Bias", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "scrubSmoothing", "Scrub Smoothing", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "fsCrossover", "FS Crossover", Kind::floating, 100.0f, 10000.0f, 0.0f, 0.3f, 1000.0f, {} },
        { "fsWidth", "FS Width", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "fsTilt", "FS Tilt", Kind::floating, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "fsLFORate", "FS LFO Rate", Kind::floating, 0.0f, 20.0f, 0.1f, 1.0f, 0.0f, {} },
        { "amDepth", "AM Depth", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "amDCOffset", "AM DC Offset", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, {} },
        { "amLFORate", "AM LFO Rate", Kind::floating, 0.0f, 20.0f, 0.1f, 1.0f, 0.0f, {} },
        { "fmDepth", "FM Depth", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, {} },
        { "fmFeedback", "FM Feedback", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, {} },
        { "smoothing", "Smoothing", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "seqEnabled", "Sequencer On", Kind::toggle, 0, 0, 0, 0, 0.0f, {} },
        { "seqBars", "Bars", Kind::choice, 0, 0, 0, 0, 0.0f, bars },
        { "seqDiv", "Divider", Kind::choice, 0, 0, 0, 0, 0.0f, dividers },
        { "smoothing2", "Smoothing 2", Kind::floating, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, {} },
        { "seqEnabled2", "Sequencer 2 On", Kind::toggle, 0, 0, 0, 0, 0.0f, {} },
        { "seqBars2", "Bars 2", Kind::choice, 0, 0, 0, 0, 0.0f, bars },
        { "seqDiv2", "Divider 2", Kind::choice, 0, 0, 0, 0, 0.0f, dividers },
        { "mod2Target", "Mod 2 Target", Kind::choice, 0, 0, 0, 0, 0.0f, dials },    };
}
} // namespace

using ParameterLayout = ProcessorTest;

TEST_F (ParameterLayout, EveryParameterInOrderWithRangeStepSkewDefaultAndItems)
{
    const auto expected = expectedParameters();
    const auto& parameters = processor->getParameters();
    // The count is checked first so the indexed loop never reads past either list.
    ASSERT_EQ ((size_t) parameters.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        // Every parameter must be a RangedAudioParameter, the base that exposes the ID, the range
        // conversion and the default.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), e.id);
        // 100 is the longest name requested, which is long enough that no expected name is cut.
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_TRUE (ranged->getLabel().isEmpty());

        // The default goes through JUCE's normalise/denormalise round trip: a few ulps.
        expectRoundTripped (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue);
        // A second route to the default: the value tree's raw value on a fresh processor must also
        // equal the denormalised default.
        expectRoundTripped (processor->apvts.getRawParameterValue (e.id)->load(), e.defaultValue);

        switch (e.kind)
        {
            case Kind::floating:
            {
                auto* p = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                ASSERT_NE (p, nullptr);
                // These comparisons are exact, since the range fields are stored as the same
                // floats written in the table.
                EXPECT_EQ (p->range.start, e.start);
                EXPECT_EQ (p->range.end, e.end);
                EXPECT_EQ (p->range.interval, e.step);
                EXPECT_EQ (p->range.skew, e.skew);
                // None of the skewed ranges is symmetric, so each skew runs from the range start
                // upward.
                EXPECT_FALSE (p->range.symmetricSkew);
                break;
            }
            case Kind::choice:
            {
                auto* p = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (p, nullptr);
                EXPECT_EQ (p->choices, e.items);
                // On a fresh processor every choice must sit on its default item, which is 0 for
                // every choice here.
                EXPECT_EQ (p->getIndex(), (int) e.defaultValue);
                break;
            }
            case Kind::toggle:
                // Toggles only need to be the right class, since AudioParameterBool fixes their
                // range.
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                break;
        }
    }
}

TEST_F (ParameterLayout, SkewedRangesPutTheLowEndInTheMiddle)
{
    // value = start + (end - start) * p^(1 / skew) at p = 0.5
    auto* lowCut = processor->apvts.getParameter (ParamIds::fxLowCut);
    // Worked example: 0.5^(1/0.3) is about 0.0992; times 1980 that is about 196.4; plus 20 gives
    // 216.4 Hz, far below the linear midpoint of 1010.
    EXPECT_NEAR (lowCut->convertFrom0to1 (0.5f), 20.0f + 1980.0f * std::pow (0.5f, 1.0f / 0.3f), kSkewMidpointTolerance);
    EXPECT_NEAR (lowCut->convertFrom0to1 (0.5f), 216.4f, kSkewMidpointTolerance);

    auto* attack = processor->apvts.getParameter (ParamIds::vocAttack);
    // A skew of 0.5 squares p, giving 0.5 + 49.5 * 0.25 = 12.875 ms.
    EXPECT_NEAR (attack->convertFrom0to1 (0.5f), 12.875f, kSkewMidpointTolerance);
}

TEST_F (ParameterLayout, StepsSnapValuesAndChoicesReadAsWholeNumbers)
{
    struct Case { const char* id; float set; float expected; };
    // Each value snaps to its step counted from the range start. 5.04 goes to 5.0 on a 0.1 step,
    // 1.3 goes to the nearest half, 1.5, and 7.6 goes to 8. seqBars raw 6 is already a whole
    // index.
    const Case cases[] = {
        { ParamIds::probHold, 5.04f, 5.0f },
        { ParamIds::hfEmphasis, 1.3f, 1.5f },
        { ParamIds::resolution, 7.6f, 8.0f },
        { ParamIds::seqBars, 6.0f, 6.0f },
        { ParamIds::seqEnabled, 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        setRaw (c.id, c.set);
        SCOPED_TRACE (c.id);
        // The relative tolerance is used because snapped values still pass through the normalised
        // round trip.
        expectRoundTripped (raw (c.id), c.expected);
    }
    // Index 6 of the bars list reads "8", not "6".
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (processor->apvts.getParameter (ParamIds::seqBars))->getCurrentChoiceName(), "8");
}
