#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class VKTTag;

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

// One row of the suggestions for a search field's text: a header, or an item that stands for a
// query term yielding entities of the field's result type.
struct VKTQuerySuggestionRow
{
    bool isGroup = false;
    QString title;
    // The text the item stands for (the typed text, or the name of the entity it tests).
    QString text;
    VKTEphemeralQueryTermPointer term;
    // The code of an item under "Is coded with", "Has source" or "Has target", whose title the
    // field shows with the typed text highlighted.
    VKTTag *code = nullptr;
};

/*!
    The suggestions a manager window's search field offers for the typed text, under the headers
    "Number", "Name", "Comment", "Text content", "Is in group", "Is coded with", "Has source",
    "Has target", "Has relation", "Creator", "Creation Date", "Modifier" and "Modification Date",
    in that order; a header only with at least one item below it.

    Entities come from fetches of at most 50 objects sorted by name (codes, groups and
    relations whose names contain the text, ignoring case and diacritics; users whose names
    begin with it, ignoring case), only for the kinds of the result type: smart codes and smart
    groups never. Of the codes, groups and relations, names that begin with the text exactly
    come first, then the localized order; 6 at most a header.

    \note Main thread: the fetches run in the given context.
*/
namespace VKTQuerySuggestions {

inline constexpr qsizetype fetchLimit = 50;
inline constexpr qsizetype itemsPerGroup = 6;

// Whether suggestions can be built for \a resultType: a known entity type, a group with its item
// type, a link with its link type, a relation with its relation type.
bool isSupportedResultType(const VKTResultType &resultType);

// The term of the text when no row is chosen: its name contains the text (for links, its
// comment), ignoring case; none for an empty text.
VKTEphemeralQueryTermPointer defaultQueryTerm(const VKTResultType &resultType, const QString &text);

// The text as a whole number ("[0-9]+" and within a signed 64-bit value), and as a date.
std::optional<qint64> numberOfText(const QString &text);
std::optional<QDate> dateOfText(const QString &text);

// The rows for \a text, empty for an empty text. Hard assertions: a link result type has a link
// type ("Unexpected invalid link type: %lu"), a relation result type a relation type.
QList<VKTQuerySuggestionRow> suggestions(const VKTResultType &resultType, const QString &text,
                                         Platform::ManagedObjectContext *context);

} // namespace VKTQuerySuggestions
