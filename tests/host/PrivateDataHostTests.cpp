// Restores, through the built VST3 bundle, component states whose trailer (JUCE's private data:
// a zero word, the private block, its 64-bit size, then the marker) has been tampered with.
// A project file is outside input: none of these may crash the host or corrupt the instance.

#include "HostedPlugin.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Normalised values travel as doubles through VST3 and back to float.
constexpr float kNormalisedTolerance = 1.0e-6f;

// Normalised values of "Heat".
constexpr float savedHeat = 0.25f;
constexpr float laterHeat = 0.75f;

constexpr const char* privateDataMarker = "JUCEPrivateData";
const size_t markerSize = std::strlen (privateDataMarker);
constexpr size_t sizeFieldBytes = sizeof (juce::uint64);
// The zero word ahead of the private block, the size field and the marker.
const size_t trailerOverhead = sizeFieldBytes + sizeFieldBytes + markerSize;

juce::uint64 privateDataSizeOf (const juce::MemoryBlock& chunk)
{
    const auto* end = static_cast<const char*> (chunk.getData()) + chunk.getSize();
    return juce::ByteOrder::littleEndianInt64 (end - markerSize - sizeFieldBytes);
}

juce::MemoryBlock withPrivateDataSize (juce::MemoryBlock chunk, juce::uint64 size)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    chunk.copyFrom (&littleEndian, (int) (chunk.getSize() - markerSize - sizeFieldBytes), sizeFieldBytes);
    return chunk;
}

juce::MemoryBlock lastBytesOf (const juce::MemoryBlock& chunk, size_t count)
{
    return { static_cast<const char*> (chunk.getData()) + chunk.getSize() - count, count };
}

class HostedPrivateData : public HostedPlugin
{
protected:
    void SetUp() override
    {
        HostedPlugin::SetUp();
        ASSERT_NE (plugin, nullptr);
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == "Heat")
                heatParameter = parameter;
        ASSERT_NE (heatParameter, nullptr);
        ASSERT_NE (plugin->getBypassParameter(), nullptr);
        plugin->prepareToPlay (hostSampleRate, hostBlockSize);
    }

    // Host-side parameter changes reach the component with the next block.
    void setHeatAndBypass (float newHeat, bool bypass)
    {
        heatParameter->setValueNotifyingHost (newHeat);
        plugin->getBypassParameter()->setValueNotifyingHost (bypass ? 1.0f : 0.0f);
        processOneBlock();
        ASSERT_NEAR (heat(), newHeat, kNormalisedTolerance);
        ASSERT_EQ (bypassed(), bypass);
    }

    bool processOneBlock()
    {
        juce::MidiBuffer midi;
        auto buffer = testsignals::noise (4, hostBlockSize, 11, 0.5f);
        plugin->processBlock (buffer, midi);
        return testsignals::allFinite (buffer);
    }

    float heat() const { return heatParameter->getValue(); }
    bool bypassed() const { return plugin->getBypassParameter()->getValue() >= 0.5f; }

    // The host keeps the component's chunk base64-encoded in its own XML state.
    juce::MemoryBlock componentState() const
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        juce::MemoryBlock chunk;
        if (xml != nullptr)
            if (auto* component = xml->getChildByName ("IComponent"))
                chunk.fromBase64Encoding (component->getAllSubText());
        return chunk;
    }

    void restoreComponentState (const juce::MemoryBlock& chunk)
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        ASSERT_NE (xml, nullptr);
        auto* component = xml->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock crafted;
        juce::AudioProcessor::copyXmlToBinary (*xml, crafted);
        plugin->setStateInformation (crafted.getData(), (int) crafted.getSize());
    }

    // A state with the bypass flag set, which only the private data carries.
    juce::MemoryBlock saveBypassedState()
    {
        setHeatAndBypass (savedHeat, true);
        auto chunk = componentState();
        EXPECT_GT (chunk.getSize(), trailerOverhead);
        EXPECT_EQ (lastBytesOf (chunk, markerSize).toString(), privateDataMarker);
        EXPECT_GT (privateDataSizeOf (chunk), 0u);
        return chunk;
    }

    juce::AudioProcessorParameter* heatParameter = nullptr;
};
} // namespace

TEST_F (HostedPrivateData, ValidStateRestoresWithItsBypassFlag)
{
    const auto saved = saveBypassedState();
    setHeatAndBypass (laterHeat, false);

    restoreComponentState (saved);

    EXPECT_NEAR (heat(), savedHeat, kNormalisedTolerance);
    EXPECT_TRUE (bypassed());
    EXPECT_TRUE (processOneBlock());
}

TEST_F (HostedPrivateData, TrailerFillingTheWholeChunkStillCarriesTheBypassFlag)
{
    // The largest private-data size that fits: nothing is left for the processor, which keeps
    // its state, while the bypass flag is restored.
    const auto saved = saveBypassedState();
    const auto trailerOnly = lastBytesOf (saved, (size_t) privateDataSizeOf (saved) + trailerOverhead);
    setHeatAndBypass (laterHeat, false);

    restoreComponentState (trailerOnly);

    EXPECT_NEAR (heat(), laterHeat, kNormalisedTolerance);
    EXPECT_TRUE (bypassed());
    EXPECT_TRUE (processOneBlock());
}

TEST_F (HostedPrivateData, CraftedTrailersLeaveThePreviousState)
{
    const auto saved = saveBypassedState();
    const auto bytesBeforeSizeField = saved.getSize() - markerSize - sizeFieldBytes;

    // Each chunk still starts with the processor's saved block, which may reach the processor
    // again; the bypass flag, which only the private data carries, must stay as it is.
    struct Case { const char* what; juce::MemoryBlock chunk; };
    const Case cases[] = {
        { "a size far beyond the chunk", withPrivateDataSize (saved, 0x100000010ull) },
        { "a size of everything before the size field", withPrivateDataSize (saved, bytesBeforeSizeField) },
        { "a size leaving no room for the zero word", withPrivateDataSize (saved, bytesBeforeSizeField - sizeFieldBytes + 1) },
        { "a size of 0", withPrivateDataSize (saved, 0) },
        { "a chunk shorter than the marker", lastBytesOf (saved, markerSize - 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restoreComponentState (saved);
        ASSERT_TRUE (bypassed());

        restoreComponentState (c.chunk);

        EXPECT_TRUE (processOneBlock());
        EXPECT_NEAR (heat(), savedHeat, kNormalisedTolerance);
        EXPECT_TRUE (bypassed());
        const auto after = componentState();
        EXPECT_TRUE (after == saved) << after.getSize() << " bytes after, " << saved.getSize() << " saved";
    }
}
