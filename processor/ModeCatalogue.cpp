/*
 * Holds the table of modes, each mapped to an algorithm number, a variant within that algorithm, a
 * heading, a weight and a description, and the table of dial sets that names the parameter behind
 * each of the dials. Lookups run from a mode index to its row (findModeRow), from the row to an
 * algorithm and variant, from those to a dial set (dialSetFor), and from the set to one slot
 * (findDialSlot). A mode index is a position in modeTable, not the id in its first column: the ids
 * run out of order, with 22 right after 7. A heading appears only on the first row of each group
 * and is nullptr on the rows that follow it.
 */
#include "processor/ModeCatalogue.h"

#include "processor/ParameterIds.h"

// clang-format off
const std::array<ModeInfo, numModes> modeTable {{
    //  id  name                          alg var  heading        weight
    {  1, "Classic Vocoder",               3, 1, "Spectral",   4, "Analogue-style vocoder. Imprints Audio 1's spectral shape onto Audio 2 with an organic character." },
    {  2, "FFT Vocoder",                   1, 1, nullptr,      4, "Imprints Audio 1's spectral shape onto Audio 2. The classic vocal-on-pad effect with fine detail." },
    {  3, "Distorted Vocoder",             2, 1, nullptr,      4, "Vocoder driven into saturation. Grittier and more aggressive than Classic, with bit-crushed robot vocals." },
    {  4, "Frequency Splice",              7, 1, nullptr,      2, "Stitches Audio 1's lows with Audio 2's highs. Borrow the bass of one sound and the air of another." },
    {  5, "Spectral Gate",                10, 1, nullptr,      2, "Audio 2 gates Audio 1: you only hear Audio 1 at the frequencies where Audio 2 is loud enough." },
    {  6, "Phase Swap",                   11, 1, nullptr,      2, "Keeps Audio 1's tonal balance but adopts Audio 2's timing and stereo positioning." },
    {  7, "Bin Interleave",               12, 1, nullptr,      2, "Alternates between Audio 1 and Audio 2 across groups of frequencies for a comb-like blend." },
    { 22, "Frequency Modulation (FM)",     9, 1, "Modulation", 4, "Audio 1 modulates Audio 2's pitch. From subtle vibrato to dramatic, FM-synth-style frequency warping." },
    {  9, "Amplitude Modulation (AM)",     8, 1, nullptr,      2, "Audio 1 controls Audio 2's loudness. Tremolo and pumping shapes without the metallic ring-mod tone." },
    {  8, "Ring Modulation (RM)",          4, 1, nullptr,      2, "Multiplies the two signals. The classic metallic, clangorous ring-mod effect." },
    { 23, "Scrub",                        14, 1, nullptr,      2, "Audio 2's level scrubs through Audio 1's recent history for a granular time-warping effect." },
    { 12, "Probabilistic",                13, 1, "Stochastic", 2, "Each sample is either Audio 1 or Audio 2, never a mix, picked by a coin flip weighted by loudness." },
    { 13, "Sidechain Duck",                5, 1, "Dynamics",   2, "Audio 1 ducks Audio 2: the louder Audio 1 gets, the more Audio 2 is pushed down. Classic kick-on-bass." },
    { 14, "Amplitude Follow",              6, 1, nullptr,      2, "Imprints Audio 1's loudness shape onto Audio 2. Audio 2 plays in the rhythm of Audio 1." },
    { 17, "Min",                           4, 4, "Math",       1, "Picks the smaller of the two samples. Tends to feel quieter and smoother than either source alone." },
    { 18, "Max",                           4, 5, nullptr,      1, "Picks the larger of the two samples. Loud content from either input dominates, so the result feels denser." },
    { 24, "Add",                           4, 9, nullptr,      1, "A simple sum of Audio 1 and Audio 2, just like a regular mix. Drive and Tilt pre-shape each input first." },
    { 15, "Subtract",                      4, 2, nullptr,      1, "Audio 1 minus Audio 2. Cancels what they share and emphasises what is unique to each." },
    { 19, "Absolute Difference",           4, 7, nullptr,      1, "Absolute difference between the two signals. Like Subtract, but with a buzzy, octave-up character." },
    { 16, "Divide",                        4, 3, nullptr,      1, "Audio 1 divided by Audio 2. Volatile and crest-heavy with sharp peaks where Audio 2 dips toward zero." },
    { 20, "Sign Multiply",                 4, 8, nullptr,      1, "Audio 1's level with Audio 2's polarity. Audio 2 acts as a polarity flipper for Audio 1." },
    { 21, "XOR",                           4, 6, nullptr,      1, "Bitwise XOR of the two signals. Crunchy, glitchy and unpredictable: the most aggressive math operator." },
}};

namespace
{
// An empty dial: both the parameter id and the label are null. Sets with fewer parameters than
// dialsPerSet are padded with it, and findDialSlot returns it for any dial or algorithm that has
// no slot.
constexpr DialSlot none { nullptr, nullptr };
}

// Rows are indexed by the number dialSetFor returns, not by algorithm number: algorithm 10 reads
// row 7, and algorithms 8 and 9 read rows 12 and 13. Each inner row lists the dials in position
// order, so dial 0 of row 7 is Resolution and dial 1 is Threshold.
const std::array<std::array<DialSlot, dialsPerSet>, numDialSets> dialSlotTable {{
    /*  0: algorithms 1, 3 */ {{ { ParamIds::resolution, "Resolution" }, { ParamIds::vocAttack, "Attack" }, { ParamIds::vocRelease, "Release" }, { ParamIds::hfEmphasis, "HF Emphasis" }, none }},
    /*  1: algorithm 2     */ {{ { ParamIds::resolution, "Resolution" }, { ParamIds::vocAttack, "Attack" }, { ParamIds::vocRelease, "Release" }, { ParamIds::vocDrive, "Drive" }, { ParamIds::hfEmphasis, "HF Emphasis" } }},
    /*  2: 4, multiply     */ {{ { ParamIds::mathTilt, "Tilt" }, { ParamIds::mathDrive, "Drive" }, { ParamIds::mathDCOffset, "DC Offset" }, { ParamIds::mathRectify, "Rectify" }, none }},
    /*  3: 4, div/xor/sign */ {{ { ParamIds::mathBalance, "Balance" }, { ParamIds::mathTilt, "Tilt" }, { ParamIds::mathDrive, "Drive" }, { ParamIds::mathRectify, "Rectify" }, { ParamIds::mathTame, "Tame" } }},
    /*  4: 4, other ops    */ {{ { ParamIds::mathBalance, "Balance" }, { ParamIds::mathTilt, "Tilt" }, { ParamIds::mathDrive, "Drive" }, { ParamIds::mathRectify, "Rectify" }, none }},
    /*  5: algorithms 5, 6 */ {{ { ParamIds::scAttack, "Attack" }, { ParamIds::scRelease, "Release" }, { ParamIds::scThreshold, "Threshold" }, { ParamIds::scDepth, "Depth" }, none }},
    /*  6: algorithm 7     */ {{ { ParamIds::fsCrossover, "Crossover" }, { ParamIds::fsWidth, "Width" }, { ParamIds::fsTilt, "Tilt" }, { ParamIds::fsLFORate, "LFO Rate" }, none }},
    /*  7: algorithm 10    */ {{ { ParamIds::resolution, "Resolution" }, { ParamIds::sgThreshold, "Threshold" }, { ParamIds::sgTilt, "Tilt" }, none, none }},
    /*  8: algorithm 11    */ {{ { ParamIds::resolution, "Resolution" }, { ParamIds::psAmount, "Amount" }, { ParamIds::psTilt, "Tilt" }, none, none }},
    /*  9: algorithm 12    */ {{ { ParamIds::resolution, "Resolution" }, { ParamIds::biChunk, "Chunk" }, { ParamIds::biTilt, "Tilt" }, none, none }},
    /* 10: algorithm 13    */ {{ { ParamIds::probBias, "Bias" }, { ParamIds::probHold, "Hold" }, { ParamIds::probCrossfade, "Crossfade" }, { ParamIds::probStereo, "Stereo" }, none }},
    /* 11: algorithm 14    */ {{ { ParamIds::scrubScale, "Scale" }, { ParamIds::scrubBias, "Bias" }, { ParamIds::scrubSmoothing, "Smoothing" }, none, none }},
    /* 12: algorithm 8     */ {{ { ParamIds::amDepth, "Depth" }, { ParamIds::amDCOffset, "DC Offset" }, { ParamIds::amLFORate, "LFO Rate" }, none, none }},
    /* 13: algorithm 9     */ {{ { ParamIds::fmDepth, "Depth" }, { ParamIds::fmFeedback, "Feedback" }, { ParamIds::wsWindow, "Window" }, { ParamIds::wsDrive, "Drive" }, { ParamIds::wsSmoothing, "Smoothing" } }},
}};
// clang-format on

const ModeInfo* findModeRow (int modeIndex) noexcept
{
    // Negative indices and indices at or past numModes give nullptr instead of reading outside the
    // table.
    if (modeIndex < 0 || modeIndex >= numModes)
        return nullptr;

    return &modeTable[(std::size_t) modeIndex];
}

int algorithmForMode (int modeIndex) noexcept
{
    const auto* row = findModeRow (modeIndex);
    // An out-of-range mode falls back to algorithm 1, the same as the FFT Vocoder row, so callers
    // always get an algorithm that dialSetFor knows.
    return row != nullptr ? row->algorithm : 1;
}

int variantForMode (int modeIndex) noexcept
{
    const auto* row = findModeRow (modeIndex);
    // Likewise falls back to variant 1 when the index is out of range.
    return row != nullptr ? row->variant : 1;
}

int dialSetFor (int algorithm, int variant) noexcept
{
    switch (algorithm)
    {
        // Algorithms 1 and 3 share set 0; algorithm 2 alone adds the Drive dial in set 1.
        case 1: case 3: return 0;
        case 2:         return 1;
        // Algorithm 4 is split by variant: variant 1 (Ring Modulation) takes set 2 with DC Offset;
        // variants 3, 6 and 8 (Divide, XOR, Sign Multiply) take set 3, which adds Tame; the rest,
        // such as Min (4), Max (5) and Add (9), take set 4. An unknown variant lands in set 4 too.
        case 4:
            if (variant == 1)
                return 2;
            if (variant == 3 || variant == 6 || variant == 8)
                return 3;
            return 4;
        case 5: case 6: return 5;
        case 7:         return 6;
        // Set numbers do not follow algorithm numbers: algorithms 8 and 9 use the last two rows,
        // 12 and 13.
        case 8:         return 12;
        case 9:         return 13;
        case 10:        return 7;
        case 11:        return 8;
        case 12:        return 9;
        case 13:        return 10;
        case 14:        return 11;
        // Any other algorithm has no dial set; findDialSlot turns this -1 into none.
        default:        return -1;
    }
}

DialSlot findDialSlot (int algorithm, int variant, int dial) noexcept
{
    // Casting to unsigned turns a negative dial into a very large value, so this single comparison
    // rejects both negative dials and those at or past dialsPerSet; a dial of -1 fails just as 5
    // does.
    if (static_cast<unsigned> (dial) >= static_cast<unsigned> (dialsPerSet))
        return none;

    const auto set = dialSetFor (algorithm, variant);
    if (set < 0)
        return none;

    // The slot may still be none where a set is padded: algorithm 10, dial 3 reads set 7, slot 3,
    // which is empty.
    return dialSlotTable[(std::size_t) set][(std::size_t) dial];
}
