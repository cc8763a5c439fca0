#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The two samples the standalone app starts with, synthesised here so that the app has
// sound on first start: a drum loop and a chord sequence, both 4 bars of 4/4 at 120 BPM.
namespace DefaultSamples
{
inline constexpr char drumLoopName[] = "Full_Drums_120";
inline constexpr char chordSequenceName[] = "Chord Sequence C Minor_120";

constexpr double sampleRate = 48000.0;
constexpr double tempoBpm = 120.0;
constexpr int beatsPerBar = 4;
constexpr int bars = 4;
constexpr int samplesPerBeat = (int) (sampleRate * 60.0 / tempoBpm);
constexpr int lengthInSamples = samplesPerBeat * beatsPerBar * bars;
constexpr int bitsPerSample = 24;

// Kick, snare and hi-hats on a sixteenth-note grid; stereo, peaks at -1 dBFS.
juce::AudioBuffer<float> renderDrumLoop();
// C minor, A flat major, E flat major, B flat major, one bar each, over their roots; stereo.
juce::AudioBuffer<float> renderChordSequence();
} // namespace DefaultSamples

// Writes "<name>.wav" of each default sample into the folder (created when missing) unless
// a file of that name is already there: the user's files are never overwritten. Returns
// true when both files exist afterwards.
bool ensureDefaultSamples (const juce::File& sampleFolder);

// The per-user data folder of the standalone app: "$XDG_DATA_HOME/Zantoria" when that
// variable holds an absolute path, else "~/.local/share/Zantoria". Nothing is created.
juce::File defaultSampleBaseFolder();
