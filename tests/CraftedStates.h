#pragma once

// Saved-state blocks as a damaged or crafted project could hold them, with what restoring
// each must do. The processor tests and the host test feed the same blocks.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace craftedstates
{
// What a test reads back from the save that follows a restore.
struct Observed
{
    float heat;
    float sig1Level;
    float firstStep;   // sequencer 1, step 0
    float firstStep2;  // sequencer 2, step 0
    bool darkTheme;
};

struct Case
{
    const char* name;
    juce::MemoryBlock block;
    bool applied;      // false: the block changes nothing and gives no restore notice
    Observed expected; // what the next save holds when applied
};

// copyXmlToBinary's wrapping: magic number, 32-bit length, the text's bytes, a closing zero.
inline juce::MemoryBlock wrapBytes (const std::string& text, std::optional<juce::uint32> declaredLength = {})
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) 0x21324356);
        out.writeInt ((int) declaredLength.value_or ((juce::uint32) text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
    }
    return block;
}

inline std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

inline juce::MemoryBlock wrap (const juce::String& xmlText, std::optional<juce::uint32> declaredLength = {})
{
    return wrapBytes (xmlText.toStdString(), declaredLength);
}

inline juce::String document (const juce::String& rootContent, const juce::String& root = "Zantoria")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + rootContent + "</" + root + ">";
}

// Restored before each case, so that a refused block shows as these values kept.
inline juce::MemoryBlock baseline()
{
    return wrap (document ("<PARAM id=\"heat\" value=\"40\"/><PARAM id=\"sig1Level\" value=\"10\"/>"
                           "<StepSequencer s0=\"0.25\" m1s0=\"-0.25\"/><UIPrefs theme=\"0\"/>"));
}

inline constexpr Observed baselineObserved { 40.0f, 10.0f, 0.25f, -0.25f, false };

// FFT Vocoder (mode row 1) at resolution 7: a latency of 128 samples.
inline constexpr const char* validContent = "<PARAM id=\"mode\" value=\"1\"/><PARAM id=\"resolution\" value=\"7\"/>"
                                            "<PARAM id=\"heat\" value=\"120\"/><PARAM id=\"sig1Level\" value=\"30\"/>"
                                            "<StepSequencer s0=\"0.5\" m1s0=\"-0.75\"/><UIPrefs theme=\"1\"/>";
inline constexpr int validLatencySamples = 128;
inline constexpr Observed validObserved { 120.0f, 30.0f, 0.5f, -0.75f, true };

inline std::vector<Case> cases()
{
    // A restored block without StepSequencer or UIPrefs leaves the steps and the theme as
    // they were (the baseline's); a parameter it does not name takes its default (0 for both).
    const auto heatOnly = [] (float heat) { return Observed { heat, 0.0f, 0.25f, -0.25f, false }; };

    std::vector<Case> list;
    const auto add = [&list] (const char* name, juce::MemoryBlock block, bool applied, Observed expected = {})
    { list.push_back ({ name, std::move (block), applied, expected }); };

    const auto valid = wrap (document (validContent));
    add ("a valid state", valid, true, validObserved);

    // Steps far beyond -1..1, and not finite: each is brought into the range or to 0.
    juce::String steps;
    for (int i = 0; i < 16; ++i)
        steps << " s" << i << (i % 2 == 0 ? "=\"3e38\"" : "=\"-3e38\"");
    steps << " m1s0=\"1e300\" m1s1=\"nan\" m1s2=\"-1e300\" m1s3=\"inf\" m1s4=\"-inf\"";
    add ("huge and non-finite steps with both sequencers on",
         wrap (document ("<PARAM id=\"seqEnabled\" value=\"1\"/><PARAM id=\"seqEnabled2\" value=\"1\"/>"
                         "<StepSequencer" + steps + "/>")),
         true, { 0.0f, 0.0f, 1.0f, 1.0f, false });

    const auto deep = juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000);
    add ("nested 30000 elements deep", wrap (document ("<PARAM id=\"heat\" value=\"90\"/>" + deep)), false);
    add ("nested one level past the margin",
         wrap (document ("<PARAM id=\"heat\" value=\"90\"><a><b><c></c></b></a></PARAM>")), false);
    add ("nested within the margin",
         wrap (document ("<PARAM id=\"heat\" value=\"90\"><a><b></b></a></PARAM>")), true, heatOnly (90.0f));

    add ("larger than any real state",
         wrap (document ("<PARAM id=\"heat\" value=\"90\"/>" + juce::String::repeatedString (" ", 70000))), false);
    add ("padded, yet within the size allowed",
         wrap (document ("<PARAM id=\"heat\" value=\"90\"/>" + juce::String::repeatedString (" ", 50000))), true,
         heatOnly (90.0f));

    add ("a document type whose entity refers to itself",
         wrap ("<?xml version=\"1.0\"?><!DOCTYPE Zantoria [<!ENTITY x \"&ax;\">]>"
               "<Zantoria><PARAM id=\"heat\" value=\"&x;\"/></Zantoria>"),
         false);
    // An unknown reference runs to the next ';': the parser reads the tags inside as text.
    add ("nesting hidden behind unknown entity references",
         wrap (document ("<PARAM id=\"heat\" value=\"90\"/>" + juce::String::repeatedString ("<a b=\"&x\"></a>;\">", 8)
                         + juce::String::repeatedString ("</a>", 8))),
         false);
    // Inside the root JUCE's parser would skip the instruction and step back before it for ever.
    add ("an instruction inside the root, then text", wrapBytes ("<Zantoria><?x?>a</Zantoria>"), false);
    add ("an instruction after the prolog's is read",
         wrap ("<?xml version=\"1.0\"?><?other x?><Zantoria><PARAM id=\"heat\" value=\"90\"/></Zantoria>"),
         true, heatOnly (90.0f));
    // After a lead byte the parser skips the next byte unchecked, here the instruction's '?'.
    add ("a cut UTF-8 sequence before the end of an instruction", wrapBytes ("<n0><?x \xc3?></n0>"), false);
    add ("a cut UTF-8 sequence in a value",
         wrapBytes ("<?xml version=\"1.0\"?><Zantoria><PARAM id=\"heat\" value=\"90\"/><Junk v=\"\xc3\"/></Zantoria>"),
         false);

    // JUCE's parser decodes overlong forms: "C0 BC" is '<' to it, where a check reading bytes
    // sees text. Hidden so, an instruction inside the root would never return, and nesting
    // would pass any depth limit.
    add ("an instruction inside the root behind an overlong '<', then text",
         wrapBytes ("<Zantoria>\xc0\xbc?x?>a</Zantoria>"), false);
    add ("nested 5000 elements deep behind overlong '<'",
         wrapBytes ("<?xml version=\"1.0\"?><Zantoria><PARAM id=\"heat\" value=\"90\"/>" + repeated ("\xc0\xbc" "a>", 5000)
                    + repeated ("</a>", 5000) + "</Zantoria>"),
         false);

    // Forms JUCE's decoder reads that are not UTF-8, each in an otherwise valid state.
    const auto withNote = [] (const std::string& noteBytes)
    {
        return wrapBytes ("<?xml version=\"1.0\"?><Zantoria><PARAM id=\"heat\" value=\"90\"/><Note text=\"" + noteBytes
                          + "\"/></Zantoria>");
    };
    const std::pair<const char*, const char*> illFormed[] {
        { "an overlong two-byte form", "\xc0\xbc" },
        { "an overlong three-byte form", "\xe0\x80\xbc" },
        { "an overlong four-byte form", "\xf0\x80\x80\xbc" },
        { "a high surrogate", "\xed\xa0\x80" },
        { "a low surrogate", "\xed\xbf\xbf" },
        { "a code point above U+10FFFF", "\xf4\x90\x80\x80" },
        { "a lead byte above F4", "\xf5\x80\x80\x80" },
    };
    for (const auto& [name, bytes] : illFormed)
        add (name, withNote (bytes), false);
    // Well-formed characters at the edges of what is refused: U+0080, U+07FF, U+0800, U+D7FF and
    // U+E000 beside the surrogates, U+FFFF, U+10000 and U+10FFFF.
    add ("well-formed UTF-8 from U+0080 to U+10FFFF",
         withNote ("\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"),
         true, heatOnly (90.0f));

    add ("predefined and numeric references", wrap (document ("<PARAM id=\"h&#101;&#x61;t\" value=\"&#55;0\"/>")),
         true, heatOnly (70.0f));

    add ("second StepSequencer and UIPrefs children",
         wrap (document ("<StepSequencer s0=\"0.5\" m1s0=\"0.5\"/><UIPrefs theme=\"1\"/>"
                         "<StepSequencer s0=\"-0.5\" m1s0=\"-0.5\"/><UIPrefs theme=\"0\"/>")),
         true, { 0.0f, 0.0f, 0.5f, 0.5f, true });
    add ("heat followed by the old warmth",
         wrap (document ("<PARAM id=\"heat\" value=\"50\"/><PARAM id=\"warmth\" value=\"80\"/>")), true, heatOnly (50.0f));
    add ("a foreign element with a parameter's id",
         wrap (document ("<PARAM id=\"heat\" value=\"20\"/><Junk id=\"sig1Level\" value=\"70\"/>")), true, heatOnly (20.0f));
    add ("a foreign root, an unknown child and an unknown parameter",
         wrap (document ("<PARAM id=\"heat\" value=\"60\"/><Foo bar=\"1\"/><PARAM id=\"nonsense\" value=\"3\"/>", "Other")),
         true, heatOnly (60.0f));
    add ("non-finite parameter values",
         wrap (document ("<PARAM id=\"heat\" value=\"nan\"/><PARAM id=\"heat\" value=\"70\"/>"
                         "<PARAM id=\"sig1Level\" value=\"inf\"/><PARAM id=\"mode\" value=\"-inf\"/>")),
         true, heatOnly (0.0f));

    auto truncated = valid;
    truncated.setSize (valid.getSize() / 2);
    add ("truncated", truncated, false);
    add ("empty", juce::MemoryBlock(), false);
    add ("only the header", wrap ({}, 4), false);

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x01;
    add ("wrong magic number", wrongMagic, false);

    const auto textLength = (juce::uint32) document (validContent).getNumBytesAsUTF8();
    add ("declared length zero", wrap (document (validContent), 0), false);
    add ("declared length negative", wrap (document (validContent), 0xffffffffu), false);
    add ("declared length short of the text", wrap (document (validContent), textLength - 10), false);
    // The format reads the lesser of the declared length and what the block holds.
    add ("declared length past the end", wrap (document (validContent), textLength + 1000), true, validObserved);

    return list;
}

inline float paramValue (const juce::XmlElement& saved, const char* id)
{
    for (auto* child : saved.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return (float) child->getDoubleAttribute ("value");
    ADD_FAILURE() << "no PARAM " << id;
    return std::nanf ("");
}

inline Observed observe (const juce::XmlElement& saved)
{
    Observed o { paramValue (saved, "heat"), paramValue (saved, "sig1Level"), std::nanf (""), std::nanf (""), false };
    if (auto* steps = saved.getChildByName ("StepSequencer"))
    {
        o.firstStep = (float) steps->getDoubleAttribute ("s0", std::nan (""));
        o.firstStep2 = (float) steps->getDoubleAttribute ("m1s0", std::nan (""));
    }
    if (auto* prefs = saved.getChildByName ("UIPrefs"))
        o.darkTheme = prefs->getIntAttribute ("theme") == 1;
    return o;
}

inline void expectObserved (const Observed& actual, const Observed& expected)
{
    EXPECT_FLOAT_EQ (actual.heat, expected.heat);
    EXPECT_FLOAT_EQ (actual.sig1Level, expected.sig1Level);
    EXPECT_FLOAT_EQ (actual.firstStep, expected.firstStep);
    EXPECT_FLOAT_EQ (actual.firstStep2, expected.firstStep2);
    EXPECT_EQ (actual.darkTheme, expected.darkTheme);
}

// The parameter IDs in the order a fresh instance saves them, which is the host's list.
inline juce::StringArray savedParameterOrder (const juce::XmlElement& saved)
{
    juce::StringArray ids;
    for (auto* child : saved.getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));
    return ids;
}

// A save holds our root, each of the 60 parameters once with a finite value in the order of a
// fresh save, then one StepSequencer with the 32 steps within -1..1 and one UIPrefs: nothing else.
inline void expectCleanSave (const juce::XmlElement& saved, const juce::StringArray& parameterOrder)
{
    constexpr int numParameters = 60;
    EXPECT_EQ (saved.getTagName(), "Zantoria");
    ASSERT_EQ (saved.getNumChildElements(), numParameters + 2);
    ASSERT_EQ (parameterOrder.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto* param = saved.getChildElement (i);
        ASSERT_TRUE (param->hasTagName ("PARAM")) << param->getTagName();
        const auto id = param->getStringAttribute ("id");
        EXPECT_EQ (id, parameterOrder[i]);
        EXPECT_EQ (param->getNumAttributes(), 2) << id;
        EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value", std::nan ("")))) << id;
    }

    const auto* steps = saved.getChildElement (numParameters);
    ASSERT_TRUE (steps->hasTagName ("StepSequencer"));
    ASSERT_EQ (steps->getNumAttributes(), 32);
    for (int i = 0; i < 32; ++i)
    {
        const auto expectedName = (i < 16 ? "s" : "m1s") + juce::String (i % 16);
        EXPECT_EQ (steps->getAttributeName (i), expectedName);
        const auto value = steps->getDoubleAttribute (expectedName, std::nan (""));
        EXPECT_TRUE (value >= -1.0 && value <= 1.0) << expectedName << " = " << value;
    }

    const auto* prefs = saved.getChildElement (numParameters + 1);
    ASSERT_TRUE (prefs->hasTagName ("UIPrefs"));
    ASSERT_EQ (prefs->getNumAttributes(), 1);
    const auto theme = prefs->getStringAttribute ("theme");
    EXPECT_TRUE (theme == "0" || theme == "1") << theme;
}
} // namespace craftedstates
