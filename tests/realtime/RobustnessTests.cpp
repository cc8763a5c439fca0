#include "RealtimeRig.h"
#include "TestSignals.h"

#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace
{
const double sampleRates[] { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 };

// The block sizes a host may send, each with the size it announced in prepareToPlay. A
// host may also send more than it announced: twice the prepared size is the last plan.
struct BlockPlan
{
    int blockSize;
    int preparedSize;
};
const BlockPlan blockPlans[] { { 0, 512 }, { 1, 1 }, { 7, 7 }, { 512, 512 }, { 4096, 4096 }, { 1024, 512 } };

enum class Signal { silence, fullScaleNoise, dcPlusOne, dcMinusOne };
const Signal signals[] { Signal::silence, Signal::fullScaleNoise, Signal::dcPlusOne, Signal::dcMinusOne };

const char* nameOf (Signal s)
{
    switch (s)
    {
        case Signal::silence: return "silence";
        case Signal::fullScaleNoise: return "full-scale noise";
        case Signal::dcPlusOne: return "DC +1";
        case Signal::dcMinusOne: return "DC -1";
    }
    return "";
}

// The main input and the sidechain differ, so that no mode sees two equal inputs by accident.
struct InputPair
{
    juce::AudioBuffer<float> main, side;
};

InputPair makeInputs (Signal s, int samples)
{
    constexpr int channels = RealtimeRig::channelsPerBus;
    switch (s)
    {
        case Signal::silence: return { testsignals::silence (channels, samples), testsignals::silence (channels, samples) };
        case Signal::fullScaleNoise: return { testsignals::noise (channels, samples, 101), testsignals::noise (channels, samples, 202) };
        case Signal::dcPlusOne: return { testsignals::dc (channels, samples, 1.0f), testsignals::dc (channels, samples, 1.0f) };
        case Signal::dcMinusOne: return { testsignals::dc (channels, samples, -1.0f), testsignals::dc (channels, samples, -1.0f) };
    }
    return {};
}

// The soft clip keeps |tanh| <= 1 exactly; the products with the ceiling and the volume may
// round up by an ulp or two.
constexpr float kRoundingHeadroom = 1.0e-5f;

// Long enough for several frames at the largest FFT size and for the ramps to settle.
constexpr int samplesPerRun = 8192;
// Single-sample blocks cost a whole processBlock call each; fewer of them keep the run short.
constexpr int samplesPerRunOfSingleSamples = 2048;

// After non-finite input ends, delay lines of 2048 samples and frames of up to 4096 samples
// have been flushed within this many samples.
constexpr int recoverySamples = 8192;

class RobustnessSweep : public ::testing::TestWithParam<int>
{
protected:
    // The first fault in the last block, if any: a non-finite sample (when the input was
    // finite) or a sample beyond the ceiling times the output volume.
    std::optional<std::string> faultInLastBlock (bool inputWasFinite) const
    {
        const auto limit = rig.outputLimit() * (1.0f + kRoundingHeadroom);
        for (int c = 0; c < RealtimeRig::channelsPerBus; ++c)
            for (int i = 0; i < rig.hostBuffer.getNumSamples(); ++i)
            {
                const auto y = rig.outputSample (c, i);
                std::ostringstream where;
                where << "channel " << c << ", sample " << i << " of the block: " << y;
                if (! std::isfinite (y))
                {
                    if (inputWasFinite)
                        return "non-finite output at " + where.str();
                }
                else if (std::abs (y) > limit)
                {
                    return "output beyond the limit " + std::to_string (limit) + " at " + where.str();
                }
            }
        return std::nullopt;
    }

    // Feeds the inputs through in blocks of the plan's size (a zero-size plan alternates
    // empty blocks with full ones) and fails at the first fault with the given context.
    void runAndCheck (const InputPair& inputs, int blockSize, int preparedSize, const std::string& context)
    {
        const int total = inputs.main.getNumSamples();
        for (int offset = 0, b = 0; offset < total; ++b)
        {
            int n = blockSize;
            if (blockSize == 0 && b % 2 == 1)
                n = preparedSize;
            n = std::min (n, total - offset);

            rig.processBlock (inputs.main, inputs.side, offset, n);
            if (const auto fault = faultInLastBlock (true))
            {
                ADD_FAILURE() << context << ", block " << b << " (input sample " << offset << "): " << *fault;
                return;
            }
            offset += n;
        }
    }

    void setEveryParameterNormalised (float normalisedValue)
    {
        for (const auto& definition : parameterDefinitions)
            if (std::string (definition.id) != ParamIds::mode)
                rig.setNormalised (definition.id, normalisedValue);
    }

    std::string modeName() const { return modeTable[(size_t) GetParam()].name; }

    RealtimeRig rig;
};
} // namespace

TEST_P (RobustnessSweep, EveryBlockSizeSampleRateAndSignalStaysFiniteAndWithinTheCeiling)
{
    rig.setMode (GetParam());

    for (const auto rate : sampleRates)
        for (const auto& plan : blockPlans)
        {
            rig.prepare (rate, plan.preparedSize);
            const auto length = plan.blockSize == 1 ? samplesPerRunOfSingleSamples : samplesPerRun;
            for (const auto signal : signals)
            {
                std::ostringstream context;
                context << modeName() << " at " << rate << " Hz, blocks of " << plan.blockSize << " (prepared "
                        << plan.preparedSize << "), " << nameOf (signal);
                runAndCheck (makeInputs (signal, length), plan.blockSize, plan.preparedSize, context.str());
            }
        }
}

TEST_P (RobustnessSweep, OutputIsFiniteAgainWithinTheRecoveryTimeAfterANonFiniteBurst)
{
    constexpr int leadIn = 4096;
    constexpr int burstLength = 512;
    constexpr int checkedLength = 8192;
    constexpr int total = leadIn + burstLength + recoverySamples + checkedLength;
    constexpr int blockSize = 512;

    enum class Burst { mainOnly, sidechainOnly, both };
    const float nonFinite[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    // Defaults, then every parameter at its minimum, then at its maximum (resolution 12:
    // the largest frames).
    for (const auto setting : { -1.0f, 0.0f, 1.0f })
        for (const auto burst : { Burst::mainOnly, Burst::sidechainOnly, Burst::both })
        {
            rig.startFreshProcessor();
            rig.setMode (GetParam());
            if (setting >= 0.0f)
                setEveryParameterNormalised (setting);
            rig.prepare (48000.0, blockSize);

            auto inputs = makeInputs (Signal::fullScaleNoise, total);
            for (int i = leadIn; i < leadIn + burstLength; ++i)
                for (int c = 0; c < RealtimeRig::channelsPerBus; ++c)
                {
                    const auto value = nonFinite[(size_t) (i + c) % 3];
                    if (burst != Burst::sidechainOnly)
                        inputs.main.setSample (c, i, value);
                    if (burst != Burst::mainOnly)
                        inputs.side.setSample (c, i, value);
                }

            std::ostringstream context;
            context << modeName() << (setting < 0.0f ? ", defaults" : setting == 0.0f ? ", every parameter at its minimum" : ", every parameter at its maximum")
                    << ", burst in " << (burst == Burst::mainOnly ? "Audio 1" : burst == Burst::sidechainOnly ? "Audio 2" : "both inputs");

            const int checkedFrom = leadIn + burstLength + recoverySamples;
            for (int offset = 0; offset < total; offset += blockSize)
            {
                rig.processBlock (inputs.main, inputs.side, offset, blockSize);
                const bool mustBeFinite = offset < leadIn || offset >= checkedFrom;
                if (const auto fault = faultInLastBlock (mustBeFinite))
                {
                    ADD_FAILURE() << context.str() << ", input sample " << offset << ": " << *fault;
                    break;
                }
            }
        }
}

TEST_P (RobustnessSweep, EveryParameterAtItsMinimumAndMaximumStaysFiniteAndWithinTheCeiling)
{
    for (const auto extreme : { 0.0f, 1.0f })
        for (const auto signal : signals)
        {
            rig.startFreshProcessor();
            rig.setMode (GetParam());
            setEveryParameterNormalised (extreme);
            rig.prepare (44100.0, 512);
            const auto context = modeName() + (extreme == 0.0f ? ", every parameter at its minimum, " : ", every parameter at its maximum, ") + nameOf (signal);
            runAndCheck (makeInputs (signal, samplesPerRun), 512, 512, context);
        }
}

TEST_P (RobustnessSweep, SeededMixesOfParameterExtremesRatesAndBlockSizesStayFiniteAndWithinTheCeiling)
{
    // Each parameter at its minimum or maximum by a coin, with a sample rate, block plan and
    // signal picked the same way: combinations the full sweeps above leave out.
    constexpr int mixes = 6;
    juce::Random random (9000 + GetParam());

    for (int m = 0; m < mixes; ++m)
    {
        rig.startFreshProcessor();
        rig.setMode (GetParam());
        std::ostringstream context;
        context << modeName() << ", mix " << m << ":";
        for (const auto& definition : parameterDefinitions)
            if (std::string (definition.id) != ParamIds::mode)
            {
                const bool atMaximum = random.nextBool();
                rig.setNormalised (definition.id, atMaximum ? 1.0f : 0.0f);
                context << " " << definition.id << (atMaximum ? " max" : " min");
            }

        const auto rate = sampleRates[(size_t) random.nextInt ((int) std::size (sampleRates))];
        const auto& plan = blockPlans[(size_t) random.nextInt ((int) std::size (blockPlans))];
        const auto signal = signals[(size_t) random.nextInt ((int) std::size (signals))];
        context << "; " << rate << " Hz, blocks of " << plan.blockSize << ", " << nameOf (signal);

        rig.prepare (rate, plan.preparedSize);
        runAndCheck (makeInputs (signal, plan.blockSize == 1 ? samplesPerRunOfSingleSamples : samplesPerRun),
                     plan.blockSize, plan.preparedSize, context.str());
    }
}

TEST_P (RobustnessSweep, SecondSequencerOnEachDialStaysFiniteAndWithinTheCeiling)
{
    // Steps alternating between the ends of the range, a cycle of half a bar (one step every
    // 31 ms at 120 beats per minute), with the first sequencer on as well.
    constexpr int fastestDivider = 7;

    for (int dial = 0; dial < dialsPerSet; ++dial)
        for (const auto smoothing : { 0.0f, 100.0f })
        {
            rig.startFreshProcessor();
            rig.setMode (GetParam());
            rig.setRaw (ParamIds::seqEnabled, 1.0f);
            rig.setRaw (ParamIds::seqEnabled2, 1.0f);
            rig.setRaw (ParamIds::seqDiv, (float) fastestDivider);
            rig.setRaw (ParamIds::seqDiv2, (float) fastestDivider);
            rig.setRaw (ParamIds::smoothing2, smoothing);
            rig.setRaw (ParamIds::mod2Target, (float) dial);
            for (int step = 0; step < ZantoriaAudioProcessor::numSteps; ++step)
            {
                rig.processor->setStepValue (0, step, step % 2 == 0 ? 1.0f : -1.0f);
                rig.processor->setStepValue (1, step, step % 2 == 0 ? 1.0f : -1.0f);
            }
            rig.prepare (44100.0, 256);

            std::ostringstream context;
            context << modeName() << ", second sequencer on dial " << dial + 1 << ", smoothing " << smoothing;
            runAndCheck (makeInputs (Signal::fullScaleNoise, 2 * samplesPerRun), 256, 256, context.str());
        }
}

INSTANTIATE_TEST_SUITE_P (AllModes, RobustnessSweep, ::testing::Range (0, numModes), modeTestName);
