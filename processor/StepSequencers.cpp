/*
 * Turns a musical position into sequencer phases and step values for the audio thread.
 * runSequencers reads the host transport through readTransport, maps the quarter-note position
 * onto each sequencer's cycle from cycleBars and cycleQuarterNotes, stores both phases and returns
 * the first sequencer's block state. updateModTarget turns the second sequencer's interpolated
 * step into a modulated value for one parameter. updateSeqResumeGate keeps state between calls, so
 * it expects one call per block.
 */
#include "processor/ParameterLayout.h"
#include "processor/ParameterReaders.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double barsTable[] = { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 12.0, 16.0 };

// Position within the current group of four steps, 0 to 1.
double quarterPhase (double phase)
{
    // E.g. phase 0.3 gives 1.2, so 0.2 of the way through the second group.
    return std::fmod (4.0 * phase, 1.0);
}
} // namespace

// The table's bar count divided by the divider index plus one: index 6 (8 bars) with divider index
// 1 gives 4 bars. A bars index outside the table counts as one bar, and a negative divider index
// divides by one.
double ZantoriaAudioProcessor::cycleBars (int barsIndex, int dividerIndex)
{
    const bool inTable = barsIndex >= 0 && barsIndex < (int) std::size (barsTable);
    const double bars = inTable ? barsTable[barsIndex] : 1.0;
    return bars / (double) std::max (dividerIndex + 1, 1);
}

// Splits the wrapped phase into sixteen steps; the first step's previous step is the last one.
// Smoothing 0 returns the current step, smoothing 1 ramps linearly from previous to current. E.g.
// previous 0, current 1, t 0.25: smoothing 1 gives 0.25, smoothing 0.5 gives 0.625.
float ZantoriaAudioProcessor::interpolateStep (double phase, const float steps[numSteps], float smoothing)
{
    if (! std::isfinite (phase))
        phase = 0.0;

    const double f = (phase - std::floor (phase)) * 16.0;
    const int index = std::clamp ((int) f, 0, numSteps - 1);
    const float t = (float) (f - index);
    const float current = steps[index];
    const float previous = steps[(index + numSteps - 1) % numSteps];
    return (t * (current - previous) + previous - current) * smoothing + current;
}

// A positive amount moves the value that fraction of the way toward rangeEnd, a negative one
// toward rangeStart: value 0.4 in 0 to 1 gives 0.7 at amount 0.5 and 0.2 at amount -0.5.
float ZantoriaAudioProcessor::applyBipolarModulation (float value, float amount, float rangeStart, float rangeEnd)
{
    return amount >= 0.0f ? (rangeEnd - value) * amount + value
                          : (value - rangeStart) * amount + value;
}

// Weight 0 while the morph is dragged; after release it stays 0 until the last quarter of a group
// of four steps, fades in across it and ends at the next group. E.g. quarter phase 0.875 gives
// 0.5.
float ZantoriaAudioProcessor::updateSeqResumeGate (double phase, bool running)
{
    const bool dragging = morphDragActive.load();

    if (dragging)
    {
        resumeState = 1;
    }
    else if (wasDragging)
    {
        resumeState = 2;
        // Recorded on release so the crossing into the next group can be seen below.
        lastQuarterPhase = quarterPhase (phase);
        resumeArmed = lastQuarterPhase >= 0.75;
    }

    wasDragging = dragging;

    // A stopped sequencer drops any pending gate and gets full weight.
    if (! running)
    {
        resumeState = 0;
        resumeArmed = false;
    }

    float weight = 1.0f;

    if (resumeState == 1)
    {
        weight = 0.0f;
    }
    else if (resumeState == 2)
    {
        const double q = quarterPhase (phase);

        // Crossing into the next group ends the gate, also when the blocks stepped
        // over the last step before the boundary without ever landing on it.
        if (lastQuarterPhase > q)
        {
            lastQuarterPhase = q;
            resumeState = 0;
            resumeArmed = false;
            weight = 1.0f;
        }
        else if (q < 0.75)
        {
            lastQuarterPhase = q;
            weight = 0.0f;
        }
        else
        {
            lastQuarterPhase = q;
            resumeArmed = true;
            weight = (float) ((q - 0.75) * 4.0);
        }
    }

    seqResumeWeight.store (weight);
    return weight;
}

ZantoriaAudioProcessor::TransportState ZantoriaAudioProcessor::readTransport() const
{
    TransportState transport;

    // Fields the host does not supply keep their TransportState defaults.
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto signature = position->getTimeSignature())
            {
                transport.numerator = signature->numerator;
                transport.denominator = signature->denominator;
            }
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
            if (const auto ppq = position->getPpqPosition())
                transport.ppqPosition = *ppq;
            transport.playing = position->getIsPlaying();
        }
    }

    return transport;
}

namespace
{
// Cycle length in quarter notes, or 0 when the transport gives nothing usable.
double cycleQuarterNotes (double bars, const ZantoriaAudioProcessor::TransportState& t)
{
    if (t.numerator <= 0 || t.denominator <= 0)
        return 0.0;
    // E.g. 2 bars of 6/8 give 2 * 6 * 0.5 = 6 quarter notes.
    return bars * (double) t.numerator * (4.0 / (double) t.denominator);
}

bool advances (const ZantoriaAudioProcessor::TransportState& t, double cycleLength, double sampleRate)
{
    return t.playing && std::isfinite (t.ppqPosition) && t.ppqPosition >= 0.0
        && std::isfinite (t.bpm) && t.bpm > 0.0
        && std::isfinite (cycleLength) && cycleLength > 0.0
        && std::isfinite (sampleRate) && sampleRate > 0.0;
}
} // namespace

void ZantoriaAudioProcessor::loadSteps (int sequencer, float (&steps)[numSteps]) const
{
    for (int i = 0; i < numSteps; ++i)
        steps[i] = limitStepValue (stepValues[sequencer][i].load());
}

SequencerBlockState ZantoriaAudioProcessor::runSequencers (int algorithm, int modeIndex)
{
    const auto transport = readTransport();

    const double cycle1 = cycleQuarterNotes (cycleBars (readIntegerField<ParamIds::seqBars>(),
                                                        readIntegerField<ParamIds::seqDiv>()), transport);
    const double cycle2 = cycleQuarterNotes (cycleBars (readIntegerField<ParamIds::seqBars2>(),
                                                        readIntegerField<ParamIds::seqDiv2>()), transport);

    double phase1 = seq1Phase.load();
    double increment1 = 0.0;
    // Without a moving, usable transport the stored phase is kept and the increment stays 0, so
    // the first sequencer holds still.
    if (advances (transport, cycle1, sampleRate))
    {
        const double cycles = transport.ppqPosition / cycle1;
        phase1 = cycles - std::floor (cycles);
        // Cycles per sample: 120 bpm at 48000 Hz over a 4-quarter cycle gives 2 / 48000 / 4, about
        // 1.04e-5.
        increment1 = transport.bpm / 60.0 / sampleRate / cycle1;
    }

    double phase2 = seq2Phase.load();
    if (advances (transport, cycle2, sampleRate))
    {
        const double cycles = transport.ppqPosition / cycle2;
        phase2 = cycles - std::floor (cycles);
    }

    seq1Phase.store (phase1);
    seq2Phase.store (phase2);

    SequencerBlockState state;
    state.enabled = readRawField<ParamIds::seqEnabled>() > 0.5f;
    loadSteps (0, state.steps);
    state.smoothing = readRawField<ParamIds::smoothing>() / 100.0f;
    state.phase = phase1;
    state.phaseIncrement = increment1;
    // The gate runs only while the first sequencer is enabled and advancing.
    state.resumeWeight = updateSeqResumeGate (phase1, state.enabled && increment1 > 0.0);

    modTargetId = nullptr;
    modTargetValue = 0.0f;

    if (readRawField<ParamIds::seqEnabled2>() > 0.5f)
        updateModTarget (algorithm, variantForMode (modeIndex), phase2);

    return state;
}

void ZantoriaAudioProcessor::updateModTarget (int algorithm, int variant, double phase2)
{
    modTargetId = nullptr;
    modTargetValue = 0.0f;

    const int target = modTargetParameterIndex (algorithm, variant, readIntegerField<ParamIds::mod2Target>());
    // A negative index leaves the target cleared for this block.
    if (target < 0)
        return;

    float steps2[numSteps];
    loadSteps (1, steps2);
    const float amount = interpolateStep (phase2, steps2, readRawField<ParamIds::smoothing2>() / 100.0f);

    const auto& parameter = resolvedParameters[(std::size_t) target];
    modTargetId = parameterDefinitions[(std::size_t) target].id;
    modTargetValue = applyBipolarModulation (readRawFieldAt (target), amount, parameter.rangeStart, parameter.rangeEnd);
}
