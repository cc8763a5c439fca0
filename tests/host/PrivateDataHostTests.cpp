// Restores, through the built VST3 bundle, component states whose trailer (JUCE's private data:
// a zero word, the private block, its 64-bit size, then the marker) has been tampered with.
// A project file is outside input: none of these may crash the host or corrupt the instance.

#include "CraftedStates.h"
#include "HostedPlugin.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

// A chunk as JUCE's wrapper lays it out: the processor's block, a zero word, the private data,
// its size and the marker.
juce::MemoryBlock chunkWith (const juce::MemoryBlock& processorBlock, const juce::MemoryBlock& privateData)
{
    juce::MemoryOutputStream out;
    out << processorBlock;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) privateData.getSize());
    out << privateDataMarker;
    return out.getMemoryBlock();
}

// Private data in JUCE's binary value-tree format (a type, properties of a name and a value,
// children), written piece by piece so that its counts and sizes can claim more than follows.
class PrivateTree
{
public:
    PrivateTree() { out.writeString (privateDataMarker); }

    PrivateTree& properties (int count) { return compressedInt (count); }
    PrivateTree& children (int count) { return compressedInt (count); }
    PrivateTree& elements (int count) { return compressedInt (count); }

    PrivateTree& name (const char* text)
    {
        out.writeString (text);
        return *this;
    }

    // A value's declared size (the marker and what follows it) and its type marker.
    PrivateTree& value (int declaredSize, juce::uint8 marker)
    {
        compressedInt (declaredSize);
        out.writeByte ((char) marker);
        return *this;
    }

    PrivateTree& bypassOn()
    {
        out.writeString ("Bypass");
        juce::var (true).writeToStream (out);
        return *this;
    }

    // Properties with names of their own and void values.
    PrivateTree& voidProperties (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            out.writeString ("p" + juce::String (i));
            out.writeCompressedInt (0);
        }
        return *this;
    }

    // Arrays in arrays, each holding the next as its one element, the innermost a void value;
    // every size as JUCE would write it.
    PrivateTree& nestedArrays (int levels)
    {
        std::vector<int> declaredSizes ((size_t) levels);
        int inner = 1; // the void value: a size of 0
        for (int level = levels; --level >= 0;)
        {
            declaredSizes[(size_t) level] = 1 + compressedIntBytes (1) + inner;
            inner = compressedIntBytes (declaredSizes[(size_t) level]) + declaredSizes[(size_t) level];
        }

        for (const auto size : declaredSizes)
            value (size, arrayMarker).elements (1);
        return compressedInt (0);
    }

    juce::MemoryBlock bytes() const { return out.getMemoryBlock(); }

    static constexpr juce::uint8 arrayMarker = 7, binaryMarker = 8;

private:
    juce::MemoryOutputStream out;

    PrivateTree& compressedInt (int number)
    {
        out.writeCompressedInt (number);
        return *this;
    }

    static int compressedIntBytes (int number)
    {
        juce::MemoryOutputStream counted;
        counted.writeCompressedInt (number);
        return (int) counted.getDataSize();
    }
};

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

// The private data's counts and sizes are read only when they fit its bytes; data they do not
// fit is taken as data without a bypass flag, as JUCE takes private data without one. The crafted
// trees after the first set the flag ahead of their bad count, which the wrapper must not apply.
TEST_F (HostedPrivateData, PrivateDataIsReadOnlyWhenItsCountsFitItsBytes)
{
    constexpr int mostDeclared = std::numeric_limits<int>::max();

    juce::ValueTree juceOwn (privateDataMarker);
    juceOwn.setProperty ("Bypass", true, nullptr);
    juce::MemoryOutputStream juceOwnBytes;
    juceOwn.writeToStream (juceOwnBytes);

    struct Case { const char* what; juce::MemoryBlock privateData; bool bypassAfter; };
    const Case cases[] = {
        { "JUCE's own private data with the flag on", juceOwnBytes.getMemoryBlock(), true },
        { "2^31-1 properties in 21 bytes", PrivateTree().properties (mostDeclared).bytes(), false },
        { "2^31-1 properties, the first of them the flag", PrivateTree().properties (mostDeclared).bypassOn().bytes(), false },
        { "2^31-1 children", PrivateTree().properties (1).bypassOn().children (mostDeclared).bytes(), false },
        { "a binary value of 2^31-2 bytes",
          PrivateTree().properties (2).bypassOn().name ("Data").value (mostDeclared, PrivateTree::binaryMarker).children (0).bytes(),
          false },
        { "an array of 2^31-1 elements",
          PrivateTree().properties (2).bypassOn().name ("List").value (6, PrivateTree::arrayMarker).elements (mostDeclared).children (0).bytes(),
          false },
        { "arrays nested 100000 deep",
          PrivateTree().properties (2).bypassOn().name ("List").nestedArrays (100000).children (0).bytes(), false },
        // Each property is looked up among those before it: time quadratic in their number.
        { "20000 properties", PrivateTree().properties (20001).bypassOn().voidProperties (20000).children (0).bytes(), false },
    };

    const auto processorBlock = craftedstates::wrapBytes ("<Zantoria/>");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setHeatAndBypass (laterHeat, ! c.bypassAfter);

        restoreComponentState (chunkWith (processorBlock, c.privateData));

        EXPECT_EQ (bypassed(), c.bypassAfter);
        EXPECT_NEAR (heat(), 0.0f, kNormalisedTolerance) << "the processor's block, without parameters, is applied";
        EXPECT_TRUE (processOneBlock());
    }

    // The first crafted case with the processor's block is the whole state as found: 72 bytes.
    EXPECT_EQ (chunkWith (processorBlock, cases[1].privateData).getSize(), 72u);
}
