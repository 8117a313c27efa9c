#pragma once

// What the facets of the merge action share.

#include <QString>
#include <QStringList>

namespace Platform {
class Error;
}

// The code of VKTErrorDomain of a refused merge.
inline constexpr qint64 VKTErrorCodeMergeRefused = 150;

namespace VKTMergeProjectDetail {

// \a text looked up in the default string table, else itself.
QString localized(const char *text);
// \a text looked up in the string table "VKTMergeProjectAction_", else itself.
QString localizedInMergeTable(const char *text);
// Whether the merge makes the names of objects of \a entityName unique (codes, memos, networks,
// groups, relations, synchro lists).
bool hasUniqueName(const QString &entityName);
// The attributes of a network node's frame and display, compared and taken as one change.
const QStringList &nodeLayoutKeys();
// VKTErrorDomain 150 with \a description and, when given, \a recoverySuggestion.
Platform::Error mergeError(const QString &description, const QString &recoverySuggestion);

} // namespace VKTMergeProjectDetail
