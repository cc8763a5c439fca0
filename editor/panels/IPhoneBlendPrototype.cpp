#include "editor/panels/IPhoneBlendPrototype.h"

IPhoneBlendPrototype::IPhoneBlendPrototype() { setSize (800, 360); }
IPhoneBlendPrototype::~IPhoneBlendPrototype() = default;

void IPhoneBlendPrototype::updateThemeButtonText() {}
void IPhoneBlendPrototype::paint (juce::Graphics&) {}
void IPhoneBlendPrototype::resized() {}
