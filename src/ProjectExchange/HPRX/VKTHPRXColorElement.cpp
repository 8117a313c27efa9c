/*
 * Turns one colour object into the name and attributes of its exchange element. Tag and attribute
 * names come from the session's definition, and foreground and background go through the same
 * formatter, so both are written in one form.
 */
#include "ProjectExchange/HPRX/VKTHPRXColorElement.h"

#include "ModelKit/Model/VKTColor.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"

#include <algorithm>

using namespace Qt::StringLiterals;

VKTHPRXColorElement::VKTHPRXColorElement(VKTColor *color)
    : VKTHPRXModelObjectElement(color)
{ }

QString VKTHPRXColorElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kColorWithName();
}

QString VKTHPRXColorElement::RGBText(quint64 red, quint64 green, quint64 blue)
{
    QString text;
    text.reserve(6);
    // Setting bit 8 after the cap forces three hex digits, and dropping the first keeps a leading
    // zero: 10 becomes 0x10A and then "0A", while 300 is capped to 255 and gives "FF". Uncapped,
    // 512 would come out as "00".
    for (const quint64 component : { red, green, blue })
        text += QString::number(std::min<quint64>(component, 255) | 0x100, 16).mid(1).toUpper();
    return text;
}

VKTHPRXAttributes
VKTHPRXColorElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    const auto *color = static_cast<const VKTColor *>(object());
    VKTHPRXAttributes attributes;
    addText(attributes, names.attName(), color->name());
    addUUID(attributes, names.attGUID(), color->UUID());
    attributes.append({ names.attRGB(),
                        RGBText(color->foregroundRedValue(), color->foregroundGreenValue(),
                                color->foregroundBlueValue()) });
    attributes.append({ names.attRGBBG(),
                        RGBText(color->backgroundRedValue(), color->backgroundGreenValue(),
                                color->backgroundBlueValue()) });
    return attributes;
}
