#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

// Reads a whole audio file for the standalone app's audio tabs. Files come from anywhere, so
// nothing in them is trusted: what reading one costs follows what it holds, whatever its
// headers claim, and what it gives is audio decoded from the file or nothing.
namespace audiofile
{
// Files beyond these are refused with a message: the whole file is held in memory several
// times over (tab, player, resampled copy).
constexpr int maxChannels = 8;
constexpr double maxSeconds = 600.0;
constexpr juce::int64 maxSamples = juce::int64 { 1 } << 26; // over all channels
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 384000.0;

struct WholeFile
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    // Why the file was not read, completing "Not loaded: "name" ..."; empty when it was.
    juce::String refusal;
    // What the user should know about a file that was read: samples that were not numbers,
    // or less audio than its header claims.
    juce::StringArray notes;
};

// Asked once the file's frames are known: why the player cannot take a file of this many
// channels, frames and sample rate, or an empty text when it can.
using PlayabilityCheck = std::function<juce::String (int, juce::int64, double)>;

// Only regular files are opened: opening a FIFO blocks until someone writes to it, and a
// device may never end. A symbolic link counts as what it points to.
bool isRegularFile (const juce::File& file);

WholeFile readWholeFile (juce::AudioFormatManager& formats, const juce::File& file,
                         const PlayabilityCheck& whyUnplayable);
} // namespace audiofile
