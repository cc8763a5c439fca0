#include "editor/DefaultSamples.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace DefaultSamples
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr int samplesPerStep = samplesPerBeat / 4;
constexpr int stepsPerBar = 4 * beatsPerBar;
constexpr int samplesPerBar = samplesPerBeat * beatsPerBar;
const float peakLevel = juce::Decibels::decibelsToGain (-1.0f);

double secondsAt (int sample) { return (double) sample / sampleRate; }

// Adds a sound into the loop, wrapping its tail around to the start so that the loop is seamless.
void addWrapped (juce::AudioBuffer<float>& loop, const std::vector<float>& sound, int start, float gainLeft, float gainRight)
{
    const int length = loop.getNumSamples();
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const int index = (start + (int) i) % length;
        loop.addSample (0, index, gainLeft * sound[i]);
        loop.addSample (1, index, gainRight * sound[i]);
    }
}

void normaliseTo (juce::AudioBuffer<float>& buffer, float peak)
{
    const float magnitude = buffer.getMagnitude (0, buffer.getNumSamples());
    if (magnitude > 0.0f)
        buffer.applyGain (peak / magnitude);
}

// A sine falling from about 160 Hz to 48 Hz.
std::vector<float> kick()
{
    std::vector<float> sound ((size_t) (0.5 * sampleRate));
    double phase = 0.0;
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const double t = secondsAt ((int) i);
        const double frequency = 48.0 + 110.0 * std::exp (-t / 0.035);
        sound[i] = (float) (std::tanh (1.5 * std::sin (phase)) / std::tanh (1.5) * std::exp (-t / 0.28));
        phase += twoPi * frequency / sampleRate;
    }
    return sound;
}

// A short tone under a brighter burst of noise.
std::vector<float> snare (juce::Random& random)
{
    std::vector<float> sound ((size_t) (0.3 * sampleRate));
    float previousNoise = 0.0f;
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const double t = secondsAt ((int) i);
        const float noise = 2.0f * random.nextFloat() - 1.0f;
        const float brightNoise = 0.5f * (noise - previousNoise);
        previousNoise = noise;
        sound[i] = (float) (0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.06)
                            + 0.8 * brightNoise * std::exp (-t / 0.09));
    }
    return sound;
}

// Noise with its lows taken out, decaying fast.
std::vector<float> hiHat (juce::Random& random)
{
    std::vector<float> sound ((size_t) (0.12 * sampleRate));
    float previous = 0.0f, previousDifference = 0.0f;
    for (size_t i = 0; i < sound.size(); ++i)
    {
        const float noise = 2.0f * random.nextFloat() - 1.0f;
        const float difference = noise - previous;
        previous = noise;
        const float secondDifference = 0.25f * (difference - previousDifference);
        previousDifference = difference;
        sound[i] = secondDifference * (float) std::exp (-secondsAt ((int) i) / 0.03);
    }
    return sound;
}

double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// One note of a soft saw (eight harmonics) held for a bar, fading in and out.
void addChordNote (juce::AudioBuffer<float>& buffer, int channel, int barStart, double frequency, float gain)
{
    const int attack = (int) (0.015 * sampleRate);
    const int release = (int) (0.08 * sampleRate);
    auto* out = buffer.getWritePointer (channel, barStart);

    for (int i = 0; i < samplesPerBar; ++i)
    {
        const double envelope = std::min ({ 1.0, (double) i / attack, (double) (samplesPerBar - i) / release });
        const double t = secondsAt (i);
        double saw = 0.0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            saw += std::sin (twoPi * frequency * harmonic * t) / harmonic;
        out[i] += (float) (gain * envelope * saw);
    }
}
} // namespace

juce::AudioBuffer<float> renderDrumLoop()
{
    juce::AudioBuffer<float> loop (2, lengthInSamples);
    loop.clear();

    // A fixed seed: the same loop on every machine.
    juce::Random random (120);
    const auto kickSound = kick();
    const auto snareSound = snare (random);
    const auto hatSound = hiHat (random);

    for (int bar = 0; bar < bars; ++bar)
    {
        const bool lastBar = bar == bars - 1;
        for (int step = 0; step < stepsPerBar; ++step)
        {
            const int start = (bar * stepsPerBar + step) * samplesPerStep;

            if (step == 0 || step == 8 || step == 10)
                addWrapped (loop, kickSound, start, 0.9f, 0.9f);
            if (step == 4 || step == 12)
                addWrapped (loop, snareSound, start, 0.7f, 0.7f);
            if (lastBar && (step == 14 || step == 15))
                addWrapped (loop, snareSound, start, 0.35f, 0.35f);
            if (step % 2 == 0)
            {
                const float accent = step % 4 == 2 ? 0.35f : 0.22f;
                addWrapped (loop, hatSound, start, accent, 0.7f * accent);
            }
        }
    }

    normaliseTo (loop, peakLevel);
    return loop;
}

juce::AudioBuffer<float> renderChordSequence()
{
    // i - VI - III - VII in C minor: the chord's notes and the bass note under them.
    struct Chord { int notes[3]; int bass; };
    constexpr Chord progression[bars] {
        { { 60, 63, 67 }, 48 }, // C minor: C4 E flat 4 G4 over C3
        { { 56, 60, 63 }, 44 }, // A flat major: A flat 3 C4 E flat 4 over A flat 2
        { { 58, 63, 67 }, 51 }, // E flat major: B flat 3 E flat 4 G4 over E flat 3
        { { 58, 62, 65 }, 46 }, // B flat major: B flat 3 D4 F4 over B flat 2
    };

    juce::AudioBuffer<float> sequence (2, lengthInSamples);
    sequence.clear();

    // The two channels are detuned by a few cents against each other for some width.
    constexpr double detuneCents[] = { -2.0, 2.0 };

    for (int bar = 0; bar < bars; ++bar)
    {
        const int barStart = bar * samplesPerBar;
        for (int channel = 0; channel < 2; ++channel)
        {
            const double detune = std::pow (2.0, detuneCents[channel] / 1200.0);
            for (const int note : progression[bar].notes)
                addChordNote (sequence, channel, barStart, midiToHz (note) * detune, 0.2f);
            addChordNote (sequence, channel, barStart, midiToHz (progression[bar].bass), 0.25f);
        }
    }

    normaliseTo (sequence, peakLevel);
    return sequence;
}
} // namespace DefaultSamples

namespace
{
bool writeWavFile (const juce::File& target, const juce::AudioBuffer<float>& audio)
{
    // Written beside the target and moved into place, so that a half-written file never
    // carries the sample's name.
    juce::TemporaryFile temporary (target);
    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), DefaultSamples::sampleRate,
                                                                          (unsigned int) audio.getNumChannels(),
                                                                          DefaultSamples::bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;

    // The writer owns the stream from here on.
    stream.release();

    const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();

    // The user may have put a file there in the meantime: theirs stays.
    return written && ! target.exists() && temporary.overwriteTargetFileWithTemporary();
}
} // namespace

bool ensureDefaultSamples (const juce::File& sampleFolder)
{
    if (! sampleFolder.createDirectory())
        return false;

    struct Sample { const char* name; juce::AudioBuffer<float> (*render)(); };
    const Sample samples[] { { DefaultSamples::drumLoopName, DefaultSamples::renderDrumLoop },
                             { DefaultSamples::chordSequenceName, DefaultSamples::renderChordSequence } };

    bool allThere = true;
    for (const auto& sample : samples)
    {
        const auto target = sampleFolder.getChildFile (juce::String (sample.name) + ".wav");
        if (! target.exists() && ! writeWavFile (target, sample.render()))
            allThere = false;
    }

    return allThere;
}

juce::File defaultSampleBaseFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Zantoria");
}
