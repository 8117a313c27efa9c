#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class VKTTagTagLink;

/*!
    \brief The presentation of code-code links: the display name that reads source, relation and
    target, and the icon.

    \note Thread: the link's context's queue.
*/
namespace VKTTagTagLinkView {

// The source code's name, one space, the relation's name, one space, the target code's name; a
// missing part is the empty text, both spaces stay.
QString displayName(const VKTTagTagLink &link);
// "VKTNewIcon_Link_CodeCode[_Commented]", 16 × 16.
QImage iconImage(const VKTTagTagLink &link);
QString iconName(const VKTTagTagLink &link);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTTagTagLinkView
