// Restores crafted saved states through the built VST3 bundle, as a host reopening a
// damaged or doctored project would.

#include "CraftedStates.h"
#include "HostedPlugin.h"
#include "TestSignals.h"

#include <cmath>

namespace
{
// Blend Mode rows as the host sees the choice, normalised over its 22 entries.
constexpr int numModes = 22;

class HostedSavedState : public HostedPlugin
{
protected:
    // JUCE's VST3 hosting keeps the plug-in's own block base64-encoded in "IComponent".
    void restore (const juce::MemoryBlock& pluginBlock)
    {
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (pluginBlock.toBase64Encoding());
        juce::MemoryBlock hostBlock;
        juce::AudioProcessor::copyXmlToBinary (hostState, hostBlock);
        plugin->setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
    }

    // The plug-in's own state as the host saves it (JUCE's private trailer follows it).
    std::unique_ptr<juce::XmlElement> savedPluginState()
    {
        juce::MemoryBlock hostBlock;
        plugin->getStateInformation (hostBlock);
        const auto hostState = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
        if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock pluginBlock;
        if (! pluginBlock.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText()))
            return {};
        return juce::AudioProcessor::getXmlFromBinary (pluginBlock.getData(), (int) pluginBlock.getSize());
    }

    void expectFiniteOutputInEveryMode()
    {
        auto* mode = plugin->getParameters()[1];
        ASSERT_EQ (mode->getName (100), "Blend Mode");
        juce::MidiBuffer midi;

        for (int m = 0; m < numModes; ++m)
        {
            mode->setValueNotifyingHost ((float) m / (float) (numModes - 1));
            for (int block = 0; block < 2; ++block)
            {
                auto buffer = testsignals::noise (4, hostBlockSize, 2 * m + block, 0.5f);
                plugin->processBlock (buffer, midi);
                ASSERT_TRUE (testsignals::allFinite (buffer)) << "mode row " << m;
            }
        }
    }
};
} // namespace

TEST_F (HostedSavedState, CraftedBlocksAreAppliedOrRefusedAndTheNextSaveIsClean)
{
    plugin->prepareToPlay (hostSampleRate, hostBlockSize);

    for (const auto& c : craftedstates::cases())
    {
        SCOPED_TRACE (c.name);
        restore (craftedstates::baseline());
        restore (c.block);

        for (auto* parameter : plugin->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100);

        const auto saved = savedPluginState();
        ASSERT_NE (saved, nullptr);
        craftedstates::expectCleanSave (*saved);
        craftedstates::expectObserved (craftedstates::observe (*saved), c.applied ? c.expected : craftedstates::baselineObserved);

        expectFiniteOutputInEveryMode();
    }
}

TEST_F (HostedSavedState, RestoredSpectralModeReportsItsLatencyBeforeAnyBlock)
{
    ASSERT_EQ (plugin->getLatencySamples(), 0);
    restore (craftedstates::wrap (craftedstates::document (craftedstates::validContent)));

    // The change reaches the host through the wrapper's message-thread notification; no
    // block has been processed or prepared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (plugin->getLatencySamples(), craftedstates::validLatencySamples);
}
