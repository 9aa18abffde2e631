/*
 * Copies a preset root's author, sound bank, tags and description attributes into PresetData,
 * limited to SafeXml's length unless whole texts are asked for.
 */
#include "presets/PresetMetadata.h"

#include "processor/api/SafeXml.h"
#include "processor/api/ZarnConstants.h"

namespace PresetMetadata
{
void loadXmlData(const juce::XmlElement* root, PresetData& data, Texts texts)
{
    if (root == nullptr)
        return;

    const auto text = [root, texts](const juce::String& name)
    {
        const auto value = root->getStringAttribute(name);
        return texts == Texts::whole ? value : SafeXml::limitText(value);
    };

    data.author = text(AuthorXmlName);

    const auto bank = text(SoundbankXmlName);
    // An empty or missing bank leaves the previous bank fields.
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
    // Always false with Texts::whole; with asShown, it is set when the kept description is shorter
    // than the attribute.
    data.descriptionCut = data.description.length() < root->getStringAttribute(DescriptionXmlName).length();
}
} // namespace PresetMetadata
