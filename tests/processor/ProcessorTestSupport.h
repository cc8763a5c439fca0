#pragma once

#include "processor/ZantoriaAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

// A processor with JUCE's message machinery running, as a host would provide it.
class ProcessorTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<ZantoriaAudioProcessor> processor = std::make_unique<ZantoriaAudioProcessor>();

    // Sets a parameter to a raw value the way a host or an attachment would.
    void setRaw (const char* parameterId, float rawValue)
    {
        auto* parameter = processor->apvts.getParameter (parameterId);
        ASSERT_NE (parameter, nullptr) << parameterId;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    float raw (const char* parameterId) const
    {
        return processor->apvts.getRawParameterValue (parameterId)->load();
    }
};
