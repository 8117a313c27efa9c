#pragma once

#include "Presentation/VKTTextContentView_p.h"

#include <QImage>
#include <QString>
#include <QStringList>

class VKTMemo;

/*!
    \brief The presentation of memos: their text-content face (the plain text, searches that
    answer code-unit locators in it, highlighted snippets), and their list presentation (display
    name, icon, loadability, groundedness and density with their valid forms, groups as text).

    The plain forms of the counts and the groups are the last computed results of the memo's
    derived relationships; the valid forms bring the query context up to date first (the caller
    waits), for exports.

    \note Thread: the memo's context's queue.
*/
namespace VKTMemoView {

// Always true: a memo holds text.
bool hasTextContent(const VKTMemo &memo);
// The stored plainText.
QString textContent(const VKTMemo &memo);
// Its length in UTF-16 code units.
qint64 textLength(const VKTMemo &memo);
// The plain text itself: equal texts share cached derived content.
QString textContentCacheKey(const VKTMemo &memo);
// Searches of the plain text (VKTTextContentView): none for an empty text or a null
// expression, or (with \a error set) when the match engine gave up on a match, else code-unit
// locators in the order found. Options other than case-insensitive,
// literal and diacritic-insensitive are ignored.
std::optional<VKTTextContentView::Locators>
locatorsForText(const VKTMemo &memo, const QString &text, unsigned options, unsigned selectionType);
std::optional<VKTTextContentView::Locators>
locatorsForRegularExpression(const VKTMemo &memo, const Platform::RegularExpression *expression,
                             unsigned contextType, unsigned extentionType,
                             Platform::Error *error = nullptr);
// The snippet of a code-unit locator's range in the plain text; none for any other locator.
std::optional<Platform::AttributedString>
highlightedResultForLocator(const VKTMemo &memo, const VKTLocator *locator, bool selected);

// The memo's name.
QString displayName(const VKTMemo &memo);
// "VKTNewIcon_Memo_Commented" with at least one comment, else "VKTNewIcon_Memo", 16 × 16.
QImage iconImage(const VKTMemo &memo);
// The icon name of iconImage().
QString iconName(const VKTMemo &memo);
// Whether the main content of the memo's content handle is of the current text dialect; false
// without handle or content.
bool isLoadable(VKTMemo &memo);
// Quotations linked to the memo, and codes linked to it; the valid forms validate first.
quint64 groundedness(VKTMemo &memo);
quint64 validGroundedness(VKTMemo &memo);
quint64 density(VKTMemo &memo);
quint64 validDensity(VKTMemo &memo);
// The titles of the memo's groups in the default order of memo groups, joined by ", ".
QString groupsAsString(VKTMemo &memo);
QString validGroupsAsString(VKTMemo &memo);

// The keys whose changes change the derived key \a key ("textContent", "iconImage", ...).
QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTMemoView
