/*
 * Checks the RealFft wrapper against a double-precision DFT for both engines, FFTW and JUCE.
 * Spectra use an interleaved layout: bin k keeps its real part at 2k and its imaginary part at 2k
 * + 1, which is N + 2 floats for bins 0 to N/2. Each RealFft is prepared with an engine before
 * forward, inverse or window is called. The tests also cover the DC and Nyquist imaginary parts,
 * concurrent preparation on FFTW, and how the synthesis window relates to the window.
 */
#include "engine/RealFft.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace
{
// A single-precision FFT of N points rounds once or twice per stage, log2 N stages, each
// error at most about one ulp of the data's root-sum-square: allow four ulps per stage.
double transformTolerance (int order, double rootSumSquare)
{
    // For example, order 10 with a root-sum-square of 18 gives 4 * 10 * 1.19e-7 * 18, about
    // 8.6e-5.
    return 4.0 * order * std::numeric_limits<float>::epsilon() * rootSumSquare;
}

// A direct O(N squared) sum in double using exp (-2 pi i k n / N), with no scaling, which is the
// forward convention the engines must meet.
std::vector<std::complex<double>> dft (const float* x, int size)
{
    std::vector<std::complex<double>> bins ((size_t) (size / 2 + 1));
    for (int k = 0; k <= size / 2; ++k)
        for (int n = 0; n < size; ++n)
            bins[(size_t) k] += (double) x[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * (double) k * n / size);
    return bins;
}

// Three aligned arrays of bufferFloats each, reused across orders: frame holds the input, bins the
// spectrum, and result the inverse output.
struct Buffers
{
    realfft::AlignedFloats frame { realfft::bufferFloats };
    realfft::AlignedFloats bins { realfft::bufferFloats };
    realfft::AlignedFloats result { realfft::bufferFloats };

    void fillNoise (int size, juce::int64 seed)
    {
        juce::Random random (seed);
        // Uniform values in [-1, 1) from a seeded generator, so every order and engine gets
        // reproducible input. Only the first size floats are written.
        for (int i = 0; i < size; ++i)
            frame.data()[i] = 2.0f * random.nextFloat() - 1.0f;
    }
};

double rootSumSquare (const float* x, int size)
{
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum);
}

const FftEngine engines[] { FftEngine::fftw, FftEngine::juce };
const char* nameOf (FftEngine e) { return e == FftEngine::fftw ? "FFTW" : "JUCE"; }
} // namespace

// Forward: bins 0 to N/2 of the DFT, unscaled. Inverse: N times the input back (JUCE's
// own inverse scales by 1/N; the engine takes that factor with its synthesis window).
TEST (RealFft, BothEnginesComputeTheDftUnscaledAtEveryOrder)
{
    for (const auto engine : engines)
    {
        RealFft fft;
        fft.prepare (engine);
        Buffers b;

        for (int order = realfft::minOrder; order <= realfft::maxOrder; ++order)
        {
            SCOPED_TRACE (std::string (nameOf (engine)) + ", order " + std::to_string (order));
            const int size = 1 << order;
            b.fillNoise (size, order);
            const double tolerance = transformTolerance (order, rootSumSquare (b.frame.data(), size));

            fft.forward (order, b.frame.data(), b.bins.data());
            const auto expected = dft (b.frame.data(), size);
            for (int k = 0; k <= size / 2; ++k)
            {
                ASSERT_NEAR (b.bins.data()[2 * k], expected[(size_t) k].real(), tolerance) << "bin " << k;
                ASSERT_NEAR (b.bins.data()[2 * k + 1], expected[(size_t) k].imag(), tolerance) << "bin " << k;
            }

            fft.inverse (order, b.bins.data(), b.result.data());
            for (int n = 0; n < size; ++n)
                ASSERT_NEAR (b.result.data()[n], (double) size * b.frame.data()[n], size * tolerance) << "sample " << n;
        }
    }
}

TEST (RealFft, ImaginaryPartsOfDcAndNyquistDoNotReachTheInverse)
{
    for (const auto engine : engines)
        for (int order : { 3, 7, 12 })
        {
            SCOPED_TRACE (std::string (nameOf (engine)) + ", order " + std::to_string (order));
            RealFft fft;
            fft.prepare (engine);
            Buffers b;
            const int size = 1 << order;
            b.fillNoise (size, 100 + order);

            fft.forward (order, b.frame.data(), b.bins.data());
            // The snapshot covers bins 0 to N/2 interleaved. Index 1 is the imaginary part of DC
            // and index size + 1 is the imaginary part of Nyquist, and only these two are altered.
            std::vector<float> bins (b.bins.data(), b.bins.data() + size + 2);
            fft.inverse (order, b.bins.data(), b.result.data());
            const std::vector<float> plain (b.result.data(), b.result.data() + size);

            bins[1] = 5.0f;
            bins[(size_t) size + 1] = -7.0f;
            std::copy (bins.begin(), bins.end(), b.bins.data());
            fft.inverse (order, b.bins.data(), b.result.data());
            // Exact equality: the altered imaginary parts must be ignored entirely, not just have
            // a small effect.
            EXPECT_EQ (std::vector<float> (b.result.data(), b.result.data() + size), plain);
        }
}

// FFTW's planner is not thread-safe: engines prepared on several threads at once (a host
// preparing several instances) share one set of plans made under a lock, and all compute
// the same spectra.
TEST (RealFft, EnginesPreparedOnManyThreadsAtOnceShareOnePlanSet)
{
    constexpr int threadCount = 8;
    constexpr int order = 10;
    constexpr int size = 1 << order;

    // Each thread touches only its own RealFft and its own spectra slot. All threads use seed 7,
    // so their spectra must match exactly.
    std::vector<RealFft> ffts (threadCount);
    std::vector<std::vector<float>> spectra (threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t]
        {
            ffts[(size_t) t].prepare (FftEngine::fftw);
            Buffers b;
            b.fillNoise (size, 7);
            ffts[(size_t) t].forward (order, b.frame.data(), b.bins.data());
            spectra[(size_t) t].assign (b.bins.data(), b.bins.data() + size + 2);
        });
    for (auto& thread : threads)
        thread.join();

    for (int t = 1; t < threadCount; ++t)
    {
        EXPECT_EQ (ffts[(size_t) t].window (order), ffts[0].window (order)) << "thread " << t;
        EXPECT_EQ (spectra[(size_t) t], spectra[0]) << "thread " << t;
    }
}

TEST (RealFft, SynthesisWindowIsTheWindowOverN)
{
    RealFft fft;
    fft.prepare (FftEngine::fftw);
    for (int order = realfft::minOrder; order <= realfft::maxOrder; ++order)
    {
        const int size = 1 << order;
        for (int k = 0; k < size; ++k)
            ASSERT_EQ (fft.synthesisWindow (order)[k] * (float) size, fft.window (order)[k]) << "order " << order << ", k " << k;
    }
}
