/*
 * Tests the readers that turn raw parameter values into the per-engine records the processor hands
 * out. truncateToInt and finiteOr are checked directly, as the helpers for integer and float
 * fields. The fixture tests then check that parameter defaults win over record defaults, along
 * with unit conversions, mode-to-algorithm lookups and NaN from the host. They also cover the
 * second sequencer's override, set through modTargetId and modTargetValue, which replaces one
 * parameter's raw value for every getter that reads it.
 */
#include "ProcessorTestSupport.h"
#include "processor/ParameterLayout.h"
#include "processor/ParameterReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Every field of every record, in one list, to see which fields an override reaches.
std::vector<float> allRecordFields (const ZantoriaAudioProcessor& p)
{
    // Each call reads all thirteen records afresh, so two calls can bracket a change of override.
    const auto v = p.getVocoderParams();
    const auto fm = p.getFmParams();
    const auto m = p.getMathParams();
    const auto sc = p.getSidechainParams();
    const auto fs = p.getFreqSpliceParams();
    const auto am = p.getAmParams();
    const auto sg = p.getSpectralGateParams();
    const auto ps = p.getPhaseSwapParams();
    const auto bi = p.getBinInterleaveParams();
    const auto pr = p.getProbabilisticParams();
    const auto ws = p.getWsParams();
    const auto sr = p.getScrubParams();
    const auto o = p.getOutputStageParams();
    // Fifty-two values in a fixed order. Resolution appears four times: in the vocoder, spectral
    // gate, phase swap and bin interleave records. Integer fields are cast to float so a single
    // comparison covers every field.
    return { (float) v.resolution, v.attackMs, v.releaseMs, v.hfEmphasisDb, v.drive,
             fm.depth, fm.feedback,
             (float) m.operation, m.balance, m.rectify, m.tame, m.drive, m.dcOffset, m.tilt,
             sc.attackMs, sc.releaseMs, sc.threshold, sc.depth,
             fs.crossoverHz, fs.width, fs.tilt, fs.lfoRateHz,
             am.depth, am.dcOffset, am.lfoRateHz,
             sg.threshold, sg.tilt, (float) sg.resolution,
             ps.amount, ps.tilt, (float) ps.resolution,
             (float) bi.chunkBins, bi.tilt, (float) bi.resolution,
             pr.bias, pr.holdMs, pr.stereo, pr.crossfadeMs,
             ws.windowMs, ws.drive, ws.smoothing,
             sr.scale, sr.bias, sr.smoothing,
             o.fxLevel, o.sig1Level, o.sig2Level, o.fxLowCutHz, o.heat, o.fxHiCutHz, o.clipCeilingDb, o.outputVolDb };
}

bool allFinite (const std::vector<float>& fields)
{
    return std::all_of (fields.begin(), fields.end(), [] (float f) { return std::isfinite (f); });
}
} // namespace

TEST (ParameterReaders, TruncationClampsFirstAndNaNTakesTheFallback)
{
    struct Case { float value; int expected; };
    // With fallback 5 and range 0 to 12, values are clamped and then truncated toward zero. So 7.9
    // gives 7, 13.5 gives 12 and -0.5 gives 0, infinities and ±1e30 land on the bounds, and only
    // NaN takes the fallback 5.
    const Case cases[] = {
        { 7.9f, 7 }, { -0.5f, 0 }, { 2.0f, 2 }, { 12.0f, 12 },
        { 13.5f, 12 }, { -3.0f, 0 }, { 1.0e30f, 12 }, { -1.0e30f, 0 },
        { inf, 12 }, { -inf, 0 }, { notANumber, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (truncateToInt (c.value, 5, 0, 12), c.expected) << c.value;

    EXPECT_EQ (finiteOr (3.0f, 1.0f), 3.0f);
    EXPECT_EQ (finiteOr (notANumber, 1.0f), 1.0f);
    // Any non-finite input, NaN or infinite, yields the fallback; finite values pass through
    // unchanged.
    EXPECT_EQ (finiteOr (-inf, 1.0f), 1.0f);
}

using ParameterReadersTest = ProcessorTest;

TEST_F (ParameterReadersTest, FreshReadersCarryTheParameterDefaultsNotTheRecordDefaults)
{
    // Fields whose parameter default differs from the record's own default.
    EXPECT_EQ (processor->getVocoderParams().resolution, 7);
    EXPECT_EQ (processor->getSpectralGateParams().resolution, 7);
    EXPECT_EQ (processor->getSidechainParams().attackMs, 0.5f);
    EXPECT_EQ (processor->getSidechainParams().releaseMs, 5.0f);
    // Mode defaults to row 0, Classic Vocoder, whose variant 1 becomes the math operation.
    EXPECT_EQ (processor->getMathParams().operation, 1);
    // biChunk defaults to 0, and chunkBins is 2 to that power, which is 1.
    EXPECT_EQ (processor->getBinInterleaveParams().chunkBins, 1);
    // vocDrive's default of 50 is read as a fraction of 100.
    EXPECT_EQ (processor->getVocoderParams().drive, 0.5f);
    EXPECT_NEAR (processor->getOutputStageParams().clipCeilingDb, -0.3f, 1.0e-6f); // JUCE's normalising round trip
}

TEST_F (ParameterReadersTest, Conversions)
{
    setRaw (ParamIds::biChunk, 3.0f);
    // chunkBins doubles with each step of biChunk: 2^3 = 8 and 2^2 = 4.
    EXPECT_EQ (processor->getBinInterleaveParams().chunkBins, 8);
    setRaw (ParamIds::biChunk, 2.0f);
    EXPECT_EQ (processor->getBinInterleaveParams().chunkBins, 4);

    setRaw (ParamIds::vocDrive, 50.0f);
    EXPECT_FLOAT_EQ (processor->getVocoderParams().drive, 0.5f);
    setRaw (ParamIds::vocDrive, 100.0f);
    EXPECT_FLOAT_EQ (processor->getVocoderParams().drive, 1.0f);

    struct ModeCase { float mode; int operation; int algorithm; };
    // Mode 21 is XOR (algorithm 4, operator 6) and mode 16 is Add (operator 9). Ring Modulation at
    // 9 and FFT Vocoder at 1 both carry variant 1, so the operation reads 1 in math and non-math
    // modes alike.
    for (const auto& c : { ModeCase { 21, 6, 4 }, ModeCase { 16, 9, 4 }, ModeCase { 9, 1, 4 }, ModeCase { 1, 1, 1 } })
    {
        setRaw (ParamIds::mode, c.mode);
        EXPECT_EQ (processor->getMathParams().operation, c.operation) << c.mode;
        EXPECT_EQ (processor->getMathOperator(), c.operation) << c.mode;
        EXPECT_EQ (processor->getEngineMode(), c.algorithm) << c.mode;
    }
}

TEST_F (ParameterReadersTest, SequencerOverrideIsTruncatedAndClampedLikeTheParameter)
{
    struct Case { const char* id; float value; int resolution; int chunkBins; };
    // For resolution the override is truncated and clamped to 0 to 12 like the parameter, and NaN
    // falls back to 7. For biChunk, 7.5 clamps to 3 for 8 bins, while -1 and -inf go to 0 for 1
    // bin; resolution keeps its default of 7 throughout.
    const Case cases[] = {
        { ParamIds::resolution, 7.9f, 7, 1 },
        { ParamIds::resolution, 1.0e9f, 12, 1 },
        { ParamIds::resolution, -1.0e9f, 0, 1 },
        { ParamIds::resolution, inf, 12, 1 },
        { ParamIds::resolution, notANumber, 7, 1 },   // NaN reads as the default
        { ParamIds::biChunk, 7.5f, 7, 8 },
        { ParamIds::biChunk, -1.0f, 7, 1 },
        { ParamIds::biChunk, -inf, 7, 1 },
        { ParamIds::biChunk, notANumber, 7, 1 },
    };
    for (const auto& c : cases)
    {
        // Both override fields are reassigned for each case, so nothing carries over between rows.
        processor->modTargetId = c.id;
        processor->modTargetValue = c.value;
        SCOPED_TRACE (testing::Message() << c.id << " = " << c.value);
        EXPECT_EQ (processor->getVocoderParams().resolution, c.resolution);
        EXPECT_EQ (processor->getSpectralGateParams().resolution, c.resolution);
        EXPECT_EQ (processor->getPhaseSwapParams().resolution, c.resolution);
        EXPECT_EQ (processor->getBinInterleaveParams().resolution, c.resolution);
        EXPECT_EQ (processor->getBinInterleaveParams().chunkBins, c.chunkBins);
    }

    // Float fields behave differently: 80 reads as 0.8, but a NaN or infinite override gives the
    // parameter default rather than a clamped bound. That is 0.5 for drive and 5 ms for attack.
    processor->modTargetId = ParamIds::vocDrive;
    processor->modTargetValue = 80.0f;
    EXPECT_FLOAT_EQ (processor->getVocoderParams().drive, 0.8f);
    processor->modTargetValue = notANumber;
    EXPECT_FLOAT_EQ (processor->getVocoderParams().drive, 0.5f);
    processor->modTargetId = ParamIds::vocAttack;
    processor->modTargetValue = inf;
    EXPECT_EQ (processor->getVocoderParams().attackMs, 5.0f);
}

TEST_F (ParameterReadersTest, OverrideReachesOnlyTheFieldsOfItsTargetParameter)
{
    // The snapshot is taken before any override is set.
    const auto unmodulated = allRecordFields (*processor);

    // Every dial the second sequencer can aim at, and two parameters it never reaches.
    std::vector<const char*> targets;
    // Dial parameters can repeat across sets; each repeat simply sets the same override again.
    for (const auto& set : dialSlotTable)
        for (const auto& slot : set)
            if (slot.paramId != nullptr)
                targets.push_back (slot.paramId);
    targets.push_back (ParamIds::heat);
    targets.push_back (ParamIds::mode);

    for (const auto* id : targets)
    {
        // 3 is no parameter's default, and it changes every integer-like field it reaches.
        processor->modTargetId = id;
        processor->modTargetValue = 3.0f;
        const auto modulated = allRecordFields (*processor);

        int changed = 0;
        // The comparison is exact, so any change at all counts.
        for (size_t i = 0; i < modulated.size(); ++i)
            changed += modulated[i] != unmodulated[i] ? 1 : 0;

        const bool unreachable = std::strcmp (id, ParamIds::heat) == 0 || std::strcmp (id, ParamIds::mode) == 0;
        // The expected counts are 0 for heat and mode, which the override does not reach, 4 for
        // resolution, which sits in four records, and 1 for every other dial.
        const int expected = unreachable ? 0 : (std::strcmp (id, ParamIds::resolution) == 0 ? 4 : 1);
        EXPECT_EQ (changed, expected) << id;
    }
}

TEST_F (ParameterReadersTest, NaNFromTheHostReadsAsDefault)
{
    // A host can send a NaN as a parameter's normalised value, and JUCE's ranges pass it on.
    for (const auto* id : { ParamIds::mode, ParamIds::direction, ParamIds::resolution, ParamIds::biChunk,
                            ParamIds::vocDrive, ParamIds::heat, ParamIds::mathTilt, ParamIds::seqBars })
        processor->apvts.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    // The checks below prove nothing unless the NaN actually reached the raw value.
    ASSERT_TRUE (std::isnan (raw (ParamIds::resolution))) << "this fixture needs a NaN raw value";

    // A NaN mode reads as the default row 0, Classic Vocoder, so the algorithm is 3 and the
    // operator is 1. Direction, resolution, chunk size, drive, heat and tilt likewise fall back to
    // their parameter defaults.
    EXPECT_EQ (processor->getEngineMode(), 3);
    EXPECT_EQ (processor->getMathOperator(), 1);
    EXPECT_EQ (processor->getDirection(), 0);
    EXPECT_EQ (processor->getVocoderParams().resolution, 7);
    EXPECT_EQ (processor->getBinInterleaveParams().chunkBins, 1);
    EXPECT_FLOAT_EQ (processor->getVocoderParams().drive, 0.5f);
    EXPECT_EQ (processor->getOutputStageParams().heat, 0.0f);
    EXPECT_EQ (processor->getMathParams().tilt, 0.0f);
    // All 52 record fields must be finite, including those whose parameter was not set to NaN.
    EXPECT_TRUE (allFinite (allRecordFields (*processor)));
}

TEST_F (ParameterReadersTest, DirectionReadsItsItemIndex)
{
    for (const auto& [value, expected] : { std::pair { 0.0f, 0 }, { 1.0f, 1 }, { 2.0f, 2 } })
    {
        // The raw value is the item index and is read back unchanged.
        setRaw (ParamIds::direction, value);
        EXPECT_EQ (processor->getDirection(), expected);
    }
}
