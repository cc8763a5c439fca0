/*
 * Tests zantoria::valueTreeDataFits, which takes a pointer and a byte count and decides whether
 * they hold a complete ValueTree in the binary form writeToStream produces. Trees built here are
 * serialised by JUCE itself. The first test expects them to pass, with extra bytes after them, and
 * expects every truncated prefix to fail. The second test feeds very deep nesting and hand-made
 * byte blocks with wrong counts or sizes, each labelled with what it breaks, and expects them all
 * refused.
 */
#include "processor/ValueTreeDataCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The test serialises through writeToStream, so it sees exactly the bytes JUCE would store.
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Passing numBytes separately lets a test present only a prefix of a block without copying it.
bool fits (const juce::MemoryBlock& block, size_t numBytes)
{
    return zantoria::valueTreeDataFits (block.getData(), numBytes);
}

bool fits (const juce::MemoryBlock& block) { return fits (block, block.getSize()); }

// The private data JUCE's VST3 wrapper writes.
juce::ValueTree wrapperPrivateData (bool bypass)
{
    return juce::ValueTree ("JUCEPrivateData", { { "Bypass", bypass } });
}

// Every kind of value JUCE writes, arrays in arrays, and children in children.
juce::ValueTree everyKindOfValue (int childLevels)
{
    // The outer array holds an int, the inner array and a void value, so arrays inside arrays and
    // void elements are covered.
    const juce::Array<juce::var> inner { juce::var ("two"), juce::var (3.0) };
    const juce::Array<juce::var> outer { juce::var (1), juce::var (inner), juce::var() };
    juce::ValueTree root ("Root",
                          { { "int", 7 },
                            { "int64", (juce::int64) 1 << 40 },
                            { "double", 0.25 },
                            { "on", true },
                            { "off", false },
                            { "text", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f" "e")) },
                            { "empty", juce::String() },
                            { "binary", juce::var (juce::MemoryBlock ("\0\1\2", 3)) },
                            { "void", juce::var() },
                            { "undefined", juce::var::undefined() },
                            { "array", outer } });

    // Copies of a ValueTree share the same tree, so appending through parent builds under root.
    // Each level adds a Child and an empty Sibling, then descends into the Child.
    auto parent = root;
    for (int level = 0; level < childLevels; ++level)
    {
        juce::ValueTree child ("Child", { { "level", level } });
        parent.appendChild (child, nullptr);
        parent.appendChild (juce::ValueTree ("Sibling"), nullptr);
        parent = child;
    }
    return root;
}

juce::var arraysNested (int levels)
{
    // Starting from a void value, each pass wraps the previous value in a one-element array, so
    // 1000 levels give 1000 arrays around one void.
    juce::var value;
    for (int level = 0; level < levels; ++level)
        value = juce::Array<juce::var> { value };
    return value;
}
} // namespace

TEST (ValueTreeDataCheck, AcceptsWhatJuceWritesAndRefusesEveryCutOfIt)
{
    // Both bypass values and a tree 16 children deep are checked.
    for (const auto& tree : { wrapperPrivateData (true), wrapperPrivateData (false), everyKindOfValue (16) })
    {
        SCOPED_TRACE (tree.getType().toString());
        const auto bytes = bytesOf (tree);
        EXPECT_TRUE (fits (bytes));

        // JUCE's reader ignores what follows a tree.
        juce::MemoryBlock followed (bytes);
        followed.append ("xyz", 3);
        EXPECT_TRUE (fits (followed));

        // Cut anywhere, some count or size claims more bytes than are left.
        for (size_t cut = 0; cut < bytes.getSize(); ++cut)
            EXPECT_FALSE (fits (bytes, cut)) << cut << " of " << bytes.getSize() << " bytes";
    }

    // A null pointer with zero bytes is refused.
    EXPECT_FALSE (zantoria::valueTreeDataFits (nullptr, 0));
}

TEST (ValueTreeDataCheck, RefusesDeepNestingAndSizesJuceWouldReadOtherwise)
{
    // Type "T", one property "p", its value, no children.
    const auto withValue = [] (std::vector<juce::uint8> value)
    {
        std::vector<juce::uint8> bytes { 'T', 0, 1, 1, 'p', 0 };
        bytes.insert (bytes.end(), value.begin(), value.end());
        bytes.push_back (0);
        return juce::MemoryBlock (bytes.data(), bytes.size());
    };

    // The tree starts with every property kind and no children, then is wrapped in 1000
    // single-child Parent trees.
    auto deepChildren = everyKindOfValue (0);
    for (int level = 0; level < 1000; ++level)
    {
        juce::ValueTree parent ("Parent");
        parent.appendChild (deepChildren, nullptr);
        deepChildren = parent;
    }

    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "children nested 1000 deep", bytesOf (deepChildren) },
        { "arrays nested 1000 deep", bytesOf (juce::ValueTree ("T", { { "p", arraysNested (1000) } })) },
        { "a negative count of properties", juce::MemoryBlock ("T\0\x81\x01\0", 5) },
        { "a count in five bytes", juce::MemoryBlock ("T\0\x05\0\0\0\0\0\0", 9) },
        { "an empty property name", juce::MemoryBlock ("T\0\x01\x01\0\0\0", 7) },
        { "an int declared as three bytes", withValue ({ 1, 3, 1, 0, 0, 0, 0 }) },
        { "a boolean declared with a byte after it", withValue ({ 1, 2, 2, 0 }) },
        { "an array declaring less than its element takes", withValue ({ 1, 3, 7, 1, 1, 0 }) },
        { "an array declaring more than its element takes", withValue ({ 1, 5, 7, 1, 1, 0, 0 }) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (fits (c.bytes)) << c.what;

    // The same values with the sizes JUCE writes: an int, an array of one void value.
    EXPECT_TRUE (fits (withValue ({ 1, 5, 1, 0, 0, 0, 0 })));
    EXPECT_TRUE (fits (withValue ({ 1, 4, 7, 1, 1, 0 })));
}
