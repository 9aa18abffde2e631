#include "editor/ZarnComponent.h"
#include "processor/ZarnCore.h"

// The processor's editor factory lives with the deliverable, the one layer that sees both the
// processor and the editor: neither of them needs the other's headers.
juce::AudioProcessorEditor* ZarnCore::createEditor()
{
    return new ZarnComponent(*this);
}
