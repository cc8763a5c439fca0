#include "AudioFileFixtures.h"

#include "editor/DefaultSamples.h"

#include <cmath>
#include <cstdlib>

namespace
{
// 4 bars of 4/4 at 120 beats per minute: 8 seconds.
constexpr int kLoopLength = 8 * 48000;
constexpr int kSamplesPerSixteenth = 48000 * 60 / 120 / 4;

// A well-made loop leaves headroom: the files peak at -1 dBFS, nowhere near clipping.
constexpr float kHighestPeak = 0.95f;

class DefaultSamplesFiles : public ::testing::Test
{
protected:
    audiofiles::TemporaryFolder base;
    juce::File samples = base / "samples";

    audiofiles::ReadBack readSample (const char* name) { return audiofiles::readWav (samples.getChildFile (juce::String (name) + ".wav")); }
};

// Start of every window whose peak jumps well above the window before it: a drum hit. The
// windows (5 ms) are long enough that a low kick's own cycle never looks like a new hit.
juce::Array<int> hitPositions (const juce::AudioBuffer<float>& audio)
{
    constexpr int window = 240;
    const float globalPeak = audio.getMagnitude (0, audio.getNumSamples());
    juce::Array<int> hits;
    float previousPeak = 0.0f;
    for (int start = 0; start + window <= audio.getNumSamples(); start += window)
    {
        const float peak = audio.getMagnitude (start, window);
        if (peak > 3.0f * previousPeak && peak > 0.05f * globalPeak)
            hits.add (start);
        previousPeak = peak;
    }
    return hits;
}

// Level of one frequency over a Hann-windowed stretch (Goertzel).
double toneLevel (const float* samples, int length, double frequency, double sampleRate)
{
    const double coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const double s0 = samples[i] * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - coefficient * s1 * s2);
}

double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

TEST_F (DefaultSamplesFiles, DrumLoopIsFourBarsAt120WithEveryHitOnTheSixteenthGrid)
{
    ASSERT_TRUE (ensureDefaultSamples (samples));
    const auto drums = readSample (DefaultSamples::drumLoopName);

    EXPECT_EQ (drums.sampleRate, 48000.0);
    ASSERT_EQ (drums.audio.getNumChannels(), 2);
    ASSERT_EQ (drums.audio.getNumSamples(), kLoopLength);
    const float peak = drums.audio.getMagnitude (0, kLoopLength);
    EXPECT_LT (peak, kHighestPeak);
    EXPECT_GT (peak, 0.5f);

    for (int channel = 0; channel < 2; ++channel)
    {
        // The kicks show in the signal itself; the hats and snares, over the kicks' long low
        // tails, in its first difference, which takes the lows out.
        juce::AudioBuffer<float> signal (1, kLoopLength), difference (1, kLoopLength);
        for (int i = 0; i < kLoopLength; ++i)
        {
            const float x = drums.audio.getSample (channel, i);
            signal.setSample (0, i, x);
            difference.setSample (0, i, i > 0 ? x - drums.audio.getSample (channel, i - 1) : 0.0f);
        }
        const auto kicks = hitPositions (signal);
        const auto brightHits = hitPositions (difference);

        for (const auto* hits : { &kicks, &brightHits })
            for (const int hit : *hits)
                EXPECT_EQ (hit % kSamplesPerSixteenth, 0) << "channel " << channel << ": a hit off the grid at sample " << hit;

        for (int bar = 0; bar < 4; ++bar)
            EXPECT_TRUE (kicks.contains (bar * 16 * kSamplesPerSixteenth)) << "channel " << channel << ": no kick on bar " << bar;

        // The hi-hat on every eighth note.
        for (int eighth = 0; eighth < 32; ++eighth)
            EXPECT_TRUE (brightHits.contains (eighth * 2 * kSamplesPerSixteenth)) << "channel " << channel << ", eighth " << eighth;
    }
}

TEST_F (DefaultSamplesFiles, ChordSequencePlaysCMinorAFlatEFlatAndBFlatOneBarEach)
{
    ASSERT_TRUE (ensureDefaultSamples (samples));
    const auto chords = readSample (DefaultSamples::chordSequenceName);

    EXPECT_EQ (chords.sampleRate, 48000.0);
    ASSERT_EQ (chords.audio.getNumChannels(), 2);
    ASSERT_EQ (chords.audio.getNumSamples(), kLoopLength);
    const float peak = chords.audio.getMagnitude (0, kLoopLength);
    EXPECT_LT (peak, kHighestPeak);
    EXPECT_GT (peak, 0.5f);

    // Each chord's three notes stand far above the semitone just above each of them.
    const int chordNotes[4][3] { { 60, 63, 67 }, { 56, 60, 63 }, { 58, 63, 67 }, { 58, 62, 65 } };
    constexpr int stretch = 12000; // a quarter of a second from the middle of the bar
    for (int bar = 0; bar < 4; ++bar)
        for (int channel = 0; channel < 2; ++channel)
        {
            const float* middle = chords.audio.getReadPointer (channel, bar * 96000 + 42000);
            for (const int note : chordNotes[bar])
            {
                const double inChord = toneLevel (middle, stretch, midiToHz (note), 48000.0);
                const double semitoneUp = toneLevel (middle, stretch, midiToHz (note + 1), 48000.0);
                EXPECT_GT (inChord, 10.0 * semitoneUp) << "bar " << bar << ", channel " << channel << ", note " << note;
            }
        }
}

TEST_F (DefaultSamplesFiles, WritesOnlyWhatIsMissingAndNeverTouchesTheUsersFiles)
{
    // The folder does not exist yet: it is made, parents included.
    ASSERT_FALSE (samples.exists());
    const auto usersDrums = samples.getChildFile ("Full_Drums_120.wav");
    ASSERT_TRUE (samples.createDirectory());
    ASSERT_TRUE (usersDrums.replaceWithText ("my own drums"));

    EXPECT_TRUE (ensureDefaultSamples (samples));
    EXPECT_EQ (usersDrums.loadFileAsString(), "my own drums");

    const auto chordFile = samples.getChildFile ("Chord Sequence C Minor_120.wav");
    ASSERT_TRUE (chordFile.existsAsFile());
    const auto written = chordFile.getLastModificationTime();
    const auto size = chordFile.getSize();

    // Run again: nothing is rewritten, and no temporary files are left behind.
    EXPECT_TRUE (ensureDefaultSamples (samples));
    EXPECT_EQ (chordFile.getLastModificationTime(), written);
    EXPECT_EQ (chordFile.getSize(), size);
    EXPECT_EQ (samples.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (DefaultSamplesFiles, AFolderThatCannotBeMadeIsReported)
{
    const auto plainFile = base / "not-a-folder";
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    EXPECT_FALSE (ensureDefaultSamples (plainFile.getChildFile ("samples")));
}

TEST (DefaultSampleFolder, LivesInTheUsersDataFolder)
{
    const auto* previous = std::getenv ("XDG_DATA_HOME");
    const juce::String saved (previous != nullptr ? previous : "");

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    struct Case { const char* value; juce::File expected; };
    const Case cases[] {
        { "/srv/data", juce::File ("/srv/data/Zantoria") },
        { "relative/data", home.getChildFile (".local/share/Zantoria") }, // ignored: not absolute
        { "", home.getChildFile (".local/share/Zantoria") },
    };
    for (const auto& c : cases)
    {
        ::setenv ("XDG_DATA_HOME", c.value, 1);
        EXPECT_EQ (defaultSampleBaseFolder(), c.expected) << c.value;
    }

    if (previous != nullptr)
        ::setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");
}
