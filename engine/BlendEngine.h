#pragma once

#include "engine/ParameterRecords.h"
#include "engine/RealFft.h"
#include "engine/SpectralFrames.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace spectralframes
{
class FrameTransforms;
}

// Coefficients of one filter-bank band (a0 divided out).
struct VocoderBand
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float emphasisGain = 1.0f;
    float invQ = 1.0f;
};

// Direct form I history of one band's carrier and modulator filters, and its envelope.
struct VocoderBandState
{
    float carrierX1 = 0.0f, carrierX2 = 0.0f, carrierY1 = 0.0f, carrierY2 = 0.0f;
    float modulatorX1 = 0.0f, modulatorX2 = 0.0f, modulatorY1 = 0.0f, modulatorY2 = 0.0f;
    float envelope = 0.0f;
};

// The whole bank's VocoderBand fields, one array per field (element i is band i),
// so that the kernels run several bands side by side in SIMD registers.
struct VocoderBandArrays
{
    static constexpr int capacity = 1024;
    alignas (16) float b0[capacity] {};
    alignas (16) float b1[capacity] {};
    alignas (16) float b2[capacity] {};
    alignas (16) float a1[capacity] {};
    alignas (16) float a2[capacity] {};
    alignas (16) float emphasisGain[capacity] {};
    alignas (16) float invQ[capacity] {};

    VocoderBand get (int band) const noexcept;
};

// One channel's VocoderBandState fields for every band, one array per field.
struct VocoderBandStateArrays
{
    static constexpr int capacity = VocoderBandArrays::capacity;
    alignas (16) float carrierX1[capacity] {};
    alignas (16) float carrierX2[capacity] {};
    alignas (16) float carrierY1[capacity] {};
    alignas (16) float carrierY2[capacity] {};
    alignas (16) float modulatorX1[capacity] {};
    alignas (16) float modulatorX2[capacity] {};
    alignas (16) float modulatorY1[capacity] {};
    alignas (16) float modulatorY2[capacity] {};
    alignas (16) float envelope[capacity] {};

    VocoderBandState get (int band) const noexcept;
};

// Output level ramp of one channel. Until it has seen a block the levels apply at once; the
// flag stands apart from the levels, which a step value beyond -1..1 can make negative.
struct LevelRamp
{
    float startFx = 0.0f, startSig1 = 0.0f, startSig2 = 0.0f;
    float targetFx = 0.0f, targetSig1 = 0.0f, targetSig2 = 0.0f;
    int count = 0;
    bool hasSeenBlock = false;
};

// The two-input blend engine: fourteen algorithm kernels followed by a common
// output stage (tone filters, level mix, soft clip, volume). Plain class, no
// virtual functions; all per-channel state is sized by prepare().
class BlendEngine
{
public:
    static constexpr int numAlgorithms = 14;
    static constexpr int delayLineLength = 2048;
    static constexpr int maxFilterBankBands = 1024;
    static constexpr int maxProbabilisticChannels = 8;

    BlendEngine();
    ~BlendEngine();

    void prepare (int numChannels, int blockSize, double sampleRate,
                  const VocoderParams&, const SpectralGateParams&,
                  const PhaseSwapParams&, const BinInterleaveParams&);

    // Latency the algorithm adds, in samples; depends on its arguments only.
    static int getLatencySamples (int algorithm, int resolution);

    // Makeup gain the output stage applies to the kernel's output.
    static float makeupGainFor (int algorithm, int mathOperation, int resolution);

    // Writes every sample of every output channel. The output may share memory with
    // the main input (and so with X or Y); the inputs are only read.
    void process (int algorithm,
                  const juce::AudioBuffer<float>& x,
                  const juce::AudioBuffer<float>& y,
                  const juce::AudioBuffer<float>& mainInput,
                  const juce::AudioBuffer<float>& sidechainInput,
                  juce::AudioBuffer<float>& output,
                  double sampleRate,
                  const VocoderParams&, const FmParams&, const MathParams&,
                  const SidechainParams&, const FreqSpliceParams&, const AmParams&,
                  const SpectralGateParams&, const PhaseSwapParams&,
                  const BinInterleaveParams&, const ProbabilisticParams&,
                  const WsParams&, const ScrubParams&,
                  const OutputStageParams&, const SequencerBlockState&);

    int getPreparedChannels() const noexcept { return preparedChannels; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    // XOR quantiser of the math operators: a float in -1..1 as a 16-bit word.
    static int16_t toInt16 (float s) noexcept;

    // Seeds the probabilistic switcher's coin (tests use it for repeatable draws).
    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

    // The transforms of the spectral modes: FFTW (the default) or, for comparison, JUCE's
    // built-in FFT. Set it before prepare(), which makes what the engine needs.
    void setFftEngine (FftEngine);
    FftEngine getFftEngine() const noexcept { return fftEngine; }

    //==============================================================================
    // Kernels: channel number, X, Y, output, sample count, then what each needs.
    // Each reads sample n of X and Y before it writes sample n of the output.
    void processFftVocoder (int channel, const float* x, const float* y, float* out, int numSamples);
    void processDistortedVocoder (int channel, const float* x, const float* y, float* out, int numSamples, const VocoderParams&);
    void processClassicVocoder (int channel, const float* x, const float* y, float* out, int numSamples);
    void processMath (int channel, const float* x, const float* y, float* out, int numSamples, double sampleRate, const MathParams&);
    void processSidechainDuck (int channel, const float* x, const float* y, float* out, int numSamples, double sampleRate, const SidechainParams&);
    void processAmplitudeFollow (int channel, const float* x, const float* y, float* out, int numSamples, double sampleRate, const SidechainParams&);
    void processFrequencySplice (int channel, const float* x, const float* y, float* out, int numSamples, const FreqSpliceParams&);
    void processAM (int channel, const float* x, const float* y, float* out, int numSamples, double sampleRate, const AmParams&);
    void processFM (int channel, const float* x, const float* y, float* out, int numSamples, double sampleRate, const FmParams&, const WsParams&);
    void processSpectralGate (int channel, const float* x, const float* y, float* out, int numSamples, const SpectralGateParams&);
    void processPhaseSwap (int channel, const float* x, const float* y, float* out, int numSamples, const PhaseSwapParams&);
    void processBinInterleave (int channel, const float* x, const float* y, float* out, int numSamples, const BinInterleaveParams&);
    void processScrub (int channel, const float* x, const float* y, float* out, int numSamples, const ScrubParams&);

    // Runs once per block over all channels (up to eight), before the channel loop.
    void processProbabilistic (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y,
                               juce::AudioBuffer<float>& output, int numSamples, double sampleRate,
                               const ProbabilisticParams&);

    // Per-block setups; each rebuilds only when its key changes.
    void setupFilterBankVocoder (int bands, int numChannels, double sampleRate, const VocoderParams&);
    void setupFftVocoder (int resolution, int numChannels, double sampleRate, const VocoderParams&);
    void setupFrequencySplice (int numChannels, double sampleRate);
    void setupSpectralGate (int resolution, int numChannels, double sampleRate);
    void setupPhaseSwap (int resolution, int numChannels, double sampleRate);
    void setupBinInterleave (int resolution, int numChannels, double sampleRate);

    // Read-only views of kernel state, for tests and diagnostics.
    const FftVocoderGroup& getFftVocoderState() const noexcept { return fftVocoder; }
    const FrequencySpliceGroup& getFrequencySpliceState() const noexcept { return frequencySplice; }
    const SpectralBlock& getSpectralGateState() const noexcept { return spectralGate; }
    const SpectralBlock& getPhaseSwapState() const noexcept { return phaseSwap; }
    const SpectralBlock& getBinInterleaveState() const noexcept { return binInterleave; }

private:
    //==============================================================================
    // Output stage (OutputStage.cpp)
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct OutputStageSetup
    {
        Biquad lowCut, lowShelf, highShelf, highCut;
        bool lowCutOn = false, heatOn = false, highCutOn = false;
        float driveInputGain = 1.0f;   // 1 + 12 h
        float driveOffset = 0.0f;      // 0.4 h
        float driveOffsetTanh = 0.0f;  // tanh (0.4 h)
        float driveOutputGain = 1.0f;  // 1 / (1 + 5 h)
    };

    void designOutputStage (double sampleRate, const OutputStageParams&);
    // One channel's kernel output (replaced by the stage's result) and its dry signals.
    struct OutputStageChannel
    {
        float* out;
        const float* dry1;
        const float* dry2;
    };

    // One channel or two neighbours, firstChannel and the next: the pair's filters run side by side.
    void runOutputStage (int firstChannel, int numChannels, const OutputStageChannel* channels, int numSamples,
                         float makeupGain, const OutputStageParams&, const SequencerBlockState&);
    void runOutputStageSpan (int firstChannel, int numChannels, const OutputStageChannel* channels, int firstSample,
                             int numSamples, float makeupGain, const OutputStageParams&, const SequencerBlockState&);
    // Levels, mix, soft clip and volume of one channel, from its filtered effect in `wet`.
    void mixAndClip (int channel, float* wet, float* out, const float* dry1, const float* dry2, int firstSample,
                     int numSamples, const OutputStageParams&, const SequencerBlockState&);

    // Probabilistic switcher helpers (ProbabilisticSwitcher.cpp)
    uint8_t decideProbabilisticChoice (float xSample, float ySample, float bias);
    void startProbabilisticCrossfade (int channel, uint8_t fromSource, int fadeLength);

    // Spectral frame machinery (SpectralFrames.cpp and the algorithm files)
    void reserveSpectralStorage (int numChannels);
    void setupSpectralMode (int order, int numChannels, const float*& window, std::vector<SpectralChannel>& channelStates);
    spectralframes::FrameTransforms frameTransformsFor (int order) const noexcept;
    void processFftVocoderFrame (StftChannel& state);
    void processFrequencySpliceFrame (SpliceChannel& state, const FreqSpliceParams&);
    void processSpectralGateFrame (SpectralChannel& state, const SpectralGateParams&);
    void processPhaseSwapFrame (SpectralChannel& state, const PhaseSwapParams&);
    void processBinInterleaveFrame (SpectralChannel& state, const BinInterleaveParams&);

    //==============================================================================
    // Per-channel state, indexed by output channel, sized by prepare().
    std::vector<float> lowCutZ1, lowCutZ2;
    std::vector<float> highCutZ1, highCutZ2;
    std::vector<float> lowShelfZ1, lowShelfZ2;
    std::vector<float> highShelfZ1, highShelfZ2;
    std::vector<float> duckEnvelope;
    std::vector<float> followEnvelope;
    std::vector<float> amPhase;
    std::vector<float> fmFeedbackSample;
    std::vector<float> mathLowpassX, mathLowpassY;
    std::vector<std::vector<float>> fmDelayLines;
    std::vector<int> fmWriteIndex;
    std::vector<std::vector<float>> scrubHistory;
    std::vector<int> scrubWriteIndex;
    std::vector<double> scrubOffset, scrubVelocity;
    std::vector<uint8_t> probChoice;
    std::vector<int> probHoldCount;
    std::vector<uint8_t> probIndependent;
    std::vector<uint8_t> probFadeSource;
    std::vector<int> probFadeCount, probFadeLength;
    juce::Random random;
    std::vector<float> fmSmoothedOffset;
    std::vector<LevelRamp> levelRamps;
    std::vector<float> outputScratch; // two channels' blocks on their way through the output stage
    juce::AudioBuffer<float> mainCopy;
    juce::AudioBuffer<float> sidechainCopy;

    // Filter bank (FilterBankVocoder.cpp)
    VocoderBandArrays bands;                        // all 1024 bands, the first bandCount in use
    std::vector<VocoderBandStateArrays> bandStates; // per channel, 1024 bands each
    int bandCount = 0, bankChannels = 0;
    double bankSampleRate = 0.0;
    float bankAttackMs = -1.0f, bankReleaseMs = -1.0f, bankEmphasisDb = 0.0f;
    float bankAttackCoeff = 0.0f, bankReleaseCoeff = 0.0f;

    // Sizes the band states for prepare() and clears the bank's key so the next setup rebuilds.
    void resetFilterBank (int numChannels);
    template <bool divideByQ>
    void runFilterBank (int channel, const float* x, const float* y, float* out, int numSamples, float outputScale, float driveGain);

public:
    // Read-only views of the filter bank, for tests and diagnostics.
    int getFilterBankBandCount() const noexcept { return bandCount; }
    VocoderBand getFilterBankBand (int band) const noexcept { return bands.get (band); }
    VocoderBandState getFilterBankBandState (int channel, int band) const noexcept;
    float getFilterBankAttackCoeff() const noexcept { return bankAttackCoeff; }
    float getFilterBankReleaseCoeff() const noexcept { return bankReleaseCoeff; }

private:

    // Spectral groups, and the transforms and buffers they share
    FftEngine fftEngine = FftEngine::fftw;
    RealFft transforms;
    SpectralWorkspace spectralWork;
    FftVocoderGroup fftVocoder;
    FrequencySpliceGroup frequencySplice;
    SpectralBlock spectralGate, phaseSwap, binInterleave;

    // Frame bookkeeping
    OutputStageSetup outputSetup;
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (BlendEngine)
};
