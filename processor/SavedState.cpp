#include "processor/ZantoriaAudioProcessor.h"

#include "editor/ThemePalette.h"

#include <utility>

namespace
{
const juce::Identifier stepSequencerType ("StepSequencer");
const juce::Identifier uiPrefsType ("UIPrefs");
const juce::Identifier themeProperty ("theme");
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");

// Step property names: "s0".."s15" for sequencer 1, "m1s0".."m1s15" for sequencer 2.
juce::Identifier stepProperty (int sequencer, int step)
{
    return juce::Identifier ((sequencer == 0 ? "s" : "m1s") + juce::String (step));
}
} // namespace

void ZantoriaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The standalone app keeps no host state.
    if (wrapperType == wrapperType_Standalone)
        return;

    auto tree = apvts.copyState();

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

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    const auto steps = tree.getChildWithName (stepSequencerType);
    if (steps.isValid())
        for (int sequencer = 0; sequencer < numSequencers; ++sequencer)
            for (int step = 0; step < numSteps; ++step)
                stepValues[sequencer][step].store ((float) (double) steps.getProperty (stepProperty (sequencer, step), 0.0));

    const auto prefs = tree.getChildWithName (uiPrefsType);
    if (prefs.isValid())
        currentPalette.store ((int) prefs.getProperty (themeProperty, 0) == 1 ? &darkPalette : &lightPalette);

    tree.removeChild (steps, nullptr);
    tree.removeChild (prefs, nullptr);

    // Projects saved before "heat" was renamed carry it as "warmth".
    for (auto child : tree)
    {
        if (child.hasType (paramType) && child.getProperty (idProperty).toString() == "warmth")
        {
            child.setProperty (idProperty, "heat", nullptr);
            break;
        }
    }

    apvts.replaceState (tree);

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
