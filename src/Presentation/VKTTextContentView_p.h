#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class RegularExpression;
}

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

// None for an empty \a text; else one code-unit locator per hit, in order (empty when none).
std::optional<Locators> locatorsForText(const QString &plainText, const QString &text,
                                        unsigned options, unsigned selectionType);
// None for a null \a expression; else one code-unit locator per hit, in order.
std::optional<Locators> locatorsForRegularExpression(const QString &plainText,
                                                     const Platform::RegularExpression *expression,
                                                     unsigned contextType, unsigned extentionType);
// The snippet of a code-unit locator's range; none for any other locator or none.
std::optional<Platform::AttributedString>
highlightedResultForLocator(const QString &plainText, const VKTLocator *locator, bool selected);

} // namespace VKTTextContentView
