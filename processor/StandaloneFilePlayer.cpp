#include "processor/ZantoriaAudioProcessor.h"

// The standalone app's two-file player. Placeholder bodies: playback is still to come.

void ZantoriaAudioProcessor::setFileBuffer1 (const juce::AudioBuffer<float>&, double) {}
void ZantoriaAudioProcessor::setFileBuffer2 (const juce::AudioBuffer<float>&, double) {}
void ZantoriaAudioProcessor::setPlayMode (int mode) { playMode.store (mode); }
int ZantoriaAudioProcessor::getLongestFileLength() const { return 0; }
int ZantoriaAudioProcessor::getSequenceLengthSamples (int) const { return 0; }

void ZantoriaAudioProcessor::processStandaloneBlock (juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
}
