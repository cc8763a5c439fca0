#include "editor/panels/SettingsViewComponent.h"

SettingsViewComponent::SettingsViewComponent() = default;
SettingsViewComponent::~SettingsViewComponent() = default;

void SettingsViewComponent::setCardLayout (int) {}
void SettingsViewComponent::applyTheme() {}
void SettingsViewComponent::paint (juce::Graphics&) {}
void SettingsViewComponent::resized() {}
