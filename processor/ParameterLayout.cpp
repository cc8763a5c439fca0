#include "processor/ParameterLayout.h"

#include "processor/ModeCatalogue.h"

const ParameterSpec* findParameterSpec (const char* id) noexcept
{
    const int index = parameterIndexOf (id);
    return index >= 0 ? &parameterSpecs[(std::size_t) index] : nullptr;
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

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterSpecs)
    {
        const juce::ParameterID parameterId { spec.id, 0 };

        switch (spec.kind)
        {
            case ParameterKind::continuous:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    parameterId, spec.name,
                    juce::NormalisableRange<float> (spec.start, spec.end, spec.step, spec.skew),
                    spec.defaultValue));
                break;

            case ParameterKind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    parameterId, spec.name, choiceTexts (spec.choices), (int) spec.defaultValue));
                break;

            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    parameterId, spec.name, spec.defaultValue > 0.5f));
                break;
        }
    }

    return layout;
}
