// Writes what the editor shows, without a host, as PNG files (by default under the build
// folder's "screenshots"), in both palettes:
//   plugin-*.png                 the plug-in layout
//   standalone-*.png             the standalone app playing its two default samples blended
//   standalone-audio1-*.png,     its audio tabs: the loaded samples' waveforms with the
//   standalone-audio2-*.png      playhead where playback stands
//   phone-*.png, phone-mod-*.png the phone preview's two pages (dark through its theme button)
//
//     zantoria_editor_screenshots [output folder]
//
// The standalone app writes its default samples into the user's data folder; here that is a
// temporary folder, so nothing lands in the real home.

#include "DesktopSession.h"
#include "EditorTestSupport.h"

#include "editor/ThemePalette.h"
#include "processor/ParameterIds.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace
{
enum class Layout { plugin, standalone, phone };

struct Shot
{
    juce::String name;
    juce::Image image;
};

// The first component below `root` (itself included) for which the test holds.
template <typename ComponentType>
ComponentType* findComponent (juce::Component& root, const std::function<bool (ComponentType&)>& test)
{
    if (auto* match = dynamic_cast<ComponentType*> (&root); match != nullptr && test (*match))
        return match;
    for (auto* child : root.getChildren())
        if (auto* found = findComponent<ComponentType> (*child, test))
            return found;
    return nullptr;
}

juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    return findComponent<juce::TextButton> (root, [&text] (juce::TextButton& b) { return b.getButtonText() == text && b.isShowing(); });
}

void click (juce::Component& root, const juce::String& buttonText)
{
    if (auto* button = findButton (root, buttonText))
    {
        button->triggerClick();
        editortest::pumpMessages (20);
        // A triggered click shows the button pressed for a moment; the shots show it released.
        editortest::pumpUntil ([button] { return button->getState() != juce::Button::buttonDown; });
    }
    else
    {
        std::cerr << "no button \"" << buttonText << "\"\n";
    }
}

juce::Image capture (juce::Component& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

// A modulator pattern for the step grid to show, and the sequencer on.
void giveTheModulatorSomethingToPlay (ZantoriaAudioProcessor& processor)
{
    for (int step = 0; step < ZantoriaAudioProcessor::numSteps; ++step)
        processor.setStepValue (0, step, (float) std::sin (juce::MathConstants<double>::twoPi * step / 16.0) * 0.8f);
    auto* enabled = processor.apvts.getParameter (ParamIds::seqEnabled);
    enabled->setValueNotifyingHost (1.0f);
}

// Plays the loaded samples blended for a while, as the device would, and lets the editor's
// timer catch up (meters, playheads, the Play button).
void playBlended (ZantoriaAudioProcessor& processor, juce::Component& editor)
{
    constexpr double deviceRate = 48000.0;
    constexpr int blockSize = 512;
    processor.setRateAndBufferSizeDetails (deviceRate, blockSize);
    processor.prepareToPlay (deviceRate, blockSize);

    click (editor, "Play");
    // Some way into the samples, for the playheads to stand out.
    processor.playPosition.store ((int) (0.3 * processor.getLongestFileLength()));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    editortest::pumpMessages (150);
}

std::vector<Shot> renderLayout (Layout layout)
{
    std::optional<editortest::ScopedWrapperType> wrapper;
    if (layout == Layout::standalone)
        wrapper.emplace (juce::AudioProcessor::wrapperType_Standalone);

    if (layout == Layout::phone)
        setenv ("QX_PREVIEW_IPHONE", "1", 1);
    else
        unsetenv ("QX_PREVIEW_IPHONE");

    // The phone preview reaches its dark shots through its theme button, as a person does.
    const bool darkByThemeButton = layout == Layout::phone && currentPalette.load() == &darkPalette;
    if (darkByThemeButton)
        currentPalette.store (&lightPalette);

    auto processor = std::make_unique<ZantoriaAudioProcessor>();
    if (layout == Layout::standalone)
        giveTheModulatorSomethingToPlay (*processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    // Showing on the desktop, so that lookups of what is showing work as for a person.
    std::optional<editortest::OnDesktop> onDesktop;
    onDesktop.emplace (*editor);
    editortest::pumpMessages (50);

    std::vector<Shot> shots;
    switch (layout)
    {
        case Layout::plugin:
            shots.push_back ({ "plugin", capture (*editor) });
            break;

        case Layout::standalone:
        {
            playBlended (*processor, *editor);
            shots.push_back ({ "standalone", capture (*editor) });

            auto* tabs = findComponent<juce::TabbedComponent> (*editor, [] (juce::TabbedComponent&) { return true; });
            for (int tab = 1; tabs != nullptr && tab <= 2; ++tab)
            {
                tabs->setCurrentTabIndex (tab);
                editortest::pumpMessages (100);
                shots.push_back ({ "standalone-audio" + juce::String (tab), capture (*editor) });
            }
            processor->setPlayMode (0);
            break;
        }

        case Layout::phone:
            if (darkByThemeButton)
                click (*editor, "Dark");
            shots.push_back ({ "phone", capture (*editor) });
            click (*editor, "MOD");
            shots.push_back ({ "phone-mod", capture (*editor) });
            break;
    }

    onDesktop.reset();
    editor.reset();
    editortest::pumpMessages();
    return shots;
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    const auto dataHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("zantoria-screenshots-data", {}, false);
    dataHome.createDirectory();
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    int failures = 0;
    {
        // The editors go on the desktop; a bare X server needs the window manager's atoms made.
        DesktopSession desktop;
        juce::ScopedJuceInitialiser_GUI gui;

        const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                     : juce::File (ZANTORIA_SCREENSHOT_FOLDER);
        if (! folder.createDirectory())
        {
            std::cerr << "cannot create " << folder.getFullPathName() << "\n";
            dataHome.deleteRecursively();
            return 1;
        }

        const std::pair<const ThemePalette*, const char*> palettes[] = { { &lightPalette, "light" }, { &darkPalette, "dark" } };

        for (const auto layout : { Layout::plugin, Layout::standalone, Layout::phone })
        {
            for (const auto& [palette, paletteName] : palettes)
            {
                currentPalette.store (palette);
                for (const auto& shot : renderLayout (layout))
                {
                    const auto file = folder.getChildFile (shot.name + "-" + paletteName + ".png");
                    if (writePng (file, shot.image))
                        std::cout << file.getFullPathName() << "\n";
                    else
                        ++failures;
                }
            }
        }

        currentPalette.store (&lightPalette);
    }

    dataHome.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
