#pragma once

#include "engine/BlendEngine.h"
#include "engine/ParameterRecords.h"
#include "processor/ModeCatalogue.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

// A notification one thread may install or clear while another fires it. Once an assignment
// returns, no call of the function it replaced is still running, so an owner that clears it
// in its destructor is never called again.
class StateRestoredCallback
{
public:
    StateRestoredCallback& operator= (std::function<void()> newFunction);
    explicit operator bool() const;
    void operator()() const;

private:
    juce::CriticalSection lock;
    std::function<void()> function;
};

// The plug-in's processor: buses, the parameter set, the blend engine and the state the
// editor shares with the audio thread.
class ZantoriaAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numSequencers = 2;
    static constexpr int numSteps = 16;
    static constexpr double defaultSampleRate = 44100.0;
    // Type of the parameter tree, and the root element of the saved state.
    static constexpr const char* stateType = "Zantoria";

    ZantoriaAudioProcessor();
    ~ZantoriaAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void updateTrackProperties (const TrackProperties& properties) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static BusesProperties createBusesProperties();
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Mode lookups: the row the "mode" parameter selects (algorithm 1, variant 1 outside the table).
    int getEngineMode() const;
    int getMathOperator() const;
    static DialSlot getModTarget (int algorithm, int variant, int dial);

    // "direction": 0 "1 > 2", 1 "2 > 1", 2 "1 > 1"; anything else routes as 0.
    int getDirection() const;

    // Editor-facing accessors (message thread).
    juce::String getTrackName() const;
    float getStepValue (int sequencer, int step) const;
    // Stores the value as limitStepValue makes it.
    void setStepValue (int sequencer, int step, float value);

    // Step values are bipolar: anything beyond -1..1 is brought to the nearer end, and a
    // value that is not finite counts as 0.
    static float limitStepValue (double value);

    //==============================================================================
    // Step sequencers on the host transport.
    struct TransportState
    {
        int numerator = 4;
        int denominator = 4;
        double bpm = 120.0;
        double ppqPosition = -1.0;
        bool playing = false;
    };

    // Cycle length in bars for a "seqBars" / "seqDiv" choice pair.
    static double cycleBars (int barsIndex, int dividerIndex);
    // Step value at a cycle phase, gliding from the previous step by `smoothing` (0 to 1).
    static float interpolateStep (double phase, const float steps[numSteps], float smoothing);
    // Swings a value toward the range's end (amount > 0) or start (amount < 0).
    static float applyBipolarModulation (float value, float amount, float rangeStart, float rangeEnd);
    // Fades sequencer 1 back in at the next group of four steps after a Morph drag.
    float updateSeqResumeGate (double phase, bool running);
    // Advances both sequencers for one routed block and sets the sequencer-2 target.
    SequencerBlockState runSequencers (int algorithm, int modeIndex);


    //==============================================================================
    // The second sequencer's value for its target parameter this block, else the raw value.
    float getParamOrModTarget (const char* parameterId) const;

    VocoderParams getVocoderParams() const;
    FmParams getFmParams() const;
    MathParams getMathParams() const;
    SidechainParams getSidechainParams() const;
    FreqSpliceParams getFreqSpliceParams() const;
    AmParams getAmParams() const;
    SpectralGateParams getSpectralGateParams() const;
    PhaseSwapParams getPhaseSwapParams() const;
    BinInterleaveParams getBinInterleaveParams() const;
    ProbabilisticParams getProbabilisticParams() const;
    WsParams getWsParams() const;
    ScrubParams getScrubParams() const;
    OutputStageParams getOutputStageParams() const;

    //==============================================================================
    // Fired at the end of a successful restore, on the thread that restored the state.
    StateRestoredCallback onStateRestored;

    juce::AudioProcessorValueTreeState apvts;
    BlendEngine engine;
    juce::AudioFormatManager formatManager;

    //==============================================================================
    // Standalone file player (message thread unless noted).
    void setFileBuffer1 (const juce::AudioBuffer<float>& buffer, double fileSampleRate);
    void setFileBuffer2 (const juce::AudioBuffer<float>& buffer, double fileSampleRate);
    // 0 stopped, 1 both files blended, 2 file 1 alone, 3 file 2 alone; a new mode rewinds.
    void setPlayMode (int mode);
    int getLongestFileLength() const;
    // Samples per cycle of a sequencer (1 selects sequencer 2) against file 1's length; 0 when off.
    int getSequenceLengthSamples (int sequencer) const;
    // Sample counts of the two files as the player holds them (at the processor's rate);
    // safe to read from any thread, unlike the buffers themselves.
    int getFile1Length() const;
    int getFile2Length() const;

    // A file's samples at another rate, at the same speed and pitch. Empty when the copy
    // would exceed maxSamples (all channels) or an int's range of samples.
    static constexpr juce::int64 maxPlaybackSamples = juce::int64 { 1 } << 28;
    static juce::AudioBuffer<float> resampleForPlayback (const juce::AudioBuffer<float>& source,
                                                         double sourceRate, double targetRate,
                                                         juce::int64 maxSamples = maxPlaybackSamples);
    // The most samples (all channels) a file's copy at the device rate may have; tests lower it.
    juce::int64 playbackSampleLimit = maxPlaybackSamples;

    // Whether the player can hold a file of this shape at the device rate in force. The
    // audio tabs ask before they take a file, so that a file is either played or refused.
    bool canPlayFile (int numChannels, juce::int64 numFrames, double fileSampleRate) const;
    // True while a file (0 or 1) that was handed over is too large for the player at the
    // device rate in force, after a change of rate: it stays silent until the rate allows it.
    bool isFileTooLargeAtDeviceRate (int file) const;
    // The rate the files are played at: the device's, once it has been prepared.
    double getFilePlayerRate() const;

    juce::AudioBuffer<float> fileBuffer1;
    juce::AudioBuffer<float> fileBuffer2;
    juce::AudioBuffer<float> blockBufferA;
    juce::AudioBuffer<float> blockBufferB;
    juce::SpinLock fileLock;

    // Written by prepareToPlay, read by the audio thread.
    std::atomic<double> sampleRate { defaultSampleRate };
    std::atomic<int> playPosition { 0 };
    std::atomic<bool> loopPlayback { true };
    std::atomic<int> playMode { 0 };

    std::atomic<float> stepValues[numSequencers][numSteps];

    // Published by the audio thread for the editor's meters and notices.
    std::atomic<bool> sidechainConnected { false };
    std::atomic<float> audio1Level { 0.0f };
    std::atomic<float> audio2Level { 0.0f };
    std::atomic<float> outputLevel { 0.0f };

    // Sequencer positions and the Morph-drag resume gate.
    std::atomic<double> seq1Phase { 0.0 };
    std::atomic<double> seq2Phase { 0.0 };
    std::atomic<bool> morphDragActive { false };
    std::atomic<float> seqResumeWeight { 1.0f };
    int resumeState = 0;
    bool wasDragging = false;
    bool resumeArmed = false;
    double lastQuarterPhase = 0.0;

    // The one parameter the second sequencer replaces for the current block (audio thread).
    const char* modTargetId = nullptr;
    float modTargetValue = 0.0f;

    // Written per block and by prepare and restore, so that a host knows it before the first block.
    std::atomic<int> reportedLatency { 0 };

    juce::String trackName;
    juce::SpinLock trackNameLock;

private:
    // Plays the loaded files into the application's buffer (audio thread, standalone only).
    void processStandaloneBlock (juce::AudioBuffer<float>& buffer);

    // Standalone: sizes the block buffers and brings the files to a new device rate.
    void prepareFilePlayer (double newSampleRate, int maximumExpectedSamplesPerBlock);
    void handOverFile (int file, const juce::AudioBuffer<float>& buffer, double fileSampleRate);
    void installPlaybackCopy (int file, juce::AudioBuffer<float>& copy);

    // The files as they were handed over, at their own rates, kept to resample them again
    // when the device rate changes. Message thread and prepareToPlay, under fileSourceLock.
    juce::AudioBuffer<float> fileSources[2];
    double fileSourceRates[2] { defaultSampleRate, defaultSampleRate };
    double playerSampleRate = defaultSampleRate;
    juce::CriticalSection fileSourceLock;
    std::atomic<int> fileLengths[2] { { 0 }, { 0 } };
    std::atomic<bool> filesTooLarge[2] { { false }, { false } };

    // Routes the host's buses into the engine (or passes Audio 1 through without a sidechain).
    void processPluginBlock (juce::AudioBuffer<float>& buffer);

    void passMainThrough (const juce::AudioBuffer<float>& mainView, juce::AudioBuffer<float>& outView);

    // Tells the host of the algorithm's latency when it differs from the one last told. JUCE
    // keeps the latency in a plain int, so its writers (prepare and restore on the host's
    // thread, each block on the audio thread) take turns under latencyLock; it is recursive
    // because a host may prepare again from inside the notice. The audio thread only tries it.
    void reportLatency (int algorithm, int resolution);
    void reportLatencyFromBlock (int algorithm, int resolution);
    juce::CriticalSection latencyLock;

    // Rebuilds the parameter tree of a restored state from what this processor knows.
    juce::ValueTree parameterTreeFrom (const juce::ValueTree& restored) const;

    TransportState readTransport() const;
    // One block's copy of a sequencer's steps, each through limitStepValue (the array is public).
    void loadSteps (int sequencer, float (&steps)[numSteps]) const;
    // Sets the second sequencer's target and value for this block from its cycle phase, or
    // none when its dial has no parameter in this mode (the callers check its switch).
    void updateModTarget (int algorithm, int variant, double phase2);

    // The channels of one bus inside the host buffer; empty when the bus is absent or disabled.
    juce::AudioBuffer<float> getBusView (juce::AudioBuffer<float>& buffer, bool isInput, int busIndex);

    // Every parameter's raw value and range, resolved once at construction in the order of
    // parameterDefinitions, so that the audio thread reads them by position instead of by ID.
    struct ResolvedParameter
    {
        const std::atomic<float>* raw = nullptr;
        float rangeStart = 0.0f, rangeEnd = 0.0f; // the parameter's own range
    };
    std::array<ResolvedParameter, numParameters> resolvedParameters;
    // Position of the parameter each BLEND dial edits, -1 where the slot is empty.
    std::array<std::array<int, dialsPerSet>, numDialSets> dialSlotParameters {};

    void resolveParameters();
    // Position of the second sequencer's target parameter, -1 when the dial has none.
    int modTargetParameterIndex (int algorithm, int variant, int dial) const noexcept;
    bool isModTarget (const char* parameterId) const noexcept;
    float loadRaw (int index) const noexcept;
    // The second sequencer's value when it targets this parameter, else the raw value.
    float paramOrModTargetAt (int index) const noexcept;

    // One record field: the override or raw value, the parameter's default when not finite.
    template <const char* id> float readField() const { return readFieldAt (parameterIndex<id>()); }
    // The raw value without the override, the default when not finite.
    template <const char* id> float readRawField() const { return readRawFieldAt (parameterIndex<id>()); }
    // An integer-like field, truncated after clamping to the parameter's range.
    template <const char* id> int readIntegerField() const { return readIntegerFieldAt (parameterIndex<id>()); }

    float readFieldAt (int index) const;
    float readRawFieldAt (int index) const;
    int readIntegerFieldAt (int index) const;
    int readRawIntegerFieldAt (int index) const;
    // The raw value without the override, truncated like readIntegerField.
    template <const char* id> int readRawIntegerField() const { return readRawIntegerFieldAt (parameterIndex<id>()); }
    int readModeIndex() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZantoriaAudioProcessor)
};
