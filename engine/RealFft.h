#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

struct fftwf_plan_s;

// Which transforms the spectral modes run on: FFTW's, or JUCE's built-in FFT, which
// stays selectable so that the benchmark and the tests can compare the two.
enum class FftEngine
{
    fftw,
    juce
};

namespace realfft
{
inline constexpr int minOrder = 3;
inline constexpr int maxOrder = 12;
inline constexpr int maxSize = 1 << maxOrder;

// Floats in a buffer that JUCE's in-place transforms may write: 2N.
inline constexpr int bufferFloats = 2 * maxSize;

// Floats from fftwf_malloc: aligned as FFTW's plans expect of every array they run on.
class AlignedFloats
{
public:
    AlignedFloats() = default;
    explicit AlignedFloats (int count);

    float* data() const noexcept { return floats.get(); }
    int size() const noexcept { return count; }

private:
    struct Free { void operator() (float*) const noexcept; };
    std::unique_ptr<float, Free> floats;
    int count = 0;
};

// FFTW plans and frame windows for every order, made once and shared by every engine in
// the process. Nothing changes after construction, so any number of audio threads may run
// the plans at once (FFTW's new-array execute functions are thread-safe); planning and
// destroying plans are not, and are serialised process-wide.
class SharedPlans
{
public:
    // The set alive in the process, or a new one (plans every order: not on the audio thread).
    static std::shared_ptr<const SharedPlans> acquire();

    ~SharedPlans();

    // N real samples to bins 0 to N/2, interleaved (re, im), not scaled.
    void forward (int order, const float* frame, float* bins) const noexcept;
    // Bins 0 to N/2 to N real samples, not scaled (N times JUCE's inverse). Overwrites the bins.
    void inverse (int order, float* bins, float* frame) const noexcept;

    // Symmetric Hann window scaled by sqrt (2/3), and the same divided by N for the
    // overlap-add, which so takes the inverse's 1/N (exact: N is a power of two).
    const float* window (int order) const noexcept { return windows[(size_t) order].data(); }
    const float* synthesisWindow (int order) const noexcept { return synthesisWindows[(size_t) order].data(); }

    SharedPlans (const SharedPlans&) = delete;
    SharedPlans& operator= (const SharedPlans&) = delete;

private:
    SharedPlans();

    std::array<fftwf_plan_s*, maxOrder + 1> forwardPlans {};
    std::array<fftwf_plan_s*, maxOrder + 1> inversePlans {};
    std::array<std::vector<float>, maxOrder + 1> windows;
    std::array<std::vector<float>, maxOrder + 1> synthesisWindows;
};
} // namespace realfft

// The real transforms of one engine, for every order 3 to 12: FFTW's shared plans, or JUCE's
// FFT objects of its own (JUCE's transforms lock per object, so engines do not share them).
// Every buffer is realfft::AlignedFloats: the frames N floats, the bins N + 2, except that
// the forward's bins and the inverse's frame take 2N, which JUCE's transforms write.
class RealFft
{
public:
    // Everything every order needs; allocates, so never on the audio thread.
    void prepare (FftEngine engineToUse);
    bool isPrepared() const noexcept { return plans != nullptr; }
    FftEngine getEngine() const noexcept { return engine; }

    const float* window (int order) const noexcept { return plans->window (order); }
    const float* synthesisWindow (int order) const noexcept { return plans->synthesisWindow (order); }

    // Same conventions as realfft::SharedPlans: forward and inverse are both unscaled.
    void forward (int order, const float* frame, float* bins) const noexcept;
    void inverse (int order, float* bins, float* frame) const noexcept;

private:
    FftEngine engine = FftEngine::fftw;
    std::shared_ptr<const realfft::SharedPlans> plans;
    std::array<std::unique_ptr<juce::dsp::FFT>, realfft::maxOrder + 1> juceTransforms;
};
