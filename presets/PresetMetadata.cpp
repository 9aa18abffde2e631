#include "presets/PresetMetadata.h"

#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

namespace PresetMetadata
{
void loadXmlData(const juce::XmlElement* root, PresetData& data)
{
    if (root == nullptr)
        return;

    // Every text is cut to the length a document keeps (see SafeXml::limitText).
    const auto text = [root](const juce::String& name)
    { return SafeXml::limitText(root->getStringAttribute(name)); };

    data.author = text(AuthorXmlName);

    const auto bank = text(SoundbankXmlName);
    if (bank.isNotEmpty())
    {
        data.bankKey = bank;
        data.bankDisplayName = bank;
    }

    if (root->hasAttribute(TagsXmlName))
    {
        data.tags.clear();
        const auto tags = text(TagsXmlName);
        if (tags.isNotEmpty())
            data.tags.addTokens(tags, " ", "");
    }

    data.description = text(DescriptionXmlName);
    data.descriptionCut = root->getStringAttribute(DescriptionXmlName).length() > SafeXml::maxTextLength;
}
} // namespace PresetMetadata
