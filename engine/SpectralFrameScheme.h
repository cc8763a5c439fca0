#pragma once

#include "engine/SpectralFrames.h"

#include <algorithm>
#include <cmath>

// The short-time frame machinery the five spectral algorithms share: ring
// stepping, windowed analysis of both rings, and windowed overlap-add of the
// inverse transform. Ring lengths are powers of two, so positions wrap by mask.
namespace spectralframes
{
inline constexpr int minOrder = realfft::minOrder;
inline constexpr int maxOrder = realfft::maxOrder;

inline int clampedOrder (int resolution) noexcept { return std::clamp (resolution, minOrder, maxOrder); }

// At least `count` records, each with buffers of full length: allocates only when short,
// which after BlendEngine::prepare never happens for the channels it prepared.
template <typename Channel, typename SizeBuffers>
void reserveRecords (std::vector<Channel>& records, int count, SizeBuffers&& sizeBuffers)
{
    if ((int) records.size() < count)
        records.resize ((size_t) count);
    for (auto& record : records)
        sizeBuffers (record);
}

inline void reserveBuffer (std::vector<float>& buffer, int length)
{
    if ((int) buffer.size() < length)
        buffer.assign ((size_t) length, 0.0f);
}

// Clears the first `size` samples of a record's rings and restarts its counters; the
// record's own extra fields are the caller's.
template <typename Channel>
void restartRings (Channel& channel, std::vector<float>& firstRing, std::vector<float>& secondRing, int size)
{
    std::fill_n (firstRing.begin(), size, 0.0f);
    std::fill_n (secondRing.begin(), size, 0.0f);
    std::fill_n (channel.outputRing.begin(), size, 0.0f);
    channel.writeIndex = 0;
    channel.hopCount = 0;
}

// Stretches from this length on are copied in passes that run in SIMD lanes.
inline constexpr int minVectorStretch = 8;

// The per-sample step over one block: read and clear the output ring, store both
// inputs, advance, and run a frame whenever the hop count is reached. Runs in
// stretches that end at a frame or at the ring's end, so that the wrap and the hop
// are tested once a stretch. Each sample's inputs are read before its output is
// written, since the output may be the same memory as either input.
template <typename Channel, typename Frame>
void stepRings (Channel& channel, float* firstRing, float* secondRing, int size, int hop,
                const float* first, const float* second, float* out, int numSamples, Frame&& runFrame)
{
    float* outputRing = channel.outputRing.data();
    int done = 0;

    while (done < numSamples)
    {
        const int stretch = std::min ({ numSamples - done, hop - channel.hopCount, size - channel.writeIndex });
        const int w = channel.writeIndex;

        if (stretch >= minVectorStretch)
        {
            // Three passes that run in SIMD lanes (one fused pass cannot: the output may be
            // the memory of an input). Both inputs are stored before the output is written.
            for (int i = 0; i < stretch; ++i)
                firstRing[w + i] = first[done + i];
            for (int i = 0; i < stretch; ++i)
                secondRing[w + i] = second[done + i];
            for (int i = 0; i < stretch; ++i)
            {
                out[done + i] = outputRing[w + i];
                outputRing[w + i] = 0.0f;
            }
        }
        else
        {
            // One pass, sample by sample: stretches are as short as two samples at the
            // smallest order, where the passes' setup would cost more than the work.
            for (int i = 0; i < stretch; ++i)
            {
                const float a = first[done + i];
                const float b = second[done + i];
                const float o = outputRing[w + i];
                firstRing[w + i] = a;
                secondRing[w + i] = b;
                outputRing[w + i] = 0.0f;
                out[done + i] = o;
            }
        }

        channel.writeIndex = (w + stretch) & (size - 1);
        channel.hopCount += stretch;
        done += stretch;

        if (channel.hopCount >= hop)
        {
            channel.hopCount = 0;
            runFrame();
        }
    }
}

// One frame's transforms at one order, on the engine's workspace. The spectra hold
// bins 0 to N/2 interleaved (re, im); the forward transform is not scaled, and the
// overlap-add takes the inverse's 1/N with its window.
class FrameTransforms
{
public:
    FrameTransforms (const RealFft& fftToUse, const SpectralWorkspace& workspace, int orderToUse) noexcept
        : fft (fftToUse), work (workspace), order (orderToUse), size (1 << orderToUse),
          window (fftToUse.window (orderToUse)), synthesisWindow (fftToUse.synthesisWindow (orderToUse))
    {
    }

    int getSize() const noexcept { return size; }

    // Windows a ring, oldest sample first, and transforms it into the first or second spectrum.
    float* analyseFirst (const float* ring, int writeIndex) const noexcept  { return analyse (ring, writeIndex, work.firstSpectrum.data()); }
    float* analyseSecond (const float* ring, int writeIndex) const noexcept { return analyse (ring, writeIndex, work.secondSpectrum.data()); }

    // The output spectrum, every bin 0, for a rule to fill.
    float* clearedOutputSpectrum() const noexcept
    {
        float* bins = work.outputSpectrum.data();
        std::fill_n (bins, size + 2, 0.0f);
        return bins;
    }

    // Inverse transforms the output spectrum and adds it, windowed, into the output ring.
    void overlapAdd (float* outputRing, int writeIndex) const noexcept
    {
        float* result = work.outputFrame.data();
        fft.inverse (order, work.outputSpectrum.data(), result);

        // The smallest frames in one loop of known length around the ring: the setup of
        // the two vectorised loops would cost more than their few samples.
        if (size == 8)
            addAround<8> (outputRing, writeIndex, synthesisWindow, result);
        else if (size == 16)
            addAround<16> (outputRing, writeIndex, synthesisWindow, result);
        else
        {
            const int tail = size - writeIndex;
            for (int i = 0; i < tail; ++i)
                outputRing[writeIndex + i] += synthesisWindow[i] * result[i];
            for (int i = tail; i < size; ++i)
                outputRing[i - tail] += synthesisWindow[i] * result[i];
        }
    }

private:
    float* analyse (const float* ring, int writeIndex, float* bins) const noexcept
    {
        float* frame = work.frame.data();

        if (size == 8)
            windowAround<8> (frame, ring, writeIndex, window);
        else if (size == 16)
            windowAround<16> (frame, ring, writeIndex, window);
        else
        {
            // Plain loops, which the compiler vectorises: at the small orders a library
            // call per piece would cost as much as the multiplications.
            const int tail = size - writeIndex;
            for (int i = 0; i < tail; ++i)
                frame[i] = ring[writeIndex + i] * window[i];
            for (int i = tail; i < size; ++i)
                frame[i] = ring[i - tail] * window[i];
        }

        fft.forward (order, frame, bins);
        return bins;
    }

    template <int Size>
    static void windowAround (float* frame, const float* ring, int writeIndex, const float* window) noexcept
    {
        for (int i = 0; i < Size; ++i)
            frame[i] = ring[(writeIndex + i) & (Size - 1)] * window[i];
    }

    template <int Size>
    static void addAround (float* outputRing, int writeIndex, const float* synthesisWindow, const float* result) noexcept
    {
        for (int i = 0; i < Size; ++i)
            outputRing[(writeIndex + i) & (Size - 1)] += synthesisWindow[i] * result[i];
    }

    const RealFft& fft;
    const SpectralWorkspace& work;
    const int order;
    const int size;
    const float* const window;
    const float* const synthesisWindow;
};

inline float magnitude (const float* bin) noexcept
{
    return std::sqrt (bin[0] * bin[0] + bin[1] * bin[1]);
}
} // namespace spectralframes
