#pragma once

// The blend panel and the editor as the tests build them: a panel on its own processor, and
// a processor with its editor made the way a host or the standalone app makes them.

#include "EditorTestAccess.h"
#include "EditorTestSupport.h"

#include "editor/ThemePalette.h"
#include "processor/ModeCatalogue.h"
#include "processor/ParameterIds.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace editortest
{
// Sets a parameter to a raw (unnormalised) value as a host would.
inline void setRaw (ZantoriaAudioProcessor& processor, const char* parameterId, float rawValue)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    ASSERT_NE (parameter, nullptr) << parameterId;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

inline float raw (const ZantoriaAudioProcessor& processor, const char* parameterId)
{
    return processor.apvts.getRawParameterValue (parameterId)->load();
}

// The "mode" index of the row with this name, -1 for none.
inline int modeIndexNamed (const juce::String& name)
{
    for (int i = 0; i < numModes; ++i)
        if (name == modeTable[(size_t) i].name)
            return i;
    return -1;
}

// The "theme" a host would store now: 1 dark, 0 light, -1 when the state has none.
inline int savedTheme (ZantoriaAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return -1;
    const auto* prefs = xml->getChildByName ("UIPrefs");
    return prefs != nullptr ? prefs->getIntAttribute ("theme", -1) : -1;
}

inline juce::Point<float> centreOf (const juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); }

// Sets (or unsets) an environment variable for the lifetime of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, std::optional<const char*> value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value)
            setenv (name, *value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

enum class Wrapper { plugin, standalone };

// A processor and its editor, built the way a host or the standalone app builds them.
struct EditorRig
{
    explicit EditorRig (Wrapper wrapper = Wrapper::plugin)
    {
        std::optional<ScopedWrapperType> type;
        if (wrapper == Wrapper::standalone)
            type.emplace (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<ZantoriaAudioProcessor>();
        editor.reset (dynamic_cast<ZantoriaPluginEditor*> (processor->createEditor()));
    }

    ~EditorRig()
    {
        editor.reset();
        pumpMessages();
    }

    ZantoriaPluginEditor::TestAccess access() const { return { *editor }; }

    void setRaw (const char* parameterId, float rawValue) const { editortest::setRaw (*processor, parameterId, rawValue); }
    float raw (const char* parameterId) const { return editortest::raw (*processor, parameterId); }

    std::unique_ptr<ZantoriaAudioProcessor> processor;
    std::unique_ptr<ZantoriaPluginEditor> editor;
};
} // namespace editortest

// A blend panel at its design size on a processor of its own. The palette is process-wide:
// every test ends on the light one.
class BlendPanel : public ::testing::Test
{
protected:
    void SetUp() override { panel.setSize (720, 572); }
    void TearDown() override { currentPalette.store (&lightPalette); }

    void setRaw (const char* parameterId, float rawValue) { editortest::setRaw (processor, parameterId, rawValue); }
    float raw (const char* parameterId) const { return editortest::raw (processor, parameterId); }

    void selectMode (const char* name)
    {
        const int index = editortest::modeIndexNamed (name);
        ASSERT_GE (index, 0) << name;
        setRaw (ParamIds::mode, (float) index);
    }

    ZantoriaAudioProcessor processor;
    BlendComponent panel { &processor };
    BlendComponent::TestAccess access { panel };
};

// The editor tests. The palette is process-wide: every test starts and ends on the light one.
class PluginEditor : public ::testing::Test
{
protected:
    void SetUp() override { currentPalette.store (&lightPalette); }
    void TearDown() override { currentPalette.store (&lightPalette); }
};
