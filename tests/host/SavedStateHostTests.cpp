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

    // The plug-in's own block as the host saves it (JUCE's private trailer follows it).
    juce::MemoryBlock savedPluginBlock()
    {
        juce::MemoryBlock hostBlock;
        plugin->getStateInformation (hostBlock);
        const auto hostState = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), (int) hostBlock.getSize());
        juce::MemoryBlock pluginBlock;
        if (hostState != nullptr && hostState->getChildByName ("IComponent") != nullptr)
            pluginBlock.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText());
        return pluginBlock;
    }

    std::unique_ptr<juce::XmlElement> savedPluginState()
    {
        const auto pluginBlock = savedPluginBlock();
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
    const auto parameterOrder = craftedstates::savedParameterOrder (*savedPluginState());

    for (const auto& c : craftedstates::cases())
    {
        SCOPED_TRACE (c.name);
        restore (craftedstates::baseline());
        restore (c.block);

        for (auto* parameter : plugin->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100);

        const auto saved = savedPluginState();
        ASSERT_NE (saved, nullptr);
        craftedstates::expectCleanSave (*saved, parameterOrder);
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

// A host that compares saved blocks to tell whether a project changed must see the same bytes
// for the same setup, whatever order and gaps the block it restored had.
TEST_F (HostedSavedState, SavesAfterRestoringShuffledBlocksAreTheSameBytes)
{
    // A setup of our own, then its parameters shuffled with a third of them left out.
    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost (0.3f);
    const auto setup = savedPluginState();
    ASSERT_NE (setup, nullptr);
    juce::Array<juce::XmlElement*> params;
    for (auto* child : setup->getChildWithTagNameIterator ("PARAM"))
        params.add (child);

    juce::Random random (19);
    for (int trial = 0; trial < 20; ++trial)
    {
        SCOPED_TRACE (trial);
        juce::String content;
        for (int i = params.size(); --i >= 0;)
            params.swap (i, random.nextInt (i + 1));
        for (auto* param : params)
            if (random.nextInt (3) != 0)
                content << param->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        restore (craftedstates::wrap (craftedstates::document (content)));
        const auto first = savedPluginBlock();
        restore (first);
        EXPECT_EQ (savedPluginBlock(), first);

        // Each restored parameter kept its value; each left out took its default.
        restore (craftedstates::wrap (craftedstates::document (content)));
        const auto saved = savedPluginState();
        ASSERT_NE (saved, nullptr);
        for (auto* param : params)
        {
            const auto id = param->getStringAttribute ("id");
            const bool named = content.contains ("\"" + id + "\"");
            const auto* savedParam = saved->getChildByAttribute ("id", id);
            ASSERT_NE (savedParam, nullptr) << id;
            if (named)
                EXPECT_EQ (savedParam->getStringAttribute ("value"), param->getStringAttribute ("value")) << id;
        }
    }
}

// A host's text entry: text that does not start with a number in digits (NaN and infinity words
// among it) leaves the parameter as it was; a number, with or without a unit after it, sets it as
// JUCE reads it, and one beyond the range, however large, sets the nearest end.
TEST_F (HostedSavedState, TypedTextSetsEveryFloatParameterOnlyWhenItIsANumber)
{
    struct BeyondTheRange { const char* text; float normalised; };
    const BeyondTheRange beyondTheRange[] { { "3.5e38", 1.0f }, { "1e39", 1.0f }, { "1e300", 1.0f }, { "1e999", 1.0f },
                                            { "1e39 dB", 1.0f }, { "-1e999", 0.0f }, { "-3.5e38", 0.0f } };

    int floats = 0;
    for (auto* parameter : plugin->getParameters())
    {
        // Choices, toggles and the host's bypass list their states; the floats show numbers.
        if (parameter->isDiscrete() || parameter->isBoolean() || parameter->getName (100) == "Bypass")
            continue;

        ++floats;
        SCOPED_TRACE (parameter->getName (100));
        // Mid-range, on the parameter's own steps.
        parameter->setValueNotifyingHost (parameter->getValueForText (parameter->getText (0.5f, 100)));
        const auto before = parameter->getValue();

        // The host gets the value back through the plug-in's float, within a rounding of it.
        for (const auto* text : { "nan", "NaN", "-nan", "inf", "-inf", "+Inf", "infinity", "-INFINITY", "", "abc", "%" })
        {
            const auto value = parameter->getValueForText (text);
            EXPECT_NEAR (value, before, 1.0e-6f) << '"' << text << '"';
            parameter->setValueNotifyingHost (value);
            EXPECT_NEAR (parameter->getValue(), before, 1.0e-6f) << '"' << text << '"';
        }

        for (const auto& number : beyondTheRange)
            EXPECT_NEAR (parameter->getValueForText (number.text), number.normalised, 1.0e-6f) << '"' << number.text << '"';

        // The text the parameter shows for its top and bottom reads back as those ends.
        for (const auto end : { 0.0f, 1.0f })
        {
            const auto text = parameter->getText (end, 100);
            EXPECT_NEAR (parameter->getValueForText (text + " units"), end, 1.0e-3f) << text;
        }
    }

    EXPECT_EQ (floats, 51);
}
