/*
 * Holds the table that defines every host parameter (its ID, name, kind, range, step, skew,
 * default and choice list) and the lookups from an ID to its row position. buildParameterLayout
 * turns each row into a JUCE parameter in table order. The processor resolves the same rows into
 * atomic value pointers indexed by the same position, so the row position is the key shared by the
 * layout, the audio-thread reads and the saved state. positionOfParameterId is constexpr, so
 * parameterIndex<id>() fixes a position at compile time and rejects an unknown ID, while
 * parameterIndexOf does the lookup at run time and returns -1 for an unknown ID.
 */
#pragma once

#include "processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Selects which JUCE parameter class buildParameterLayout creates for a row, and so how that row's
// raw value is read.
enum class ParameterKind
{
    continuous, // juce::AudioParameterFloat
    choice,     // juce::AudioParameterChoice: the raw value is the item index
    toggle      // juce::AudioParameterBool: the raw value is 0 or 1
};

// Selects the strings choiceTexts returns for a choice row; continuous and toggle rows use none,
// which yields an empty list.
enum class ChoiceList
{
    none,
    modes,      // the mode table's names, in row order
    // The three items are "1 > 2", "2 > 1" and "1 > 1".
    directions,
    // The nine items are 1, 2, 3, 4, 5, 6, 8, 12 and 16, so the item index is not the bar count:
    // index 6 reads "8" and index 8 reads "16".
    bars,
    // The items run from "1" to "8", so item index n shows n + 1.
    dividers,
    // There are five items, "Dial 1" to "Dial 5", one per dial in a dial set (dialsPerSet).
    dialSlots
};

// One host parameter. For a choice the range is 0 to items - 1 and the default is the
// item index; for a toggle the range is 0 to 1.
struct ParameterDefinition
{
    // Each ID must appear only once, because positionOfParameterId returns the first row that
    // matches, so a later duplicate could never be found by its ID.
    const char* id;
    const char* name;
    ParameterKind kind;
    // The integer readers also clamp to start and end after truncating both to int.
    float start;
    float end;
    // A step of 0.1 on outputVolDb, for example, moves the value in tenths of a decibel between
    // -60 and 6.
    float step;   // 0 = continuous
    // A skew below 1 (0.3 on the cutoff rows) spreads the low end over more of the control's
    // travel. JUCE maps v to ((v - start) / (end - start))^skew, so 200 Hz on FX LowCut (20 to
    // 2000) gives (180 / 1980)^0.3 ≈ 0.49, near the middle of the control.
    float skew;   // 1 = linear
    // For a choice row this is an item index, and for a toggle a value above 0.5 means on. The
    // readers also return it in place of a value that is not finite.
    float defaultValue;
    ChoiceList choices;
};

// This is the array's size, and an initialiser list with more rows than this does not compile. The
// mode row's end of 21 matches numModes - 1, that is, 22 items.
constexpr int numParameters = 60;

// The parameters in creation order, which is the order of the host's parameter list.
// clang-format off
inline constexpr std::array<ParameterDefinition, numParameters> parameterDefinitions {{
    { ParamIds::morph, "Morph", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, ChoiceList::none },
    { ParamIds::mode, "Blend Mode", ParameterKind::choice, 0.0f, 21.0f, 1.0f, 1.0f, 0.0f, ChoiceList::modes },
    { ParamIds::direction, "Direction", ParameterKind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, ChoiceList::directions },
    { ParamIds::fxLowCut, "FX LowCut", ParameterKind::continuous, 20.0f, 2000.0f, 0.0f, 0.3f, 20.0f, ChoiceList::none },
    { ParamIds::heat, "Heat", ParameterKind::continuous, 0.0f, 200.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::fxHiCut, "FX HiCut", ParameterKind::continuous, 200.0f, 20000.0f, 0.0f, 0.3f, 8000.0f, ChoiceList::none },
    { ParamIds::fxLevel, "FX Level", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::sig1Level, "Signal 1", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::sig2Level, "Signal 2", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::outputVolDb, "Output Volume", ParameterKind::continuous, -60.0f, 6.0f, 0.1f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::clipCeilingDb, "Clip Ceiling", ParameterKind::continuous, -12.0f, 0.0f, 0.1f, 1.0f, -0.3f, ChoiceList::none },
    { ParamIds::resolution, "Resolution", ParameterKind::continuous, 0.0f, 12.0f, 1.0f, 1.0f, 7.0f, ChoiceList::none },
    { ParamIds::vocAttack, "Voc Attack", ParameterKind::continuous, 0.5f, 50.0f, 0.0f, 0.5f, 5.0f, ChoiceList::none },
    { ParamIds::vocRelease, "Voc Release", ParameterKind::continuous, 5.0f, 500.0f, 0.0f, 0.5f, 50.0f, ChoiceList::none },
    { ParamIds::hfEmphasis, "HF Emphasis", ParameterKind::continuous, -12.0f, 12.0f, 0.5f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::vocDrive, "Voc Drive", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, ChoiceList::none },
    { ParamIds::mathBalance, "Math Balance", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, ChoiceList::none },
    { ParamIds::mathRectify, "Math Rectify", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::mathTame, "Math Tame", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::mathDrive, "Math Drive", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::mathDCOffset, "Math DC Offset", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::mathTilt, "Math Tilt", ParameterKind::continuous, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::scAttack, "SC Attack", ParameterKind::continuous, 0.5f, 50.0f, 0.0f, 0.5f, 0.5f, ChoiceList::none },
    { ParamIds::scRelease, "SC Release", ParameterKind::continuous, 5.0f, 500.0f, 0.0f, 0.5f, 5.0f, ChoiceList::none },
    { ParamIds::scThreshold, "SC Threshold", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::scDepth, "SC Depth", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::sgThreshold, "SG Threshold", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 25.0f, ChoiceList::none },
    { ParamIds::sgTilt, "SG Tilt", ParameterKind::continuous, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::psAmount, "PS Amount", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::psTilt, "PS Tilt", ParameterKind::continuous, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::biChunk, "BI Chunk", ParameterKind::continuous, 0.0f, 3.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::biTilt, "BI Tilt", ParameterKind::continuous, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::probBias, "Prob Bias", ParameterKind::continuous, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::probHold, "Prob Hold", ParameterKind::continuous, 0.0f, 100.0f, 0.1f, 1.0f, 5.0f, ChoiceList::none },
    { ParamIds::probStereo, "Prob Stereo", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::probCrossfade, "Prob Crossfade", ParameterKind::continuous, 0.0f, 50.0f, 0.1f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::wsWindow, "WS Window", ParameterKind::continuous, 1.0f, 50.0f, 0.1f, 1.0f, 10.0f, ChoiceList::none },
    { ParamIds::wsDrive, "WS Drive", ParameterKind::continuous, 0.0f, 200.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::wsSmoothing, "WS Smoothing", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::scrubScale, "Scrub Scale", ParameterKind::continuous, 0.0f, 200.0f, 1.0f, 1.0f, 50.0f, ChoiceList::none },
    { ParamIds::scrubBias, "Scrub Bias", ParameterKind::continuous, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::scrubSmoothing, "Scrub Smoothing", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::fsCrossover, "FS Crossover", ParameterKind::continuous, 100.0f, 10000.0f, 0.0f, 0.3f, 1000.0f, ChoiceList::none },
    { ParamIds::fsWidth, "FS Width", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::fsTilt, "FS Tilt", ParameterKind::continuous, -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::fsLFORate, "FS LFO Rate", ParameterKind::continuous, 0.0f, 20.0f, 0.1f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::amDepth, "AM Depth", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::amDCOffset, "AM DC Offset", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, ChoiceList::none },
    { ParamIds::amLFORate, "AM LFO Rate", ParameterKind::continuous, 0.0f, 20.0f, 0.1f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::fmDepth, "FM Depth", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, ChoiceList::none },
    { ParamIds::fmFeedback, "FM Feedback", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::smoothing, "Smoothing", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::seqEnabled, "Sequencer On", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::seqBars, "Bars", ParameterKind::choice, 0.0f, 8.0f, 1.0f, 1.0f, 0.0f, ChoiceList::bars },
    { ParamIds::seqDiv, "Divider", ParameterKind::choice, 0.0f, 7.0f, 1.0f, 1.0f, 0.0f, ChoiceList::dividers },
    { ParamIds::smoothing2, "Smoothing 2", ParameterKind::continuous, 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ChoiceList::none },
    { ParamIds::seqEnabled2, "Sequencer 2 On", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, ChoiceList::none },
    { ParamIds::seqBars2, "Bars 2", ParameterKind::choice, 0.0f, 8.0f, 1.0f, 1.0f, 0.0f, ChoiceList::bars },
    { ParamIds::seqDiv2, "Divider 2", ParameterKind::choice, 0.0f, 7.0f, 1.0f, 1.0f, 0.0f, ChoiceList::dividers },
    { ParamIds::mod2Target, "Mod 2 Target", ParameterKind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, ChoiceList::dialSlots },
}};
// clang-format on

// The row of a parameter ID, or nullptr for an unknown ID.
const ParameterDefinition* findParameterDefinition (const char* id) noexcept;

// Compares two strings character by character; being constexpr, it can run at compile time inside
// positionOfParameterId. For example, "seqBars" against "seqBars2" leaves the loop at a's
// terminator with *b equal to '2', so the result is false.
constexpr bool sameParameterId (const char* a, const char* b) noexcept
{
    // The loop stops at a's end. An earlier end of b shows up as a mismatch, because *a is not
    // zero there.
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    // The strings are equal only if both ended at the same place.
    return *a == *b;
}

// The position of a parameter ID (not null) in parameterDefinitions, or -1 for an unknown ID.
constexpr int positionOfParameterId (const char* id) noexcept
{
    // A linear scan over all rows; the first match wins.
    for (int i = 0; i < numParameters; ++i)
        if (sameParameterId (parameterDefinitions[(std::size_t) i].id, id))
            return i;

    return -1;
}

// The same for any pointer: -1 for null.
inline int parameterIndexOf (const char* id) noexcept
{
    // The null test comes first, because positionOfParameterId dereferences its argument without
    // checking it.
    return id != nullptr ? positionOfParameterId (id) : -1;
}

// The position worked out by the compiler: the audio thread reads parameters by position.
// (The sanitizers keep a null test on an object's address from being a constant expression.)
template <const char* id>
constexpr int parameterIndex() noexcept
{
    // Declaring the result constexpr forces the lookup to happen at compile time; a ParamIds
    // array's address is a constant expression, so it is allowed as the template argument.
    constexpr int index = positionOfParameterId (id);
    static_assert (index >= 0, "not a parameter ID");
    return index;
}

// For the modes list, the names are read from modeTable on each call, in row order.
juce::StringArray choiceTexts (ChoiceList list);

// Creates one parameter per row in table order, each with a ParameterID of version 0. Continuous
// rows become FloatParameter, which leaves the value unchanged for text that does not start with a
// number.
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();
