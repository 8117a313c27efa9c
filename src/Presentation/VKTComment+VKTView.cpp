#include "Presentation/VKTComment+VKTView.h"

#include "ModelKit/Model/VKTComment.h"

using namespace Qt::StringLiterals;

namespace VKTCommentView {

bool hasTextContent(const VKTComment &)
{
    return true;
}

QString textContent(const VKTComment &comment)
{
    return comment.plainText();
}

qint64 textLength(const VKTComment &comment)
{
    return textContent(comment).size();
}

QString textContentCacheKey(const VKTComment &comment)
{
    return comment.plainText();
}

std::optional<VKTTextContentView::Locators> locatorsForText(const VKTComment &comment,
                                                            const QString &text, unsigned options,
                                                            unsigned selectionType)
{
    return VKTTextContentView::locatorsForText(textContent(comment), text, options, selectionType);
}

std::optional<VKTTextContentView::Locators>
locatorsForRegularExpression(const VKTComment &comment,
                             const Platform::RegularExpression *expression, unsigned contextType,
                             unsigned extentionType, Platform::Error *error)
{
    return VKTTextContentView::locatorsForRegularExpression(textContent(comment), expression,
                                                            contextType, extentionType, error);
}

std::optional<Platform::AttributedString>
highlightedResultForLocator(const VKTComment &comment, const VKTLocator *locator, bool selected)
{
    return VKTTextContentView::highlightedResultForLocator(textContent(comment), locator, selected);
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"textContent"_s)
        return { u"plainText"_s };
    if (key == u"textLength"_s)
        return { u"textContent"_s };
    return {};
}

} // namespace VKTCommentView
