/*
 * Loads the VST3 bundle built alongside the tests and gives each test a fresh instance created at
 * 48 kHz with 512-sample blocks. SetUp climbs three directories from the module path to the
 * bundle, scans it for exactly one plug-in type and instantiates it; TearDown releases resources
 * before destroying the instance. The GUI initialiser is declared first, so it is built before the
 * format and instance and outlives both.
 */
#pragma once

// The freshly built VST3 bundle, loaded through JUCE's VST3 hosting as a DAW loads it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

inline constexpr double hostSampleRate = 48000.0;
inline constexpr int hostBlockSize = 512;

class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module sits in Zantoria.vst3/Contents/<architecture>-linux/; hosts open the bundle.
        const auto bundle = juce::File (ZANTORIA_VST3_MODULE).getParentDirectory().getParentDirectory().getParentDirectory();
        ASSERT_TRUE (bundle.hasFileExtension ("vst3")) << bundle.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        // A count other than one would make the description ambiguous, so the test stops here
        // instead of picking one.
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << bundle.getFullPathName();
        description = *found[0];

        juce::String error;
        plugin = format.createInstanceFromDescription (description, hostSampleRate, hostBlockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
