// Runs the processor as a host would (stereo main plus stereo sidechain, 48 kHz, blocks of
// 512 samples, seeded noise) and prints one table: the cost of every mode at its default
// settings, of every algorithm at its costliest setting, of both filter-bank vocoders at
// 128, 512 and 1024 bands and of every spectral mode at every FFT order. Each spectral case
// runs on both FFT engines (the engine's FFTW plans and JUCE's built-in FFT), each in turns
// with its floor: the bare transforms that the mode needs, timed on the same engine.

#include "AudioFileReadingBench.h"
#include "engine/RealFft.h"
#include "processor/ModeCatalogue.h"
#include "processor/ParameterIds.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double benchSampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channelsPerBus = 2;
constexpr double blockMicroseconds = 1.0e6 * blockSize / benchSampleRate;

// Each case is timed over several runs of a few seconds of audio; the table shows the
// median run, which shrugs off the odd run disturbed by the rest of the machine.
constexpr double secondsPerRun = 2.0;
constexpr int runsPerCase = 7;
constexpr int warmUpBlocks = 32;
constexpr int blocksPerRun = (int) (secondsPerRun * benchSampleRate / blockSize);

constexpr int firstOrder = 3;
constexpr int lastOrder = 12;
constexpr int spliceOrder = 11;

using Clock = std::chrono::steady_clock;

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

int modeIndexOf (const char* name)
{
    for (int i = 0; i < numModes; ++i)
        if (std::string (modeTable[(size_t) i].name) == name)
            return i;
    return 0;
}

// A host transport that plays at 120 beats per minute and advances with every block.
class RunningPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppqPosition);
        return info;
    }

    void advance (int samples) { ppqPosition += samples * 2.0 / benchSampleRate; }

private:
    double ppqPosition = 0.0;
};

struct BenchCase
{
    std::string modeName;
    std::string setting;
    std::vector<std::pair<const char*, float>> rawValues;
    int fftOrder = 0;          // 0: not a spectral mode
    bool sequencers = false;
    bool atDefaults = false;
};

// Settings that switch on every optional stage of the output stage and the first sequencer.
const std::vector<std::pair<const char*, float>> costlyOutputStage {
    { ParamIds::heat, 100.0f },
    { ParamIds::fxLowCut, 80.0f },
    { ParamIds::fxHiCut, 8000.0f },
    { ParamIds::sig1Level, 20.0f },
    { ParamIds::sig2Level, 20.0f },
    { ParamIds::seqEnabled, 1.0f },
    { ParamIds::smoothing, 100.0f },
};

struct CostliestSetting
{
    const char* modeName;
    const char* setting;
    std::vector<std::pair<const char*, float>> rawValues;
    int fftOrder;
};

const std::vector<CostliestSetting>& costliestSettings()
{
    static const std::vector<CostliestSetting> settings {
        { "FFT Vocoder", "resolution 12", { { ParamIds::resolution, 12.0f }, { ParamIds::hfEmphasis, 12.0f } }, 12 },
        { "Distorted Vocoder", "1024 bands", { { ParamIds::resolution, 10.0f }, { ParamIds::vocDrive, 100.0f }, { ParamIds::hfEmphasis, 12.0f } }, 0 },
        { "Classic Vocoder", "1024 bands", { { ParamIds::resolution, 10.0f }, { ParamIds::hfEmphasis, 12.0f } }, 0 },
        { "Divide", "tilt, drive, rectify", { { ParamIds::mathTilt, 50.0f }, { ParamIds::mathDrive, 100.0f }, { ParamIds::mathRectify, 50.0f }, { ParamIds::mathDCOffset, 50.0f } }, 0 },
        { "Sidechain Duck", "threshold 50", { { ParamIds::scThreshold, 50.0f } }, 0 },
        { "Amplitude Follow", "threshold 50", { { ParamIds::scThreshold, 50.0f } }, 0 },
        { "Frequency Splice", "width 100, LFO 20 Hz", { { ParamIds::fsWidth, 100.0f }, { ParamIds::fsTilt, 50.0f }, { ParamIds::fsLFORate, 20.0f } }, spliceOrder },
        { "Amplitude Modulation (AM)", "LFO 20 Hz", { { ParamIds::amLFORate, 20.0f } }, 0 },
        { "Frequency Modulation (FM)", "depth, feedback 100", { { ParamIds::fmDepth, 100.0f }, { ParamIds::fmFeedback, 100.0f }, { ParamIds::wsSmoothing, 50.0f } }, 0 },
        { "Spectral Gate", "resolution 12", { { ParamIds::resolution, 12.0f }, { ParamIds::sgThreshold, 50.0f }, { ParamIds::sgTilt, 50.0f } }, 12 },
        { "Phase Swap", "resolution 12", { { ParamIds::resolution, 12.0f }, { ParamIds::psAmount, 50.0f }, { ParamIds::psTilt, 50.0f } }, 12 },
        { "Bin Interleave", "resolution 12", { { ParamIds::resolution, 12.0f }, { ParamIds::biTilt, 50.0f } }, 12 },
        { "Probabilistic", "hold 1 ms, crossfade", { { ParamIds::probHold, 1.0f }, { ParamIds::probCrossfade, 50.0f } }, 0 },
        { "Scrub", "scale 100, smoothing", { { ParamIds::scrubScale, 100.0f }, { ParamIds::scrubSmoothing, 50.0f } }, 0 },
    };
    return settings;
}

const char* const spectralModesWithResolution[] { "FFT Vocoder", "Spectral Gate", "Phase Swap", "Bin Interleave" };
const char* const filterBankVocoders[] { "Classic Vocoder", "Distorted Vocoder" };

std::vector<BenchCase> makeCases()
{
    std::vector<BenchCase> cases;

    for (const auto& row : modeTable)
    {
        BenchCase c { row.name, "default", {}, 0, false, true };
        if (row.algorithm == 1 || (row.algorithm >= 10 && row.algorithm <= 12))
            c.fftOrder = 7; // the default resolution
        if (row.algorithm == 7)
            c.fftOrder = spliceOrder;
        cases.push_back (c);
    }

    for (const auto& setting : costliestSettings())
    {
        BenchCase c { setting.modeName, std::string ("costliest: ") + setting.setting, setting.rawValues, setting.fftOrder, true, false };
        c.rawValues.insert (c.rawValues.end(), costlyOutputStage.begin(), costlyOutputStage.end());
        cases.push_back (c);
    }

    // The same settings but the band count, so that the cost per band can be compared.
    for (const auto* name : filterBankVocoders)
        for (const auto& [resolution, bands] : { std::pair { 7, 128 }, std::pair { 9, 512 }, std::pair { 10, 1024 } })
            cases.push_back ({ name, std::to_string (bands) + " bands",
                               { { ParamIds::resolution, (float) resolution } }, 0, false, false });

    for (const auto* name : spectralModesWithResolution)
        for (int order = firstOrder; order <= lastOrder; ++order)
            cases.push_back ({ name, "resolution " + std::to_string (order),
                               { { ParamIds::resolution, (float) order } }, order, false, false });

    return cases;
}

// Seeded noise for both buses, a few seconds long, fed to the processor block by block.
struct NoiseSource
{
    juce::AudioBuffer<float> audio { 2 * channelsPerBus, blocksPerRun * blockSize };

    NoiseSource()
    {
        juce::Random random (20240517);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    }
};

class ProcessorRig
{
public:
    ProcessorRig (const BenchCase& benchCase, FftEngine fftEngine)
    {
        processor.engine.setFftEngine (fftEngine);

        // Stereo main input and stereo sidechain, both enabled, stereo output.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);

        setRaw (ParamIds::mode, (float) modeIndexOf (benchCase.modeName.c_str()));
        for (const auto& [id, value] : benchCase.rawValues)
            setRaw (id, value);

        if (benchCase.sequencers)
        {
            for (int step = 0; step < ZantoriaAudioProcessor::numSteps; ++step)
                processor.setStepValue (0, step, (step % 4) / 2.0f - 0.75f);
            processor.setPlayHead (&playHead);
        }

        processor.setRateAndBufferSizeDetails (benchSampleRate, blockSize);
        processor.prepareToPlay (benchSampleRate, blockSize);
    }

    // Processes one run of the noise and returns the mean time per block in microseconds.
    double timeRun (const NoiseSource& source, int blocks, bool engineOnly)
    {
        Clock::duration total {};
        for (int b = 0; b < blocks; ++b)
        {
            const auto offset = (b % blocksPerRun) * blockSize;
            for (int c = 0; c < hostBuffer.getNumChannels(); ++c)
                hostBuffer.copyFrom (c, 0, source.audio, c, offset, blockSize);

            const auto start = Clock::now();
            if (engineOnly)
                processEngineOnly();
            else
                processor.processBlock (hostBuffer, midi);
            total += Clock::now() - start;
            playHead.advance (blockSize);
        }
        return std::chrono::duration<double, std::micro> (total).count() / blocks;
    }

private:
    // The engine alone on the host buffer's buses in direction "1 > 2", without the
    // processor's routing and sequencers around it.
    void processEngineOnly()
    {
        juce::AudioBuffer<float> main (hostBuffer.getArrayOfWritePointers(), channelsPerBus, blockSize);
        juce::AudioBuffer<float> side (hostBuffer.getArrayOfWritePointers() + channelsPerBus, channelsPerBus, blockSize);
        processor.engine.process (processor.getEngineMode(), main, side, main, side, main, benchSampleRate,
                                  processor.getVocoderParams(), processor.getFmParams(), processor.getMathParams(),
                                  processor.getSidechainParams(), processor.getFreqSpliceParams(), processor.getAmParams(),
                                  processor.getSpectralGateParams(), processor.getPhaseSwapParams(),
                                  processor.getBinInterleaveParams(), processor.getProbabilisticParams(),
                                  processor.getWsParams(), processor.getScrubParams(), processor.getOutputStageParams(),
                                  SequencerBlockState {});
    }

    void setRaw (const char* id, float rawValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    ZantoriaAudioProcessor processor;
    RunningPlayHead playHead;
    juce::AudioBuffer<float> hostBuffer { 2 * channelsPerBus, blockSize };
    juce::MidiBuffer midi;
};

constexpr double framesPerBlock (int order)
{
    return (double) blockSize / ((1 << order) / 4) * channelsPerBus;
}

// The floor of a spectral mode on FFTW: per frame and channel two forward and one inverse
// real transform of size N, one frame every N/4 samples, on the engine's own plans.
class FftwFloor
{
public:
    explicit FftwFloor (int orderToTime) : order (orderToTime)
    {
        fft.prepare (FftEngine::fftw);
        juce::Random random (order);
        for (int i = 0; i < (1 << order); ++i)
            frame.data()[i] = 2.0f * random.nextFloat() - 1.0f;
    }

    // One run: the mean time of the transforms of one block, in microseconds.
    double timeRun()
    {
        const int framesPerRun = std::max (2000, (1 << 22) >> order);
        const auto start = Clock::now();
        for (int i = 0; i < framesPerRun; ++i)
        {
            fft.forward (order, frame.data(), first.data());
            fft.forward (order, frame.data(), second.data());
            fft.inverse (order, first.data(), result.data());
        }
        const double perFrame = std::chrono::duration<double, std::micro> (Clock::now() - start).count() / framesPerRun;
        return perFrame * framesPerBlock (order);
    }

private:
    const int order;
    RealFft fft;
    const realfft::AlignedFloats frame { realfft::bufferFloats }, first { realfft::bufferFloats },
                                 second { realfft::bufferFloats }, result { realfft::bufferFloats };
};

// The same on JUCE's FFT as JUCE's API offers it, in place on 2N floats. A forward and
// inverse round trip leaves the data as it was, so it can be repeated without refilling;
// a forward transform and an inverse one cost about the same, so one frame's transforms
// cost 1.5 round trips.
class JuceFloor
{
public:
    explicit JuceFloor (int orderToTime) : order (orderToTime), fft (orderToTime), work ((size_t) (2 << orderToTime))
    {
        juce::Random random (order);
        for (int i = 0; i < (1 << order); ++i)
            work[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
    }

    double timeRun()
    {
        const int roundTrips = std::max (2000, (1 << 22) >> order);
        const auto start = Clock::now();
        for (int i = 0; i < roundTrips; ++i)
        {
            fft.performRealOnlyForwardTransform (work.data(), false);
            fft.performRealOnlyInverseTransform (work.data());
        }
        const double perRoundTrip = std::chrono::duration<double, std::micro> (Clock::now() - start).count() / roundTrips;
        return perRoundTrip * 1.5 * framesPerBlock (order);
    }

private:
    const int order;
    juce::dsp::FFT fft;
    std::vector<float> work;
};

struct Measurement
{
    double microseconds = 0.0;
    double floorMicroseconds = 0.0; // 0: not a spectral case

    double shareOfCore() const { return 100.0 * microseconds / blockMicroseconds; }
    double timesFloor() const { return microseconds / floorMicroseconds; }
};

// A spectral case's floor is measured in turns with it, one run of each per round: on a
// shared machine a floor taken once at start-up drifts by a factor of two over the run,
// and even one taken right before the case can catch a disturbance that the case misses.
Measurement measure (const BenchCase& benchCase, const NoiseSource& source, bool engineOnly, FftEngine fftEngine)
{
    ProcessorRig rig (benchCase, fftEngine);
    rig.timeRun (source, warmUpBlocks, engineOnly);

    std::optional<FftwFloor> fftwFloor;
    std::optional<JuceFloor> juceFloor;
    if (benchCase.fftOrder > 0 && fftEngine == FftEngine::fftw)
        fftwFloor.emplace (benchCase.fftOrder);
    if (benchCase.fftOrder > 0 && fftEngine == FftEngine::juce)
        juceFloor.emplace (benchCase.fftOrder);

    std::vector<double> runs, floorRuns;
    for (int r = 0; r < runsPerCase; ++r)
    {
        if (fftwFloor.has_value())
            floorRuns.push_back (fftwFloor->timeRun());
        if (juceFloor.has_value())
            floorRuns.push_back (juceFloor->timeRun());
        runs.push_back (rig.timeRun (source, blocksPerRun, engineOnly));
    }

    Measurement m;
    m.microseconds = median (runs);
    if (! floorRuns.empty())
        m.floorMicroseconds = median (floorRuns);
    return m;
}

std::string formatColumns (const std::optional<Measurement>& m)
{
    char text[96];
    if (! m.has_value())
        std::snprintf (text, sizeof (text), "%10s %7s %9s %8s", "-", "-", "-", "-");
    else if (m->floorMicroseconds > 0.0)
        std::snprintf (text, sizeof (text), "%10.1f %7.2f %9.1f %8.2f", m->microseconds, m->shareOfCore(),
                       m->floorMicroseconds, m->timesFloor());
    else
        std::snprintf (text, sizeof (text), "%10.1f %7.2f %9s %8s", m->microseconds, m->shareOfCore(), "-", "-");
    return text;
}

// The targets the spectral and filter-bank work is held to, checked on this run's figures.
class TargetCheck
{
public:
    void note (const BenchCase& c, const Measurement& fftw)
    {
        const bool spectral = c.fftOrder > 0;
        if (spectral && c.atDefaults)
            check (c.modeName + " at defaults", fftw.shareOfCore(), 1.0, "% of one core");
        if (spectral && c.setting.rfind ("resolution ", 0) == 0)
        {
            const double limit = c.modeName == "Phase Swap" ? 6.0 : 2.5;
            check (c.modeName + ", " + c.setting, fftw.timesFloor(), limit, " times the FFTW floor");
        }
        if (c.setting == "128 bands")
            bandCosts128[c.modeName] = fftw.microseconds;
        if (c.setting == "1024 bands" && bandCosts128.count (c.modeName) > 0)
            check (c.modeName + ", 1024 bands", fftw.microseconds / bandCosts128[c.modeName], 8.0, " times its 128-band cost");
    }

    void print() const
    {
        std::printf ("\nTargets: %d of %d met.\n", checked - (int) misses.size(), checked);
        for (const auto& miss : misses)
            std::printf ("  missed: %s\n", miss.c_str());
    }

private:
    void check (const std::string& what, double value, double limit, const char* unit)
    {
        ++checked;
        if (value <= limit)
            return;
        char text[64];
        std::snprintf (text, sizeof (text), ": %.2f%s (target %.2f, %.0f %% over)", value, unit, limit, 100.0 * (value / limit - 1.0));
        misses.push_back (what + text);
    }

    int checked = 0;
    std::vector<std::string> misses;
    std::map<std::string, double> bandCosts128;
};
} // namespace

// With --engine-only the cases time BlendEngine::process alone (sequencers off); with
// --only TEXT only the cases whose mode or setting contains TEXT run; --fftw-only skips
// the runs on JUCE's FFT.
int main (int argc, char** argv)
{
    bool engineOnly = false;
    bool fftwOnly = false;
    bool files = false;
    std::string only;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--engine-only")
            engineOnly = true;
        else if (arg == "--fftw-only")
            fftwOnly = true;
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--files")
            files = true;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (files)
        return runAudioFileReadingBench();

    juce::ScopedNoDenormals noDenormals;

    const NoiseSource source;

    std::printf ("Zantoria benchmark: stereo main + stereo sidechain, %.0f Hz, %d-sample blocks\n", benchSampleRate, blockSize);
    if (engineOnly)
        std::printf ("Timing BlendEngine::process alone, without the processor around it.\n");
    std::printf ("Median of %d runs of %.0f s of seeded noise; real time allows %.1f us per block.\n", runsPerCase,
                 secondsPerRun, blockMicroseconds);
    std::printf ("Spectral cases run on both FFT engines, each in turns with its floor (two forward and one\n"
                 "inverse transform per frame and channel on that engine).\n\n");
    std::printf ("%-27s %-34s | %-37s | %-37s\n", "", "", "FFTW (the engine's)", "JUCE's built-in FFT");
    std::printf ("%-27s %-34s | %10s %7s %9s %8s | %10s %7s %9s %8s\n", "mode", "setting",
                 "us/block", "% core", "floor us", "x floor", "us/block", "% core", "floor us", "x floor");

    TargetCheck targets;
    for (const auto& benchCase : makeCases())
    {
        if (! only.empty() && (benchCase.modeName + " " + benchCase.setting).find (only) == std::string::npos)
            continue;

        const auto fftw = measure (benchCase, source, engineOnly, FftEngine::fftw);
        std::optional<Measurement> juceFft;
        if (benchCase.fftOrder > 0 && ! fftwOnly)
            juceFft = measure (benchCase, source, engineOnly, FftEngine::juce);

        std::printf ("%-27s %-34s | %s | %s\n", benchCase.modeName.c_str(), benchCase.setting.c_str(),
                     formatColumns (fftw).c_str(), formatColumns (juceFft).c_str());
        std::fflush (stdout);
        targets.note (benchCase, fftw);
    }

    targets.print();
    return 0;
}
