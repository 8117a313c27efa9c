#pragma once

#include "ModelKit/Model/VKTRelation.h"

#include <QString>
#include <QStringList>

// What the presentations of code-code and quotation-quotation links share.
namespace VKTLinkViewSupport {

// The relation's name; the empty text without relation.
inline QString relationName(const VKTRelation *relation)
{
    return relation ? relation->name() : QString();
}

// The key paths of a link's "displayName" (the ends read by \a nameKey) and "iconImage".
inline QStringList keyPaths(const QString &key, const QString &nameKey)
{
    if (key == QStringLiteral("displayName"))
        return { QStringLiteral("source.") + nameKey, QStringLiteral("relation.name"),
                 QStringLiteral("target.") + nameKey };
    if (key == QStringLiteral("iconImage"))
        return { QStringLiteral("comments") };
    return {};
}

} // namespace VKTLinkViewSupport
