/*
 * Turns the raw values in the value-tree state into the per-algorithm records that the engine
 * reads. resolveParameters must run after apvts exists and before any read: it caches, by table
 * position, each parameter's atomic pointer and range, and maps each dial slot to a parameter
 * position. The non-raw readers go through paramOrModTargetAt, which returns modTargetValue for
 * the parameter the second sequencer currently targets; the raw readers skip that step. A value
 * that is not finite falls back to the row's default, and integer fields are clamped to their
 * range before truncation.
 */
#include "processor/ParameterReaders.h"

#include "processor/ParameterLayout.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// For example, 7.9 in the range 0 to 12 gives 7, -3.5 with a lowest of -1 gives -1, and +infinity
// gives the highest value.
int truncateToInt (float value, int fallback, int lowest, int highest) noexcept
{
    if (std::isnan (value))
        return fallback;

    // The clamp comes first because converting a float outside int's range to int is undefined
    // behaviour.
    return static_cast<int> (std::clamp (value, static_cast<float> (lowest), static_cast<float> (highest)));
}

//==============================================================================
void ZantoriaAudioProcessor::resolveParameters()
{
    for (int i = 0; i < numParameters; ++i)
    {
        // The layout is built from the same table, so every row has its parameter.
        const auto* id = parameterDefinitions[(std::size_t) i].id;
        const auto* parameter = apvts.getParameter (id);
        const auto range = parameter->getNormalisableRange();
        // The range is stored beside the pointer so that later reads need not query the parameter
        // object.
        resolvedParameters[(std::size_t) i] = { apvts.getRawParameterValue (id), range.start, range.end };
    }

    // An empty slot has a null paramId, so parameterIndexOf stores -1 for it.
    for (std::size_t set = 0; set < dialSlotTable.size(); ++set)
        for (std::size_t dial = 0; dial < dialSlotTable[set].size(); ++dial)
            dialSlotParameters[set][dial] = parameterIndexOf (dialSlotTable[set][dial].paramId);
}

// Returns the cached position of the parameter that a dial edits, or -1 when getModTarget reports
// no parameter for that dial.
int ZantoriaAudioProcessor::modTargetParameterIndex (int algorithm, int variant, int dial) const noexcept
{
    if (getModTarget (algorithm, variant, dial).paramId == nullptr)
        return -1;

    return dialSlotParameters[(std::size_t) dialSetFor (algorithm, variant)][(std::size_t) dial];
}

bool ZantoriaAudioProcessor::isModTarget (const char* parameterId) const noexcept
{
    // A null modTargetId means there is no target. The pointer test catches a caller passing the
    // same ParamIds array, and strcmp catches equal text at another address.
    return modTargetId != nullptr && (modTargetId == parameterId || std::strcmp (modTargetId, parameterId) == 0);
}

float ZantoriaAudioProcessor::loadRaw (int index) const noexcept
{
    // index must lie within 0 to numParameters - 1, and resolveParameters must already have filled
    // the slot.
    return resolvedParameters[(std::size_t) index].raw->load();
}

float ZantoriaAudioProcessor::paramOrModTargetAt (int index) const noexcept
{
    return isModTarget (parameterDefinitions[(std::size_t) index].id) ? modTargetValue : loadRaw (index);
}

// This is the run-time lookup by ID; an unknown ID reads as 0.
float ZantoriaAudioProcessor::getParamOrModTarget (const char* parameterId) const
{
    if (isModTarget (parameterId))
        return modTargetValue;

    const int index = parameterIndexOf (parameterId);
    return index >= 0 ? loadRaw (index) : 0.0f;
}

float ZantoriaAudioProcessor::readFieldAt (int index) const
{
    const auto value = paramOrModTargetAt (index);
    // For example, a NaN on vocDrive reads as its default of 50.
    return std::isfinite (value) ? value : parameterDefinitions[(std::size_t) index].defaultValue;
}

// Skips the mod-target substitution, so it reads only what the host and the saved state set.
float ZantoriaAudioProcessor::readRawFieldAt (int index) const
{
    const auto value = loadRaw (index);
    return std::isfinite (value) ? value : parameterDefinitions[(std::size_t) index].defaultValue;
}

int ZantoriaAudioProcessor::readIntegerFieldAt (int index) const
{
    // The clamp keeps the truncation defined and changes nothing the engine would not
    // clamp itself: it limits these fields to the parameter's range as well.
    const auto& definition = parameterDefinitions[(std::size_t) index];
    // For example, resolution (0 to 12, default 7) reads a raw 7.6 as 7, a mod-target value of 15
    // as 12, and NaN as 7.
    return truncateToInt (paramOrModTargetAt (index), static_cast<int> (definition.defaultValue),
                          static_cast<int> (definition.start), static_cast<int> (definition.end));
}

int ZantoriaAudioProcessor::readRawIntegerFieldAt (int index) const
{
    const auto& definition = parameterDefinitions[(std::size_t) index];
    return truncateToInt (readRawFieldAt (index), static_cast<int> (definition.defaultValue),
                          static_cast<int> (definition.start), static_cast<int> (definition.end));
}

// For example, a raw 25 clamps to 22 and a raw -4 clamps to -1, which findModeRow treats as
// outside the table; NaN gives row 0. The read is raw, so the mode never follows the mod target.
int ZantoriaAudioProcessor::readModeIndex() const
{
    // One past either end of the table still reads as "outside the table".
    return truncateToInt (readRawField<ParamIds::mode>(), 0, -1, numModes);
}

//==============================================================================
VocoderParams ZantoriaAudioProcessor::getVocoderParams() const
{
    VocoderParams p;
    // The resolution field is shared by the vocoder, spectral gate, phase swap and bin interleave
    // records.
    p.resolution = readIntegerField<ParamIds::resolution>();
    p.attackMs = readField<ParamIds::vocAttack>();
    p.releaseMs = readField<ParamIds::vocRelease>();
    p.hfEmphasisDb = readField<ParamIds::hfEmphasis>();
    // Scales 0 to 100 down to 0 to 1, so 50 gives 0.5.
    p.drive = readField<ParamIds::vocDrive>() * 0.01f;
    return p;
}

FmParams ZantoriaAudioProcessor::getFmParams() const
{
    FmParams p;
    p.depth = readField<ParamIds::fmDepth>();
    p.feedback = readField<ParamIds::fmFeedback>();
    return p;
}

MathParams ZantoriaAudioProcessor::getMathParams() const
{
    MathParams p;
    // The operator comes from the mode row's variant; an index outside the table gives 1.
    p.operation = variantForMode (readModeIndex());
    p.balance = readField<ParamIds::mathBalance>();
    p.rectify = readField<ParamIds::mathRectify>();
    p.tame = readField<ParamIds::mathTame>();
    p.drive = readField<ParamIds::mathDrive>();
    p.dcOffset = readField<ParamIds::mathDCOffset>();
    p.tilt = readField<ParamIds::mathTilt>();
    return p;
}

SidechainParams ZantoriaAudioProcessor::getSidechainParams() const
{
    SidechainParams p;
    p.attackMs = readField<ParamIds::scAttack>();
    p.releaseMs = readField<ParamIds::scRelease>();
    p.threshold = readField<ParamIds::scThreshold>();
    p.depth = readField<ParamIds::scDepth>();
    return p;
}

FreqSpliceParams ZantoriaAudioProcessor::getFreqSpliceParams() const
{
    FreqSpliceParams p;
    p.crossoverHz = readField<ParamIds::fsCrossover>();
    p.width = readField<ParamIds::fsWidth>();
    p.tilt = readField<ParamIds::fsTilt>();
    p.lfoRateHz = readField<ParamIds::fsLFORate>();
    return p;
}

AmParams ZantoriaAudioProcessor::getAmParams() const
{
    AmParams p;
    p.depth = readField<ParamIds::amDepth>();
    p.dcOffset = readField<ParamIds::amDCOffset>();
    p.lfoRateHz = readField<ParamIds::amLFORate>();
    return p;
}

SpectralGateParams ZantoriaAudioProcessor::getSpectralGateParams() const
{
    SpectralGateParams p;
    p.threshold = readField<ParamIds::sgThreshold>();
    p.tilt = readField<ParamIds::sgTilt>();
    p.resolution = readIntegerField<ParamIds::resolution>();
    return p;
}

PhaseSwapParams ZantoriaAudioProcessor::getPhaseSwapParams() const
{
    PhaseSwapParams p;
    p.amount = readField<ParamIds::psAmount>();
    p.tilt = readField<ParamIds::psTilt>();
    p.resolution = readIntegerField<ParamIds::resolution>();
    return p;
}

BinInterleaveParams ZantoriaAudioProcessor::getBinInterleaveParams() const
{
    BinInterleaveParams p;
    // Maps 0 to 3 onto 1, 2, 4 or 8 bins, so 2 gives 4. The clamp keeps the shift count within 0
    // to 3.
    p.chunkBins = 1 << std::clamp (readIntegerField<ParamIds::biChunk>(), 0, 3);
    p.tilt = readField<ParamIds::biTilt>();
    p.resolution = readIntegerField<ParamIds::resolution>();
    return p;
}

ProbabilisticParams ZantoriaAudioProcessor::getProbabilisticParams() const
{
    ProbabilisticParams p;
    p.bias = readField<ParamIds::probBias>();
    p.holdMs = readField<ParamIds::probHold>();
    p.stereo = readField<ParamIds::probStereo>();
    p.crossfadeMs = readField<ParamIds::probCrossfade>();
    return p;
}

WsParams ZantoriaAudioProcessor::getWsParams() const
{
    WsParams p;
    p.windowMs = readField<ParamIds::wsWindow>();
    p.drive = readField<ParamIds::wsDrive>();
    p.smoothing = readField<ParamIds::wsSmoothing>();
    return p;
}

ScrubParams ZantoriaAudioProcessor::getScrubParams() const
{
    ScrubParams p;
    p.scale = readField<ParamIds::scrubScale>();
    p.bias = readField<ParamIds::scrubBias>();
    p.smoothing = readField<ParamIds::scrubSmoothing>();
    return p;
}

OutputStageParams ZantoriaAudioProcessor::getOutputStageParams() const
{
    // The second sequencer never reaches the tone, level, clip or volume parameters.
    OutputStageParams p;
    // These raw reads ignore the mod target; a value that is not finite still falls back to the
    // row's default.
    p.fxLevel = readRawField<ParamIds::fxLevel>();
    p.sig1Level = readRawField<ParamIds::sig1Level>();
    p.sig2Level = readRawField<ParamIds::sig2Level>();
    p.fxLowCutHz = readRawField<ParamIds::fxLowCut>();
    p.heat = readRawField<ParamIds::heat>();
    p.fxHiCutHz = readRawField<ParamIds::fxHiCut>();
    p.clipCeilingDb = readRawField<ParamIds::clipCeilingDb>();
    p.outputVolDb = readRawField<ParamIds::outputVolDb>();
    return p;
}
