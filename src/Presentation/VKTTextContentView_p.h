#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Error;
class RegularExpression;
} // namespace Platform

/*!
    The text-content face shared by memos and comments: searches in the stored plain text that
    answer code-unit locators, and the highlighted snippet of one of them.
*/
namespace VKTTextContentView {

using Locators = QList<std::shared_ptr<const VKTLocator>>;

// The search options a left-to-right search honours: case-insensitive (1), literal (2) and
// diacritic-insensitive (128). Backwards (4), anchored (8) and regular-expression (1024) searches
// would stop the left-to-right loop after one hit or search another language, so they are masked.
inline constexpr unsigned honouredSearchOptions = 1u | 2u | 128u;

// How the searches of documents and quotations find their hits: each range of the hits in
// \a haystack, in order, handed to \a report. False, with \a error set, when the search stopped
// before the end of the text for another reason than a cancellation (a regular expression whose
// match took too many steps): the hits reported are then not all there are.
using RangeEnumeration = std::function<bool(const QString &haystack,
                                            const std::function<void(Platform::Range)> &report,
                                            Platform::Error *error)>;
// The hits of \a text brought to NFC (as the searched texts are), with the honoured options
// only and unit types above 6 read as 0; a null function for an empty \a text.
RangeEnumeration textSearchEnumeration(const QString &text, quint64 options, quint64 selectionType);
// The hits of \a expression, unit types above 6 read as 0; a null function for a null
// \a expression.
RangeEnumeration regularExpressionSearchEnumeration(const Platform::RegularExpression *expression,
                                                    quint64 contextType, quint64 extentionType);

// None for an empty \a text; else one code-unit locator per hit, in order (empty when none).
std::optional<Locators> locatorsForText(const QString &plainText, const QString &text,
                                        unsigned options, unsigned selectionType);
// None for a null \a expression; else one code-unit locator per hit, in order. None, with
// \a error set, when the match engine gave up on a match (too many steps): never a partial list.
std::optional<Locators> locatorsForRegularExpression(const QString &plainText,
                                                     const Platform::RegularExpression *expression,
                                                     unsigned contextType, unsigned extentionType,
                                                     Platform::Error *error = nullptr);
// The snippet of a code-unit locator's range; none for any other locator or none.
std::optional<Platform::AttributedString>
highlightedResultForLocator(const QString &plainText, const VKTLocator *locator, bool selected);

} // namespace VKTTextContentView
