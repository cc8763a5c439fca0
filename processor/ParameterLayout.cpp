#include "processor/ParameterLayout.h"

#include "processor/ModeCatalogue.h"

#include <cmath>

const ParameterDefinition* findParameterDefinition (const char* id) noexcept
{
    const int index = parameterIndexOf (id);
    return index >= 0 ? &parameterDefinitions[(std::size_t) index] : nullptr;
}

juce::StringArray choiceTexts (ChoiceList list)
{
    switch (list)
    {
        case ChoiceList::modes:
        {
            juce::StringArray names;
            for (const auto& row : modeTable)
                names.add (row.name);
            return names;
        }
        case ChoiceList::directions: return { "1 > 2", "2 > 1", "1 > 1" };
        case ChoiceList::bars:       return { "1", "2", "3", "4", "5", "6", "8", "12", "16" };
        case ChoiceList::dividers:   return { "1", "2", "3", "4", "5", "6", "7", "8" };
        case ChoiceList::dialSlots:  return { "Dial 1", "Dial 2", "Dial 3", "Dial 4", "Dial 5" };
        case ChoiceList::none:       break;
    }
    return {};
}

namespace
{
// A float parameter whose text entry ignores text that does not start with a number in digits.
// JUCE's own reading takes "nan" and "inf" as numbers (and text without one as 0), which a host's
// entry field would set, and a NaN would then be saved; such text leaves the value as it is. A
// number, however large, goes to the nearest end of the range.
class FloatParameter : public juce::AudioParameterFloat
{
public:
    FloatParameter (const juce::ParameterID& parameterId, const juce::String& name,
                    juce::NormalisableRange<float> range, float defaultValue)
        : juce::AudioParameterFloat (parameterId, name, range, defaultValue,
                                     juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                                         [this] (const juce::String& text) { return valueFromText (text); }))
    {
    }

private:
    float valueFromText (const juce::String& text) const
    {
        // Clamped while a double: as a float, a number beyond a float's range ("1e39") would be
        // an infinity. One beyond a double's range ("1e999") reads as infinite and clamps too.
        const auto value = text.getDoubleValue();
        if (! startsWithNumber (text) || std::isnan (value))
            return get();

        return (float) juce::jlimit ((double) range.start, (double) range.end, value);
    }

    // JUCE reads the number at the start and ignores what follows, such as a unit.
    static bool startsWithNumber (const juce::String& text)
    {
        auto number = text.trimStart();
        if (number.startsWithChar ('+') || number.startsWithChar ('-'))
            number = number.substring (1);
        if (number.startsWithChar ('.'))
            number = number.substring (1);

        return juce::CharacterFunctions::isDigit (number[0]);
    }
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& definition : parameterDefinitions)
    {
        const juce::ParameterID parameterId { definition.id, 0 };

        switch (definition.kind)
        {
            case ParameterKind::continuous:
                layout.add (std::make_unique<FloatParameter> (
                    parameterId, definition.name,
                    juce::NormalisableRange<float> (definition.start, definition.end, definition.step, definition.skew),
                    definition.defaultValue));
                break;

            case ParameterKind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    parameterId, definition.name, choiceTexts (definition.choices), (int) definition.defaultValue));
                break;

            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    parameterId, definition.name, definition.defaultValue > 0.5f));
                break;
        }
    }

    return layout;
}
