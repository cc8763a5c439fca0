#pragma once

// Per-block snapshots of the parameters each algorithm reads. The processor fills
// them once per block with raw parameter values in the parameters' own units
// (percentages stay 0..100; the kernels divide by 100 and clamp themselves).

struct VocoderParams
{
    int resolution = 11;
    float attackMs = 5.0f;
    float releaseMs = 50.0f;
    float hfEmphasisDb = 0.0f;
    float drive = 0.5f; // 0..1
};

struct FmParams
{
    float depth = 50.0f;
    float feedback = 0.0f;
};

struct MathParams
{
    int operation = 1; // 1 multiply, 2 subtract, 3 divide, 4 min, 5 max, 6 XOR, 7 abs diff, 8 sign multiply, 9 add
    float balance = 50.0f;
    float rectify = 0.0f;
    float tame = 100.0f;
    float drive = 0.0f;
    float dcOffset = 0.0f;
    float tilt = 0.0f;
};

struct SidechainParams
{
    float attackMs = 5.0f;
    float releaseMs = 100.0f;
    float threshold = 0.0f;
    float depth = 100.0f;
};

struct FreqSpliceParams
{
    float crossoverHz = 1000.0f;
    float width = 0.0f;
    float tilt = 0.0f;
    float lfoRateHz = 0.0f;
};

struct AmParams
{
    float depth = 100.0f;
    float dcOffset = 50.0f;
    float lfoRateHz = 0.0f;
};

struct SpectralGateParams
{
    float threshold = 25.0f;
    float tilt = 0.0f;
    int resolution = 11;
};

struct PhaseSwapParams
{
    float amount = 100.0f;
    float tilt = 0.0f;
    int resolution = 11;
};

struct BinInterleaveParams
{
    int chunkBins = 1; // 1, 2, 4 or 8
    float tilt = 0.0f;
    int resolution = 11;
};

struct ProbabilisticParams
{
    float bias = 0.0f;
    float holdMs = 5.0f;
    float stereo = 100.0f;
    float crossfadeMs = 0.0f;
};

struct WsParams
{
    float windowMs = 10.0f;
    float drive = 100.0f;
    float smoothing = 0.0f;
};

struct ScrubParams
{
    float scale = 50.0f;
    float bias = 0.0f;
    float smoothing = 0.0f;
};

struct OutputStageParams
{
    float fxLevel = 100.0f;
    float sig1Level = 0.0f;
    float sig2Level = 0.0f;
    float fxLowCutHz = 20.0f;
    float heat = 0.0f;
    float fxHiCutHz = 8000.0f;
    float clipCeilingDb = -0.3f;
    float outputVolDb = 0.0f;
};

// The first step sequencer for one block, as the output stage's Morph mix reads it.
struct SequencerBlockState
{
    bool enabled = false;
    float steps[16] {};
    float smoothing = 0.0f;       // 0..1
    double phase = 0.0;           // cycle position at the block's first sample
    double phaseIncrement = 0.0;  // cycle fraction per sample, 0 while the transport stands
    float resumeWeight = 1.0f;    // how far the sequencer's levels replace the dial levels
};
