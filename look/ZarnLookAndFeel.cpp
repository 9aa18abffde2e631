#include "look/ZarnLookAndFeel.h"

#include "BinaryData.h"

juce::SingletonHolder<ZarnLookAndFeel, juce::CriticalSection, false> ZarnLookAndFeel::singletonHolder;

namespace
{
// The four embedded faces: a narrow sans, a heavy sans, DejaVu Sans and DejaVu Sans Bold.
juce::Typeface::Ptr narrowFace()
{
    return juce::Typeface::createSystemTypefaceFor(BinaryData::LiberationSansNarrowRegular_ttf,
                                                   (size_t)BinaryData::LiberationSansNarrowRegular_ttfSize);
}

juce::Typeface::Ptr heavyFace()
{
    return juce::Typeface::createSystemTypefaceFor(BinaryData::LatoBlack_ttf,
                                                   (size_t)BinaryData::LatoBlack_ttfSize);
}

juce::Typeface::Ptr sansBoldFace()
{
    return juce::Typeface::createSystemTypefaceFor(BinaryData::DejaVuSansBold_ttf,
                                                   (size_t)BinaryData::DejaVuSansBold_ttfSize);
}

juce::Typeface::Ptr sansFace()
{
    return juce::Typeface::createSystemTypefaceFor(BinaryData::DejaVuSans_ttf,
                                                   (size_t)BinaryData::DejaVuSans_ttfSize);
}

// Enough room for every name and style the program asks for, so that faces are not rebuilt from
// the embedded bytes while a panel paints.
constexpr int typefaceCacheSize = 32;
} // namespace

// The framework's own file chooser opens in this look where no system dialog is at hand; the
// editor's dark list and theme-coloured labels would leave its names unreadable, so it gets light
// text on dark grounds of its own, in every theme.
namespace
{
const juce::Colour chooserText(0xffd0d0d0);
const juce::Colour chooserGround(0xff262323);
const juce::Colour chooserField(0xff121212);
} // namespace

ZarnLookAndFeel::ZarnLookAndFeel()
{
    setColour(juce::DirectoryContentsDisplayComponent::textColourId, chooserText);
    setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour(0xff465e6d));
    setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::white);
    setColour(juce::FileBrowserComponent::currentPathBoxBackgroundColourId, chooserField);
    setColour(juce::FileBrowserComponent::currentPathBoxTextColourId, chooserText);
    setColour(juce::FileBrowserComponent::currentPathBoxArrowColourId, chooserText);
    setColour(juce::FileBrowserComponent::filenameBoxBackgroundColourId, chooserField);
    setColour(juce::FileBrowserComponent::filenameBoxTextColourId, chooserText);
    setColour(juce::FileChooserDialogBox::titleTextColourId, chooserText);
    setColour(juce::AlertWindow::backgroundColourId, chooserGround);
    setColour(juce::AlertWindow::textColourId, chooserText);
}

void ZarnLookAndFeel::layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                                 juce::DirectoryContentsDisplayComponent* list,
                                                 juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                                 juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // The "file:" label would take the theme's caption colour, which is dark in the light themes.
    for (auto* child : browser.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            label->setColour(juce::Label::textColourId, chooserText);
    juce::LookAndFeel_V3::layoutFileBrowserComponent(browser, list, preview, pathBox, filenameBox,
                                                     goUpButton);
}

void ZarnLookAndFeel::drawFileBrowserRow(juce::Graphics& g, int width, int height, const juce::File& file,
                                         const juce::String& filename, juce::Image* icon,
                                         const juce::String& fileSizeDescription,
                                         const juce::String& fileTimeDescription, bool isDirectory,
                                         bool isItemSelected, int itemIndex,
                                         juce::DirectoryContentsDisplayComponent& list)
{
    // The framework draws the icon and the name; its size and date columns come in a fixed dark
    // grey that vanishes on the chooser's dark list, so they are drawn here in the list's own text
    // colours, at the framework's places and size.
    juce::LookAndFeel_V3::drawFileBrowserRow(g, width, height, file, filename, icon, {}, {}, isDirectory,
                                             isItemSelected, itemIndex, list);
    if (width <= 450 || isDirectory)
        return;

    const auto* listComponent = dynamic_cast<juce::Component*>(&list);
    const auto colourId = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                         : juce::DirectoryContentsDisplayComponent::textColourId;
    g.setColour(listComponent != nullptr ? listComponent->findColour(colourId) : findColour(colourId));
    g.setFont((float)height * 0.5f);
    const auto sizeX = juce::roundToInt((float)width * 0.7f);
    const auto dateX = juce::roundToInt((float)width * 0.8f);
    g.drawFittedText(fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height,
                     juce::Justification::centredRight, 1);
    g.drawFittedText(fileTimeDescription, dateX, 0, width - 8 - dateX, height,
                     juce::Justification::centredRight, 1);
}

// The framework's arrow is 40 % black, which the chooser's dark button hides.
juce::Button* ZarnLookAndFeel::createFileBrowserGoUpButton()
{
    auto* goUpButton = new juce::DrawableButton("up", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path arrowPath;
    arrowPath.addArrow({50.0f, 100.0f, 50.0f, 0.0f}, 40.0f, 100.0f, 50.0f);
    juce::DrawablePath arrowImage;
    arrowImage.setFill(findColour(juce::FileBrowserComponent::currentPathBoxArrowColourId));
    arrowImage.setPath(arrowPath);
    goUpButton->setImages(&arrowImage);
    return goUpButton;
}

ZarnLookAndFeel::~ZarnLookAndFeel()
{
    singletonHolder.clear(this);
}

void ZarnLookAndFeel::makeDefault()
{
    juce::LookAndFeel::setDefaultLookAndFeel(this);
    juce::Typeface::setTypefaceCacheSize(typefaceCacheSize);
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr ZarnLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Only the name decides; the requested style is not looked at. The names are matched exactly as
    // the drawing code spells them ("arialbolt" included).
    const auto name = font.getTypefaceName();

    if (name == "arial")
        return narrowFace();

    if (name == "arialbolt")
        return heavyFace();

    if (name.equalsIgnoreCase("dejavubold") || name == "Verdana")
        return sansBoldFace();

    return sansFace();
}

void ZarnLookAndFeel::drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}

void ZarnLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

juce::CaretComponent* ZarnLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    auto* caret = new juce::CaretComponent(keyFocusOwner);
    caret->setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    return caret;
}

void ZarnLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(juce::Colour(0xffc8c8c8));
}

void ZarnLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xffc8c8c8));
}

void ZarnLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                   int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto background = box.findColour(juce::ComboBox::backgroundColourId);
    // A box that names its arrows' colour gets it: the file chooser's path box, dark in every
    // theme, would otherwise draw them in the theme's caption colour, which is as dark in the
    // grey and green themes.
    const auto button = box.isColourSpecified(juce::ComboBox::arrowColourId)
                            ? box.findColour(juce::ComboBox::arrowColourId)
                            : box.findColour(juce::ComboBox::buttonColourId);
    const auto outline = box.findColour(juce::ComboBox::outlineColourId);

    g.fillAll(background);

    g.setColour(isButtonDown ? button : background);
    g.fillRect(buttonX, buttonY, buttonW, buttonH);

    g.setColour(outline);
    g.drawRect(0.0f, 0.0f, (float)width, (float)height, 1.0f);

    if (!box.isEnabled())
        return;

    const auto at = [&](float fx, float fy) {
        return juce::Point<float>((float)buttonX + fx * (float)buttonW, (float)buttonY + fy * (float)buttonH);
    };

    juce::Path arrows;
    arrows.addTriangle(at(0.5f, 0.15f), at(0.8f, 0.45f), at(0.2f, 0.45f));
    arrows.addTriangle(at(0.5f, 0.85f), at(0.8f, 0.55f), at(0.2f, 0.55f));

    // The arrows always take the colour the button area does not have.
    g.setColour(isButtonDown ? background : button);
    g.fillPath(arrows);
}

juce::Label* ZarnLookAndFeel::createComboBoxTextBox(juce::ComboBox&)
{
    auto* label = new juce::Label(juce::String(), juce::String());
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

void ZarnLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                            const juce::String& columnName, int, int width, int height, bool,
                                            bool, int columnFlags)
{
    g.setColour(header.findColour(juce::TableHeaderComponent::highlightColourId));
    g.fillRect(0, 0, width, height);

    juce::Rectangle<int> area(20, 0, juce::jmax(0, width - 40), juce::jmax(0, height));

    if ((columnFlags &
         (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        const auto arrowArea = area.removeFromRight(juce::jmin(height / 2, area.getWidth())).reduced(2);
        juce::Path arrow;
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        arrow.addTriangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour(juce::Colour(0x99000000));
        g.fillPath(arrow, arrow.getTransformToScaleToFit(arrowArea.toFloat(), true));
    }

    g.setColour(header.findColour(juce::TableHeaderComponent::textColourId));
    g.setFont(juce::Font("dejavubold", 0.5f * (float)height, juce::Font::bold));
    g.drawFittedText(columnName, area, juce::Justification::centredLeft, 1);
}

void ZarnLookAndFeel::drawButtonBottomText(juce::Graphics& g, juce::Component& control, juce::String text,
                                           int offsetY, int offsetX)
{
    g.setFont(juce::Font("Verdana", 11.0f, juce::Font::bold).withHorizontalScale(0.8f));

    const auto bounds = control.getBounds().toFloat();
    const juce::Rectangle<float> area(bounds.getX() + (float)offsetX - 10.0f,
                                      bounds.getY() + bounds.getHeight() + (float)offsetY - 8.0f,
                                      bounds.getWidth() + 20.0f, 20.0f);
    g.drawText(text, area, juce::Justification::centredTop, true);
}
