// Writes what the editor shows, without a host: the plug-in, standalone and phone-preview
// layouts in both palettes, as PNG files (by default under the build folder's "screenshots").
//
//     zantoria_editor_screenshots [output folder]

#include "EditorTestSupport.h"

#include "editor/ThemePalette.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace
{
enum class Layout { plugin, standalone, phone };

juce::Image renderEditor (Layout layout)
{
    std::optional<editortest::ScopedWrapperType> wrapper;
    if (layout == Layout::standalone)
        wrapper.emplace (juce::AudioProcessor::wrapperType_Standalone);

    if (layout == Layout::phone)
        setenv ("QX_PREVIEW_IPHONE", "1", 1);
    else
        unsetenv ("QX_PREVIEW_IPHONE");

    auto processor = std::make_unique<ZantoriaAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editortest::pumpMessages (50);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    editor.reset();
    editortest::pumpMessages();
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File (ZANTORIA_SCREENSHOT_FOLDER);
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const std::pair<Layout, const char*> layouts[] = { { Layout::plugin, "plugin" },
                                                       { Layout::standalone, "standalone" },
                                                       { Layout::phone, "phone" } };
    const std::pair<const ThemePalette*, const char*> palettes[] = { { &lightPalette, "light" }, { &darkPalette, "dark" } };

    int failures = 0;
    for (const auto& [layout, layoutName] : layouts)
    {
        for (const auto& [palette, paletteName] : palettes)
        {
            currentPalette.store (palette);
            const auto file = folder.getChildFile (juce::String (layoutName) + "-" + paletteName + ".png");
            file.deleteFile();

            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            if (out.openedOk() && png.writeImageToStream (renderEditor (layout), out))
                std::cout << file.getFullPathName() << "\n";
            else
                ++failures;
        }
    }

    currentPalette.store (&lightPalette);
    return failures == 0 ? 0 : 1;
}
