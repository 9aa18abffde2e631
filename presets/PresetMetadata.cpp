#include "presets/PresetMetadata.h"

#include "processor/api/ZarnConstants.h"

namespace PresetMetadata
{
void loadXmlData(const juce::XmlElement* root, PresetData& data)
{
    if (root == nullptr)
        return;

    data.author = root->getStringAttribute(AuthorXmlName);

    const auto bank = root->getStringAttribute(SoundbankXmlName);
    if (bank.isNotEmpty())
    {
        data.bankKey = bank;
        data.bankDisplayName = bank;
    }

    if (root->hasAttribute(TagsXmlName))
    {
        data.tags.clear();
        const auto tags = root->getStringAttribute(TagsXmlName);
        if (tags.isNotEmpty())
            data.tags.addTokens(tags, " ", "");
    }

    data.description = root->getStringAttribute(DescriptionXmlName);
}
} // namespace PresetMetadata
