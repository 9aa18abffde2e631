// The preset browser of the editor panel: created hidden with the panel, opened by the browser
// icon over the whole panel.

#include "editor/ZarnScalableComponent.h"

#include "processor/ZarnCore.h"
#include "processor/ZarnProperties.h"

// Set-up: the browser exists from the start but is neither visible nor a child of the panel.
void ZarnScalableComponent::createPresetBrowser()
{
    presetBrowser = std::make_unique<PanelPresetBrowser>(*this, *core, core->getProperties(),
                                                         core->getProperties().getDefaultPresetDirectory());
    presetBrowser->setBounds(0, 0, getWidth(), getHeight());
}

// The browser icon was pressed.
void ZarnScalableComponent::browserIconPressed()
{
    // The first opening scans the preset folder; every opening selects the current preset.
    if (presetBrowser != nullptr)
        presetBrowser->openInPanel();
}
