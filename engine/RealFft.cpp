#include "engine/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace realfft
{
namespace
{
// FFTW's planner keeps global state: one lock for every plan made or destroyed in the
// process. Never destroyed, so that an engine outliving static destruction can still
// release its plans.
std::mutex& planningLock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

void fillWindows (std::vector<float>& window, std::vector<float>& synthesisWindow, int size)
{
    window.resize ((size_t) size);
    synthesisWindow.resize ((size_t) size);
    const float scale = std::sqrt (0.6666667f) * 0.5f;
    const float denominator = (float) (size - 1);
    for (int k = 0; k < size; ++k)
    {
        window[(size_t) k] = (1.0f - std::cos ((float) k * 6.2831855f / denominator)) * scale;
        synthesisWindow[(size_t) k] = window[(size_t) k] / (float) size;
    }
}
} // namespace

AlignedFloats::AlignedFloats (int countToAllocate)
    : floats (static_cast<float*> (fftwf_malloc (sizeof (float) * (size_t) countToAllocate))),
      count (countToAllocate)
{
    if (floats == nullptr)
        throw std::bad_alloc();
    std::fill (floats.get(), floats.get() + count, 0.0f);
}

void AlignedFloats::Free::operator() (float* p) const noexcept
{
    fftwf_free (p);
}

std::shared_ptr<const SharedPlans> SharedPlans::acquire()
{
    const std::lock_guard<std::mutex> lock (planningLock());
    static auto* current = new std::weak_ptr<const SharedPlans>();

    if (auto existing = current->lock())
        return existing;

    std::shared_ptr<const SharedPlans> made (new SharedPlans());
    *current = made;
    return made;
}

// Runs with the planning lock held (only acquire() constructs).
SharedPlans::SharedPlans()
{
    // Out of place on fftwf_malloc arrays: such plans allocate nothing when they run.
    // FFTW_ESTIMATE plans the same way every time, so every run and every engine computes
    // the same samples; measured plans are barely faster and take a second to make.
    const AlignedFloats frame (maxSize);
    const AlignedFloats bins (maxSize + 2);
    auto* spectrum = reinterpret_cast<fftwf_complex*> (bins.data());

    for (int order = minOrder; order <= maxOrder; ++order)
    {
        const int size = 1 << order;
        forwardPlans[(size_t) order] = fftwf_plan_dft_r2c_1d (size, frame.data(), spectrum, FFTW_ESTIMATE);
        inversePlans[(size_t) order] = fftwf_plan_dft_c2r_1d (size, spectrum, frame.data(), FFTW_ESTIMATE);
        if (forwardPlans[(size_t) order] == nullptr || inversePlans[(size_t) order] == nullptr)
            throw std::bad_alloc();
        fillWindows (windows[(size_t) order], synthesisWindows[(size_t) order], size);
    }
}

SharedPlans::~SharedPlans()
{
    const std::lock_guard<std::mutex> lock (planningLock());
    for (auto* plans : { &forwardPlans, &inversePlans })
        for (auto* plan : *plans)
            if (plan != nullptr)
                fftwf_destroy_plan (plan);
}

void SharedPlans::forward (int order, const float* frame, float* bins) const noexcept
{
    // An out-of-place real-to-complex plan leaves its input as it was.
    fftwf_execute_dft_r2c (forwardPlans[(size_t) order], const_cast<float*> (frame),
                           reinterpret_cast<fftwf_complex*> (bins));
}

void SharedPlans::inverse (int order, float* bins, float* frame) const noexcept
{
    // The imaginary parts of bins 0 and N/2 have no effect here, as in JUCE's inverse.
    fftwf_execute_dft_c2r (inversePlans[(size_t) order], reinterpret_cast<fftwf_complex*> (bins), frame);
}
} // namespace realfft

void RealFft::prepare (FftEngine engineToUse)
{
    engine = engineToUse;
    if (plans == nullptr)
        plans = realfft::SharedPlans::acquire();

    for (int order = realfft::minOrder; order <= realfft::maxOrder; ++order)
    {
        auto& transform = juceTransforms[(size_t) order];
        if (engine == FftEngine::juce && transform == nullptr)
            transform = std::make_unique<juce::dsp::FFT> (order);
    }
}

void RealFft::forward (int order, const float* frame, float* bins) const noexcept
{
    if (engine == FftEngine::fftw)
    {
        plans->forward (order, frame, bins);
        return;
    }

    // JUCE's transform runs in place on 2N floats, the frame in the first N.
    const int size = 1 << order;
    juce::FloatVectorOperations::copy (bins, frame, size);
    juce::FloatVectorOperations::clear (bins + size, size);
    juceTransforms[(size_t) order]->performRealOnlyForwardTransform (bins, false);
}

void RealFft::inverse (int order, float* bins, float* frame) const noexcept
{
    if (engine == FftEngine::fftw)
    {
        plans->inverse (order, bins, frame);
        return;
    }

    // JUCE's inverse reads bins 0 to N/2 of a 2N-float buffer and scales by 1/N, which the
    // factor N undoes exactly, to the conventions of FFTW's.
    const int size = 1 << order;
    juce::FloatVectorOperations::copy (frame, bins, size + 2);
    juce::FloatVectorOperations::clear (frame + size + 2, size - 2);
    juceTransforms[(size_t) order]->performRealOnlyInverseTransform (frame);
    juce::FloatVectorOperations::multiply (frame, (float) size, size);
}
