#include "processor/ZantoriaAudioProcessor.h"

#include "editor/ThemePalette.h"
#include "processor/ParameterReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <utility>

namespace
{
const juce::Identifier stepSequencerType ("StepSequencer");
const juce::Identifier uiPrefsType ("UIPrefs");
const juce::Identifier themeProperty ("theme");
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// A real state is a few kilobytes. JUCE's XML parser needs time quadratic in the length of
// some inputs (a long run of character references in one value), so a larger block is
// refused unread.
constexpr int maxStateBytes = 64 * 1024;

// The state is a root with PARAM, StepSequencer and UIPrefs children: two levels, and a
// margin. JUCE's parser recurses once per level, so deep nesting would exhaust the stack.
constexpr int maxElementDepth = 4;

// Step property names: "s0".."s15" for sequencer 1, "m1s0".."m1s15" for sequencer 2.
juce::Identifier stepProperty (int sequencer, int step)
{
    return juce::Identifier ((sequencer == 0 ? "s" : "m1s") + juce::String (step));
}

// The lead bytes of UTF-8's well-formed sequences, with the range allowed for the byte after
// the lead (the later ones are 80..BF): the ranges exclude overlong forms, surrogates and code
// points above U+10FFFF.
struct Utf8LeadBytes
{
    juce::uint8 firstLead, lastLead;
    int sequenceBytes;
    juce::uint8 secondLow, secondHigh;
};

constexpr Utf8LeadBytes wellFormedUtf8[] {
    { 0xc2, 0xdf, 2, 0x80, 0xbf },
    { 0xe0, 0xe0, 3, 0xa0, 0xbf },
    { 0xe1, 0xec, 3, 0x80, 0xbf },
    { 0xed, 0xed, 3, 0x80, 0x9f },
    { 0xee, 0xef, 3, 0x80, 0xbf },
    { 0xf0, 0xf0, 4, 0x90, 0xbf },
    { 0xf1, 0xf3, 4, 0x80, 0xbf },
    { 0xf4, 0xf4, 4, 0x80, 0x8f },
};

// Whether the bytes, up to the first zero, are well-formed UTF-8: every character in its
// shortest form, no surrogate, nothing above U+10FFFF, no sequence cut short.
bool isWellFormedUtf8 (const char* text, int numBytes)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (text);

    for (int i = 0; i < numBytes && bytes[i] != 0;)
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto* row = std::find_if (std::begin (wellFormedUtf8), std::end (wellFormedUtf8),
                                        [lead = bytes[i]] (const auto& r) { return lead >= r.firstLead && lead <= r.lastLead; });
        if (row == std::end (wellFormedUtf8) || numBytes - i < row->sequenceBytes)
            return false;
        if (bytes[i + 1] < row->secondLow || bytes[i + 1] > row->secondHigh)
            return false;
        for (int k = 2; k < row->sequenceBytes; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += row->sequenceBytes;
    }

    return true;
}

// The text juce::AudioProcessor::getXmlFromBinary would parse, or an empty string when the
// block is not in copyXmlToBinary's wrapping (magic number, 32-bit length, UTF-8 text).
juce::String xmlTextOf (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    // Our saves are plain ASCII. JUCE's parser decodes what is not well-formed UTF-8 as well (an
    // overlong "C0 BC" reads as '<') and steps over the bytes a lead byte announces unchecked,
    // so in such text it would not read the markup that NestingCheck reads byte by byte.
    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto textBytes = std::min (sizeInBytes - headerBytes, declaredLength);
    if (! isWellFormedUtf8 (text, textBytes))
        return {};

    return juce::String::fromUTF8 (text, textBytes);
}

// Walks XML text the way JUCE's parser reads it, without building anything, and tells
// whether its elements nest no deeper than a limit. Text outside the plain form the state is
// written in is refused as well, because there JUCE's parser reads markup unlike a conforming
// one: it expands a DTD's entities recursively without limit, and takes an unknown entity
// reference to run up to the next ';', wherever that is.
class NestingCheck
{
public:
    // The text must be the string the parser is given, well-formed UTF-8 (JUCE copies the
    // block's bytes into the string as they are): then every byte below 0x80 is the character
    // the parser reads there, and no byte of a longer character is markup.
    explicit NestingCheck (const juce::String& text) : p (text.toRawUTF8()) {}

    bool nestsWithin (int maxDepth)
    {
        int depth = 0;

        for (;;)
        {
            if (*p == 0)
                return false; // the root never closed: the parser fails as well

            if (*p != '<')
            {
                if (depth == 0 && ! isWhitespace (*p))
                    return false;
                if (*p != '&')
                    ++p;
                else if (! skipReference())
                    return false;
                continue;
            }

            if (startsWith ("<?"))
            {
                // Inside the root JUCE's parser skips an instruction, meets text, steps back
                // before the instruction and skips it again, for ever. Our saves hold none there.
                if (depth > 0 || ! skipPast (2, "?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (depth == 0 || ! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                p += 2;
                if (depth == 0 || ! skipName())
                    return false;
                skipWhitespace();
                if (*p++ != '>')
                    return false;
                if (--depth == 0)
                    return true; // the parser reads nothing after the root
            }
            else
            {
                // A start tag; "<!" declarations fail here, having no name.
                ++p;
                bool selfClosing = false;
                if (! skipName() || ! skipAttributes (selfClosing))
                    return false;
                if (selfClosing && depth == 0)
                    return true;
                if (! selfClosing && ++depth > maxDepth)
                    return false;
            }
        }
    }

private:
    const char* p;

    // JUCE's own tests: ASCII white space, and its identifier characters below 128.
    static bool isWhitespace (char c) { return c == ' ' || (c >= 9 && c <= 13); }
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* prefix) const { return std::strncmp (p, prefix, std::strlen (prefix)) == 0; }

    bool skipPast (size_t opening, const char* terminator)
    {
        const auto* end = std::strstr (p + opening, terminator);
        if (end == nullptr)
            return false;
        p = end + std::strlen (terminator);
        return true;
    }

    void skipWhitespace()
    {
        while (isWhitespace (*p))
            ++p;
    }

    bool skipName()
    {
        const auto* start = p;
        while (isNameChar (*p))
            ++p;
        return p != start;
    }

    // Attributes up to the end of a start tag: name, '=', quoted value, in any number.
    bool skipAttributes (bool& selfClosing)
    {
        for (;;)
        {
            skipWhitespace();

            if (*p == '>')
            {
                ++p;
                return true;
            }

            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                selfClosing = true;
                return true;
            }

            if (! skipName())
                return false;
            skipWhitespace();
            if (*p++ != '=')
                return false;
            skipWhitespace();
            if (! skipQuotedValue())
                return false;
        }
    }

    bool skipQuotedValue()
    {
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;

        for (++p; *p != quote;)
        {
            if (*p == 0)
                return false;
            if (*p == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        ++p;
        return true;
    }

    // The five predefined entities and numeric character references, each of which JUCE
    // reads to its own ';'. Every other reference is refused.
    bool skipReference()
    {
        ++p;

        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (name);
            if (juce::CharPointer_UTF8 (p).compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p++ != '#')
            return false;

        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        int digits = 0;
        while (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                   : (*p >= '0' && *p <= '9'))
        {
            ++p;
            ++digits;
        }

        if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
            return false;

        ++p;
        return true;
    }
};
} // namespace

void ZantoriaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The standalone app keeps no host state.
    if (wrapperType == wrapperType_Standalone)
        return;

    // Every parameter once, in creation order and with its value, whatever order and gaps a
    // restored block left in the value-tree state: the same setup always saves the same bytes,
    // so a host that compares blocks sees no change where there is none.
    juce::ValueTree tree (stateType);
    for (int i = 0; i < numParameters; ++i)
    {
        const auto index = (std::size_t) i;
        tree.appendChild (juce::ValueTree (paramType, { { idProperty, parameterDefinitions[index].id },
                                                        { valueProperty, (double) resolvedParameters[index].raw->load() } }),
                          nullptr);
    }

    juce::ValueTree steps (stepSequencerType);
    for (int sequencer = 0; sequencer < numSequencers; ++sequencer)
        for (int step = 0; step < numSteps; ++step)
            steps.setProperty (stepProperty (sequencer, step), (double) stepValues[sequencer][step].load(), nullptr);
    tree.appendChild (steps, nullptr);

    juce::ValueTree prefs (uiPrefsType);
    prefs.setProperty (themeProperty, currentPalette.load() == &darkPalette ? 1 : 0, nullptr);
    tree.appendChild (prefs, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZantoriaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (wrapperType == wrapperType_Standalone)
        return;

    // A host restores whatever a project file holds, damaged or crafted: what could exhaust
    // the parser's time or stack is refused before any parsing.
    if (sizeInBytes > maxStateBytes)
        return;

    const auto text = xmlTextOf (data, sizeInBytes);
    if (text.isEmpty() || ! NestingCheck (text).nestsWithin (maxElementDepth))
        return;

    // The text just checked is the one JUCE's binary wrapping holds: parsed as it stands.
    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return;

    const auto restored = juce::ValueTree::fromXml (*xml);

    // Only the first of each child counts; none of them goes on into the parameter tree.
    const auto steps = restored.getChildWithName (stepSequencerType);
    if (steps.isValid())
        for (int sequencer = 0; sequencer < numSequencers; ++sequencer)
            for (int step = 0; step < numSteps; ++step)
                stepValues[sequencer][step].store (limitStepValue ((double) steps.getProperty (stepProperty (sequencer, step), 0.0)));

    const auto prefs = restored.getChildWithName (uiPrefsType);
    if (prefs.isValid())
        currentPalette.store ((int) prefs.getProperty (themeProperty, 0) == 1 ? &darkPalette : &lightPalette);

    apvts.replaceState (parameterTreeFrom (restored));

    // The host learns of the restored mode's latency now, not on the first block. The
    // second sequencer's override belongs to the audio thread, which may be running.
    reportLatency (getEngineMode(), readRawIntegerField<ParamIds::resolution>());

    onStateRestored();
}

//==============================================================================
StateRestoredCallback& StateRestoredCallback::operator= (std::function<void()> newFunction)
{
    std::function<void()> previous;
    {
        const juce::ScopedLock sl (lock);
        previous = std::exchange (function, std::move (newFunction));
    }
    return *this;
}

StateRestoredCallback::operator bool() const
{
    const juce::ScopedLock sl (lock);
    return function != nullptr;
}

void StateRestoredCallback::operator()() const
{
    // Called under the lock, so that a new assignment waits for this call to end; a copy,
    // so that the call survives its function being replaced from inside it.
    const juce::ScopedLock sl (lock);
    if (const auto call = function)
        call();
}

juce::ValueTree ZantoriaAudioProcessor::parameterTreeFrom (const juce::ValueTree& restored) const
{
    // JUCE's value-tree state would apply every child whose "id" matches, of any type and
    // the last one winning, and would keep every other child and the root's name to save
    // them back. It gets the first PARAM child of each parameter, under our own root.
    juce::ValueTree tree (stateType);
    juce::StringArray taken;
    bool warmthRenamed = false;

    for (const auto& child : restored)
    {
        if (! child.hasType (paramType))
            continue;

        auto id = child.getProperty (idProperty).toString();

        // Projects saved before "heat" was renamed carry it as "warmth".
        if (id == "warmth" && ! warmthRenamed)
        {
            id = "heat";
            warmthRenamed = true;
        }

        if (apvts.getParameter (id) == nullptr || taken.contains (id))
            continue;

        taken.add (id);

        // Without a usable value the parameter takes its default, as it does when absent;
        // a NaN would otherwise reach the host and be saved again.
        const auto value = (double) child.getProperty (valueProperty);
        if (! child.hasProperty (valueProperty) || ! std::isfinite (value))
            continue;

        tree.appendChild (juce::ValueTree (paramType, { { idProperty, id }, { valueProperty, value } }), nullptr);
    }

    return tree;
}
