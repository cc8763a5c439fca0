#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's three buses as a layout: main input, sidechain input, output.
inline juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet main, juce::AudioChannelSet side,
                                                    juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (side);
    layout.outputBuses.add (out);
    return layout;
}
