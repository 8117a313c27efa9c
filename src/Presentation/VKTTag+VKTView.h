#pragma once

#include "Platform/Text/AttributedString.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUuid>

class VKTTag;

/*!
    \brief The presentation of codes: display name, icons in their smart, commented and dimmed
    variants, the colour chip, the counts that code lists show (groundedness, density, number of
    groups) with their valid forms for exports, the groups as text, the colour by UUID, and the
    title with a highlighted search text that the code-name suggestions show.

    The plain counts and groups are the last computed results of the code's derived
    relationships; the valid forms bring the query context up to date first (the caller waits).

    \note Thread: the code's context's queue.
*/
namespace VKTTagView {

// The code's name.
QString displayName(const VKTTag &tag);
// "VKTNewIcon_Code[_Smart][_Commented]" (smart: it has a query term; commented: at least one
// comment); the disabled icon adds "_Dimmed". 16 × 16.
QImage iconImage(const VKTTag &tag);
QImage disabledIconImage(const VKTTag &tag);
// The icon names of the two.
QString iconName(const VKTTag &tag, bool dimmed);
// attributedTitleWithHighlightedString() with no highlight, not selected, width 0.
Platform::AttributedString attributedName(VKTTag &tag);
// The 9 × 9 chip of the code's colour; transparent without one.
QImage colorDotImage(const VKTTag &tag);

quint64 groundedness(VKTTag &tag);
quint64 validGroundedness(VKTTag &tag);
quint64 density(VKTTag &tag);
quint64 validDensity(VKTTag &tag);
quint64 groupCount(VKTTag &tag);
quint64 validGroupCount(VKTTag &tag);
// The titles of the code's groups in the default order of code groups, joined by ", ".
QString groupsAsString(VKTTag &tag);
QString validGroupsAsString(VKTTag &tag);

// The UUID of the code's colour; null without one.
QUuid colorByUUID(const VKTTag &tag);
// Sets the first colour of the code's context whose UUID data is \a uuid's 16 bytes; clears the
// colour when none matches.
void setColorByUUID(VKTTag &tag, const QUuid &uuid);

// The colour chip (an attachment), " <name>", " \t<groundedness>" in grey 0.7; a paragraph style
// that truncates in the middle with one right tab stop at width − 40 (never below 0); white text
// when selected; the first case-insensitive occurrence of \a highlight coloured (white at 0.8
// when selected, blue otherwise).
Platform::AttributedString attributedTitleWithHighlightedString(VKTTag &tag,
                                                                const QString &highlight,
                                                                bool selected, double width);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTTagView
