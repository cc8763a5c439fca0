/*
 * Declares each parameter's ID string once, as a constexpr char array in one namespace, so that
 * other code names a parameter by symbol instead of retyping the literal. Each array has a fixed
 * address, so it can be a template argument, as in parameterIndex<ParamIds::mode>(). It can also
 * be compared by pointer before its text is compared. The table in ParameterLayout.h refers to
 * these arrays row by row.
 */
#pragma once

// Every parameter ID, declared once. The strings are the host-visible IDs: a VST3 host
// keys its automation on a hash of them, so they must never change.
namespace ParamIds
{
// Each string spells the same as its constant's name, so a search for either finds both.
inline constexpr char morph[] = "morph";
inline constexpr char mode[] = "mode";
inline constexpr char direction[] = "direction";
inline constexpr char fxLowCut[] = "fxLowCut";
// A saved state may carry this parameter under the ID "warmth", which parameterTreeFrom maps to
// "heat" when restoring.
inline constexpr char heat[] = "heat";
inline constexpr char fxHiCut[] = "fxHiCut";
inline constexpr char fxLevel[] = "fxLevel";
inline constexpr char sig1Level[] = "sig1Level";
inline constexpr char sig2Level[] = "sig2Level";
// Both this ID and clipCeilingDb name decibel values; their ranges in the layout are -60 to 6 and
// -12 to 0.
inline constexpr char outputVolDb[] = "outputVolDb";
inline constexpr char clipCeilingDb[] = "clipCeilingDb";
inline constexpr char resolution[] = "resolution";
inline constexpr char vocAttack[] = "vocAttack";
inline constexpr char vocRelease[] = "vocRelease";
inline constexpr char hfEmphasis[] = "hfEmphasis";
inline constexpr char vocDrive[] = "vocDrive";
inline constexpr char mathBalance[] = "mathBalance";
inline constexpr char mathRectify[] = "mathRectify";
inline constexpr char mathTame[] = "mathTame";
inline constexpr char mathDrive[] = "mathDrive";
inline constexpr char mathDCOffset[] = "mathDCOffset";
inline constexpr char mathTilt[] = "mathTilt";
inline constexpr char scAttack[] = "scAttack";
inline constexpr char scRelease[] = "scRelease";
inline constexpr char scThreshold[] = "scThreshold";
inline constexpr char scDepth[] = "scDepth";
inline constexpr char sgThreshold[] = "sgThreshold";
inline constexpr char sgTilt[] = "sgTilt";
inline constexpr char psAmount[] = "psAmount";
inline constexpr char psTilt[] = "psTilt";
inline constexpr char biChunk[] = "biChunk";
inline constexpr char biTilt[] = "biTilt";
inline constexpr char probBias[] = "probBias";
inline constexpr char probHold[] = "probHold";
inline constexpr char probStereo[] = "probStereo";
inline constexpr char probCrossfade[] = "probCrossfade";
inline constexpr char wsWindow[] = "wsWindow";
inline constexpr char wsDrive[] = "wsDrive";
inline constexpr char wsSmoothing[] = "wsSmoothing";
inline constexpr char scrubScale[] = "scrubScale";
inline constexpr char scrubBias[] = "scrubBias";
inline constexpr char scrubSmoothing[] = "scrubSmoothing";
inline constexpr char fsCrossover[] = "fsCrossover";
inline constexpr char fsWidth[] = "fsWidth";
inline constexpr char fsTilt[] = "fsTilt";
inline constexpr char fsLFORate[] = "fsLFORate";
inline constexpr char amDepth[] = "amDepth";
inline constexpr char amDCOffset[] = "amDCOffset";
inline constexpr char amLFORate[] = "amLFORate";
inline constexpr char fmDepth[] = "fmDepth";
inline constexpr char fmFeedback[] = "fmFeedback";
// The first sequencer's IDs have no suffix, and the second sequencer's IDs add a "2", so
// "smoothing" and "smoothing2" are separate host parameters.
inline constexpr char smoothing[] = "smoothing";
inline constexpr char seqEnabled[] = "seqEnabled";
inline constexpr char seqBars[] = "seqBars";
inline constexpr char seqDiv[] = "seqDiv";
inline constexpr char smoothing2[] = "smoothing2";
inline constexpr char seqEnabled2[] = "seqEnabled2";
inline constexpr char seqBars2[] = "seqBars2";
inline constexpr char seqDiv2[] = "seqDiv2";
// This is a choice among "Dial 1" to "Dial 5", which picks one of the five BLEND dials by its
// position in a dial set.
inline constexpr char mod2Target[] = "mod2Target";
} // namespace ParamIds
