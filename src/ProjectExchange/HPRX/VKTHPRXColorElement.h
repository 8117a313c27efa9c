#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTColor;

/*!
    \brief A colour of the colors section ("color"): its ID, the escaped name, guid, and the
    foreground and background as "rgb" and "rgbBG", "%02X%02X%02X" of red, green and blue. A
    stored component above 255 is written as 255, as it draws. The preset index is not
    written.
*/
class VKTHPRXColorElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXColorElement(VKTColor *color);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

    // "%02X%02X%02X", each component capped at 255.
    static QString RGBText(quint64 red, quint64 green, quint64 blue);
};
