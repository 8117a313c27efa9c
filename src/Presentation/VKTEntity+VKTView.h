#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Text/AttributedString.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class VKTColor;
class VKTComputationQueryTerm;
class VKTEntity;
namespace Platform {
class Font;
class Object;
} // namespace Platform

/*!
    What every view shows of an entity, computed on each call from the entity: its kind's name,
    plain title, icon, colour, number, count and the attributed title that sets them together for
    a control size. Nothing is stored or fetched; the counts are the last computed results of the
    entity's derived relationships. Every entity argument may be null. Thread: the entity's
    context's queue.
*/
namespace VKTEntityView {

// Control sizes: the system font size of each is 13, 11, 9 and 13 points.
enum ControlSize : int {
    ControlSizeRegular = 0,
    ControlSizeSmall = 1,
    ControlSizeMini = 2,
    ControlSizeLarge = 3,
};
double systemFontSizeForControlSize(int controlSize);
// The font of a control's content at the system font size of \a controlSize.
Platform::Font controlContentFont(int controlSize);

// "Document", "Code" … for entity types 0 to 15; a null text for any other number.
QString humanReadableStringForEntityType(quint64 entityType);
// A link: "<source> → <target>"; a quotation: its display name; any other entity: its name;
// null for null.
QString titleForEntity(const VKTEntity *entity);

// The entity's derived "iconImage" (null image when it answers none); the disabled icon is its
// "disabledIconImage", else the icon.
QImage iconImageOfEntity(const VKTEntity *entity);
QImage disabledIconImageOfEntity(const VKTEntity *entity);

// Codes and relations only: their colour (may be null); null for anything else.
VKTColor *colorOfEntity(const VKTEntity *entity);
// Codes and relations: the colour's foreground colour, or clear without one; anything else:
// an invalid colour.
QColor NSColorOfEntity(const VKTEntity *entity);
QImage colorImageForEntity(const VKTEntity *entity);

// The colour chip: a circle of \a colour stroked in that colour shaded 40 % towards black, at
// \a size points (9 by default); transparent for a null model colour or an invalid colour.
QImage imageForColor(const VKTColor *color, double size = 9.0);
QImage imageForNSColor(const QColor &color, double size = 9.0);

// A document's number (quint64); a quotation's "<document number>:<number>" (text); else
// invalid.
QVariant numberOfEntity(const VKTEntity *entity);
// The count after the title (quint64), or invalid; and the tooltip that explains it.
QVariant suffixForEntity(const VKTEntity *entity);
QString suffixTooltipForEntity(const VKTEntity *entity);
// The terms whose results the counts of the entity's attributed title read (a link: those of
// its two ends); none where the count is not computed by the engine. A title made while one of
// them is not computed yet shows an old count, or 0: it is due again when the term is computed.
QList<std::shared_ptr<VKTComputationQueryTerm>> suffixQueryTermsForEntity(const VKTEntity *entity);

// Colour chip and space, icon (baseline −4) and space, grey number, title, grey suffix: each
// part only when given (a null text or image, an invalid colour is absent).
Platform::AttributedString attributedTitle(const QString &title, const QColor &color,
                                           const QImage &iconImage, const QString &number,
                                           const QString &suffix,
                                           int controlSize = ControlSizeSmall);
// The entity's attributed title with the parts its kind has and the flags ask for; empty for
// null.
Platform::AttributedString attributedTitleForEntity(const VKTEntity *entity, bool withColor,
                                                    bool withIcon, bool withNumber, bool withSuffix,
                                                    int controlSize = ControlSizeSmall);
// "<source title> → <target title>".
Platform::AttributedString attributedTitleForLink(const VKTEntity *link, bool withColor,
                                                  bool withIcon, bool withNumber, bool withSuffix,
                                                  int controlSize = ControlSizeSmall);

// An image as an attachment of an attributed string (a shared attachment per image).
Platform::AttributedString attributedStringWithImage(const QImage &image);
// The image an attachment of attributedStringWithImage() stands for; null for any other.
QImage imageOfAttachment(const QVariant &attachment);

// A network opened on the fly and not yet added to the project.
bool entityIsAdHocNetwork(const Platform::Object *object);

// The image shown while entities are dragged: 270 × 55 points, up to five cards and a count
// badge from two entities on.
QImage dragImageForEntities(const QList<VKTEntity *> &entities);
// The extra width of the count badge for its text: 10 for three characters, 20 for four.
double dragBadgeExtraWidth(const QString &countText);
// "%zd" of \a count, or "999+" from 1,000.
QString dragBadgeText(qsizetype count);

// The location of a right tab stop 40 points before the right edge of a title \a width points
// wide: never before the line's start.
double rightTabStopLocation(double width);

// The text unchanged: marks a text that is shown as it is, not looked up in a string table.
inline QString VKTNonLocalizedString(const QString &text)
{
    return text;
}

} // namespace VKTEntityView
