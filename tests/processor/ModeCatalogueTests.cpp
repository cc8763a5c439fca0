/*
 * Checks the mode catalogue against hand-written expectations. It covers modeTable's rows in
 * parameter order, the mode-index lookups algorithmForMode and variantForMode with their fallback,
 * and findDialSlot's mapping from algorithm, variant and dial index to a parameter ID and label. A
 * last test walks dialSlotTable to confirm that every named dial exists among the parameter
 * definitions and that empty slots sit at the end of each set.
 */
#include "processor/ModeCatalogue.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace
{
// Null-aware string equality: two nulls match, a null never matches text, and otherwise strcmp
// decides.
bool sameText (const char* a, const char* b)
{
    return (a == nullptr || b == nullptr) ? a == b : std::strcmp (a, b) == 0;
}
} // namespace

TEST (ModeCatalogue, RowsInParameterOrder)
{
    // id is a number separate from the row's position. heading is set only on the first row of
    // each group, and variant picks the operator within algorithm 4.
    struct Row { int id; const char* name; int algorithm; int variant; const char* heading; int weight; };
    const Row expected[] = {
        {  1, "Classic Vocoder",            3, 1, "Spectral",   4 },
        {  2, "FFT Vocoder",                1, 1, nullptr,      4 },
        {  3, "Distorted Vocoder",          2, 1, nullptr,      4 },
        {  4, "Frequency Splice",           7, 1, nullptr,      2 },
        {  5, "Spectral Gate",             10, 1, nullptr,      2 },
        {  6, "Phase Swap",                11, 1, nullptr,      2 },
        {  7, "Bin Interleave",            12, 1, nullptr,      2 },
        { 22, "Frequency Modulation (FM)",  9, 1, "Modulation", 4 },
        {  9, "Amplitude Modulation (AM)",  8, 1, nullptr,      2 },
        {  8, "Ring Modulation (RM)",       4, 1, nullptr,      2 },
        { 23, "Scrub",                     14, 1, nullptr,      2 },
        { 12, "Probabilistic",             13, 1, "Stochastic", 2 },
        { 13, "Sidechain Duck",             5, 1, "Dynamics",   2 },
        { 14, "Amplitude Follow",           6, 1, nullptr,      2 },
        { 17, "Min",                        4, 4, "Math",       1 },
        { 18, "Max",                        4, 5, nullptr,      1 },
        { 24, "Add",                        4, 9, nullptr,      1 },
        { 15, "Subtract",                   4, 2, nullptr,      1 },
        { 19, "Absolute Difference",        4, 7, nullptr,      1 },
        { 16, "Divide",                     4, 3, nullptr,      1 },
        { 20, "Sign Multiply",              4, 8, nullptr,      1 },
        { 21, "XOR",                        4, 6, nullptr,      1 },
    };
    // Twenty-two rows, one per item of the mode choice.
    ASSERT_EQ (std::size (expected), modeTable.size());

    for (size_t i = 0; i < modeTable.size(); ++i)
    {
        const auto& row = modeTable[i];
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (row.id, expected[i].id);
        EXPECT_STREQ (row.name, expected[i].name);
        EXPECT_EQ (row.algorithm, expected[i].algorithm);
        EXPECT_EQ (row.variant, expected[i].variant);
        EXPECT_TRUE (sameText (row.heading, expected[i].heading));
        EXPECT_EQ (row.weight, expected[i].weight);
        // Every row must carry a non-empty description.
        EXPECT_GT (std::strlen (row.description), 0u);
    }

    const auto totalWeight = std::accumulate (modeTable.begin(), modeTable.end(), 0,
                                              [] (int sum, const ModeInfo& row) { return sum + row.weight; });
    // Group totals are 20 for the first seven rows, 10 for modulation, 2 for stochastic, 4 for
    // dynamics and 8 for the eight math rows, giving 44.
    EXPECT_EQ (totalWeight, 44);
}

TEST (ModeCatalogue, ModeIndexOutsideTableFallsBackToFirstAlgorithm)
{
    struct Case { int modeIndex; int algorithm; int variant; };
    // In-range indices read their row: 9 is Ring Modulation (4, 1), 16 is Add (4, 9) and 21 is XOR
    // (4, 6). Indices below 0 or past the last row give algorithm 1, variant 1, which is not row
    // 0's (3, 1).
    const Case cases[] = {
        { 0, 3, 1 }, { 9, 4, 1 }, { 16, 4, 9 }, { 21, 4, 6 },
        { -1, 1, 1 }, { 22, 1, 1 }, { 1000, 1, 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (algorithmForMode (c.modeIndex), c.algorithm) << c.modeIndex;
        EXPECT_EQ (variantForMode (c.modeIndex), c.variant) << c.modeIndex;
    }
}

TEST (ModeCatalogue, DialSlotLookups)
{
    struct Case { int algorithm; int variant; int dial; const char* paramId; const char* label; };
    // Within algorithm 4 the operator selects the dial set. Subtract (2) has no dial 4, while
    // Divide (3) and XOR (6) put Tame there, and operators 0 and 99 fall to the general set. Dial
    // indices run 0 to 4, so 5 and -1 find nothing, as do algorithms 0 and 15.
    const Case cases[] = {
        {  4, 1, 2, "mathDCOffset", "DC Offset" },
        {  4, 3, 4, "mathTame", "Tame" },
        {  4, 2, 4, nullptr, nullptr },
        {  4, 6, 4, "mathTame", "Tame" },
        {  4, 8, 0, "mathBalance", "Balance" },
        {  4, 0, 0, "mathBalance", "Balance" },     // an operator outside 1 to 9 takes the general set
        {  4, 99, 3, "mathRectify", "Rectify" },
        { 10, 1, 3, nullptr, nullptr },
        { 13, 1, 2, "probCrossfade", "Crossfade" },
        { 13, 1, 3, "probStereo", "Stereo" },
        {  9, 1, 4, "wsSmoothing", "Smoothing" },
        { 14, 1, 3, nullptr, nullptr },
        {  8, 1, 2, "amLFORate", "LFO Rate" },
        {  3, 1, 3, "hfEmphasis", "HF Emphasis" },
        {  2, 7, 3, "vocDrive", "Drive" },          // the operator matters only for algorithm 4
        { 12, 1, 1, "biChunk", "Chunk" },
        {  6, 1, 0, "scAttack", "Attack" },
        {  7, 1, 3, "fsLFORate", "LFO Rate" },
        {  1, 1, 5, nullptr, nullptr },
        {  1, 1, -1, nullptr, nullptr },
        {  0, 1, 0, nullptr, nullptr },
        { 15, 1, 0, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto slot = findDialSlot (c.algorithm, c.variant, c.dial);
        SCOPED_TRACE (testing::Message() << "algorithm " << c.algorithm << " variant " << c.variant << " dial " << c.dial);
        // The message prints the returned ID, or "null", because sameText's bool alone gives no
        // detail.
        EXPECT_TRUE (sameText (slot.paramId, c.paramId)) << (slot.paramId ? slot.paramId : "null");
        EXPECT_TRUE (sameText (slot.label, c.label));
    }
}

TEST (ModeCatalogue, EveryDialNamesAParameterAndEmptySlotsComeLast)
{
    for (const auto& set : dialSlotTable)
    {
        bool seenEmpty = false;
        for (const auto& slot : set)
        {
            // An ID and its label must be present or absent together.
            EXPECT_EQ (slot.paramId == nullptr, slot.label == nullptr);
            if (slot.paramId == nullptr)
            {
                seenEmpty = true;
                continue;
            }
            // Once a slot is empty, no later slot in the same set may name a parameter.
            EXPECT_FALSE (seenEmpty) << slot.paramId;
            // Each dial must point to a real parameter definition.
            EXPECT_NE (findParameterDefinition (slot.paramId), nullptr) << slot.paramId;
        }
    }
}
