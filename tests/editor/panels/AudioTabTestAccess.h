/*
 * Gives tests static accessors into an AudioTabComponent's members: references to its four
 * buttons, file-name label and waveform display, plus plain values for its current file index and
 * loaded sample count.
 */
#pragma once

// The tests' way to an audio tab's buttons, label, waveform and loaded file.

#include "editor/panels/AudioTabComponent.h"

struct AudioTabComponentTestAccess
{
    static juce::TextButton& playButton (AudioTabComponent& t) { return t.playButton; }
    static juce::TextButton& loadButton (AudioTabComponent& t) { return t.loadButton; }
    static juce::TextButton& prevButton (AudioTabComponent& t) { return t.prevButton; }
    static juce::TextButton& nextButton (AudioTabComponent& t) { return t.nextButton; }
    static juce::Label& label (AudioTabComponent& t) { return t.fileNameLabel; }
    static WaveformDisplayComponent& waveform (AudioTabComponent& t) { return t.waveform; }
    static int currentFileIndex (const AudioTabComponent& t) { return t.currentFileIndex; }
    // Only the loaded buffer's length is exposed, as an int read through a const reference, so a
    // test cannot change the buffer.
    static int loadedSamples (const AudioTabComponent& t) { return t.loadedBuffer.getNumSamples(); }
};
