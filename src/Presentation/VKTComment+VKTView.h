#pragma once

#include "Presentation/VKTTextContentView_p.h"

#include <QString>
#include <QStringList>

class VKTComment;

/*!
    \brief The text-content face of comments, as for memos (VKTMemoView).

    \note Thread: the comment's context's queue.
*/
namespace VKTCommentView {

bool hasTextContent(const VKTComment &comment);
QString textContent(const VKTComment &comment);
qint64 textLength(const VKTComment &comment);
QString textContentCacheKey(const VKTComment &comment);
std::optional<VKTTextContentView::Locators> locatorsForText(const VKTComment &comment,
                                                            const QString &text, unsigned options,
                                                            unsigned selectionType);
std::optional<VKTTextContentView::Locators>
locatorsForRegularExpression(const VKTComment &comment,
                             const Platform::RegularExpression *expression, unsigned contextType,
                             unsigned extentionType, Platform::Error *error = nullptr);
std::optional<Platform::AttributedString>
highlightedResultForLocator(const VKTComment &comment, const VKTLocator *locator, bool selected);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTCommentView
