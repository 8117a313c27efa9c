/*
 * Picks an English text pattern for the kind of list from constant tables, has it localized and
 * fills its %lu marks with counts. formatForResultType() does the choosing, and
 * titleOfResultsRow() fills whatever text the localization returned. The tables are indexed by the
 * type numbers themselves, so the order of their entries is part of the lookup, and an entry
 * without texts marks a number that has none.
 */
#include "EntityLists/VKTEntitiesResultsRow.h"

#include "Common/NSString+VKTLocalization.h"

#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

// Both texts are set or both are null, and nounAt() tests only the first. full has two %lu, the
// filtered count before the total; short_ has one.
struct Noun
{
    const char *full;
    const char *short_;
};

// The plural nouns of the texts, by entity type (index), link type and relation type.
constexpr Noun kEntityNouns[] = {
    { nullptr, nullptr },
    { "Result: %lu of %lu Project(s)", "%lu Project(s)" },
    { "Result: %lu of %lu Media", "%lu Media" },
    { "Result: %lu of %lu Document(s)", "%lu Document(s)" },
    { "Result: %lu of %lu User(s)", "%lu User(s)" },
    { "Result: %lu of %lu Layer(s)", "%lu Layer(s)" },
    { "Result: %lu of %lu Quotation(s)", "%lu Quotation(s)" },
    { "Result: %lu of %lu Memo(s)", "%lu Memo(s)" },
    { "Result: %lu of %lu Code(s)", "%lu Code(s)" },
    { nullptr, nullptr }, // links: by link type
    { nullptr, nullptr }, // relations: by relation type
    { "Result: %lu of %lu Group(s)", "%lu Group(s)" },
    { "Result: %lu of %lu Network(s)", "%lu Network(s)" },
    { "Result: %lu of %lu Querie(s)", "%lu Querie(s)" },
    { nullptr, nullptr },
    { "Result: %lu of %lu Timestamp(s)", "%lu Timestamp(s)" },
};

// The position is the link type: 5 gives the Memo Code texts. The null entry at 4 holds its place;
// without it 5 would give Memo Quotation and 7 nothing.
constexpr Noun kLinkNouns[] = {
    { nullptr, nullptr },
    { "Result: %lu of %lu Code Code Link(s)", "%lu Code Code Link(s)" },
    { "Result: %lu of %lu Quotation Quotation Link(s)", "%lu Quotation Quotation Link(s)" },
    { "Result: %lu of %lu Code Quotation Link(s)", "%lu Code Quotation Link(s)" },
    { nullptr, nullptr },
    { "Result: %lu of %lu Memo Code Link(s)", "%lu Memo Code Link(s)" },
    { "Result: %lu of %lu Memo Quotation Link(s)", "%lu Memo Quotation Link(s)" },
    { "Result: %lu of %lu Memo Memo Link(s)", "%lu Memo Memo Link(s)" },
};

constexpr Noun kRelationNouns[] = {
    { nullptr, nullptr },
    { "Result: %lu of %lu Code Code Relation(s)", "%lu Code Code Relation(s)" },
    { "Result: %lu of %lu Quotation Quotation Relation(s)", "%lu Quotation Quotation Relation(s)" },
    { "Result: %lu of %lu Code Quotation Relation(s)", "%lu Code Quotation Relation(s)" },
    { nullptr, nullptr },
    { "Result: %lu of %lu Memo Code Relation(s)", "%lu Memo Code Relation(s)" },
    { "Result: %lu of %lu Memo Quotation Relation(s)", "%lu Memo Quotation Relation(s)" },
    { "Result: %lu of %lu Memo Memo Relation(s)", "%lu Memo Memo Relation(s)" },
};

template<size_t N> const Noun *nounAt(const Noun (&nouns)[N], quint64 index)
{
    // The bound is tested first, so an index past the table never reads it. Link type 8, one past
    // the eight entries, answers null just like the gap at 4.
    if (index >= N || !nouns[index].full)
        return nullptr;
    return &nouns[index];
}

// The English text is the lookup key as well as the second argument, so rewording a table entry
// also changes its key.
QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The timestamp texts live in the list's own table: its keys carry the table's name.
QString localizedInListTable(const char *english)
{
    const QByteArray key = QByteArrayLiteral("VKTEntitiesArea_.") + english;
    return VKTLocalization::VKTLocalizedString(key.constData(), QString::fromUtf8(english));
}

} // namespace

namespace VKTEntitiesResultsRow {

QString formatForResultType(const VKTResultType &resultType, bool oneColumnMode)
{
    const Noun *noun = nullptr;
    QString unexpected;
    // Types 9 and 10 cover several kinds each, so a second number picks the text: entity type 9
    // with link type 1 gives the Code Code Link(s) texts.
    switch (resultType.entityType) {
    case 9:
        noun = nounAt(kLinkNouns, resultType.linkType);
        unexpected = u"Unexpected link type: %1"_s;
        break;
    case 10:
        noun = nounAt(kRelationNouns, resultType.relationType);
        unexpected = u"Unexpected relation type: %1"_s;
        break;
    default:
        noun = nounAt(kEntityNouns, resultType.entityType);
        unexpected = u"Unexpected entity type: %1"_s;
        break;
    }
    // A list of a kind without text still shows its counts rather than stopping the program.
    // The numbers, not the names: the naming functions stop at types without a name.
    const QString name = u"{%1, %2, %3, %4}"_s.arg(resultType.entityType)
                             .arg(resultType.itemEntityType)
                             .arg(resultType.linkType)
                             .arg(resultType.relationType);
    TAVREL_SOFT_ASSERT_MSG(noun != nullptr, unexpected.arg(name),
                           return oneColumnMode ? localized("%lu Entities")
                                                : localized("Result: %lu of %lu Entities"));
    const char *text = oneColumnMode ? noun->short_ : noun->full;
    if (resultType.entityType == 15)
        return localizedInListTable(text);
    return localized(text);
}

QString titleOfResultsRow(const VKTResultType &resultType, bool oneColumnMode,
                          quint64 numberOfFilteredEntities, quint64 numberOfEntities)
{
    QString text = formatForResultType(resultType, oneColumnMode);
    // The count replaces the first mark, so the second search finds the next one: 3 and 12 turn
    // "Result: %lu of %lu Code(s)" into "Result: 3 of 12 Code(s)". A translation must therefore
    // keep the filtered count first; a missing mark only leaves its count out.
    const qsizetype first = text.indexOf(u"%lu"_s);
    if (first >= 0)
        text.replace(first, 3, QString::number(numberOfFilteredEntities));
    if (!oneColumnMode) {
        const qsizetype second = text.indexOf(u"%lu"_s);
        if (second >= 0)
            text.replace(second, 3, QString::number(numberOfEntities));
    }
    return text;
}

} // namespace VKTEntitiesResultsRow
