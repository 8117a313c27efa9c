/*
 * Answers how a memo appears in lists and how its text is searched. The text functions start from
 * the memo's plain text, so the locators found by a search and the snippets cut for them refer to
 * the same string. Counts and group titles come from the memo's queries, in a plain and a valid
 * form. keyPathsForValuesAffectingKey() names what these results depend on and has to be kept in
 * step with the functions above it.
 */
#include "Presentation/VKTMemo+VKTView.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTMemo+VKTQueries.h"

using namespace Qt::StringLiterals;

namespace VKTMemoView {

bool hasTextContent(const VKTMemo &)
{
    return true;
}

QString textContent(const VKTMemo &memo)
{
    return memo.plainText();
}

qint64 textLength(const VKTMemo &memo)
{
    // A character outside the basic plane, such as an emoji, counts as two.
    return textContent(memo).size();
}

QString textContentCacheKey(const VKTMemo &memo)
{
    return memo.plainText();
}

// The locators hold positions in the text as it is now. They fit highlightedResultForLocator()
// only while the memo's text stays unchanged between the two calls.
std::optional<VKTTextContentView::Locators>
locatorsForText(const VKTMemo &memo, const QString &text, unsigned options, unsigned selectionType)
{
    return VKTTextContentView::locatorsForText(textContent(memo), text, options, selectionType);
}

std::optional<VKTTextContentView::Locators>
locatorsForRegularExpression(const VKTMemo &memo, const Platform::RegularExpression *expression,
                             unsigned contextType, unsigned extentionType, Platform::Error *error)
{
    return VKTTextContentView::locatorsForRegularExpression(textContent(memo), expression,
                                                            contextType, extentionType, error);
}

std::optional<Platform::AttributedString>
highlightedResultForLocator(const VKTMemo &memo, const VKTLocator *locator, bool selected)
{
    return VKTTextContentView::highlightedResultForLocator(textContent(memo), locator, selected);
}

QString displayName(const VKTMemo &memo)
{
    return memo.name();
}

QString iconName(const VKTMemo &memo)
{
    // Only the presence of comments decides the icon, which is why "iconImage" lists "comments" as
    // its dependency below.
    return memo.comments().isEmpty() ? u"VKTNewIcon_Memo"_s : u"VKTNewIcon_Memo_Commented"_s;
}

QImage iconImage(const VKTMemo &memo)
{
    return VKTEntityIcons::namedIcon(iconName(memo));
}

bool isLoadable(VKTMemo &memo)
{
    VKTContentHandle *handle = memo.contentHandle();
    const VKTContent *content = handle ? handle->mainContent() : nullptr;
    // The null test must come first: a missing handle also leaves content null, so both cases end
    // here as false.
    return content && content->type() == VKTPresentationSupport::currentTextDialectType();
}

quint64 groundedness(VKTMemo &memo)
{
    return VKTMemoQueries::linkedWithQuotationsCount(&memo);
}

quint64 validGroundedness(VKTMemo &memo)
{
    // Counts through the query term instead of reading the stored count, as groundedness() does.
    return VKTPresentationSupport::validCount(
        VKTMemoQueries::linkedWithQuotationsComputationQueryTerm(&memo));
}

quint64 density(VKTMemo &memo)
{
    return VKTMemoQueries::linkedWithTagsCount(&memo);
}

quint64 validDensity(VKTMemo &memo)
{
    return VKTPresentationSupport::validCount(
        VKTMemoQueries::linkedWithTagsComputationQueryTerm(&memo));
}

QString groupsAsString(VKTMemo &memo)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::allGroups(&memo),
                                                VKTEntityTypeMemo);
}

QString validGroupsAsString(VKTMemo &memo)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::validAllGroups(&memo),
                                                VKTEntityTypeMemo);
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"textContent"_s)
        return { u"plainText"_s };
    // Refers to another derived key: "textLength" leads to "textContent", which in turn leads to
    // "plainText".
    if (key == u"textLength"_s)
        return { u"textContent"_s };
    if (key == u"iconImage"_s)
        return { u"comments"_s };
    if (key == u"groundedness"_s)
        return { u"linkedWithQuotationsCount"_s };
    // The path goes through the query term to its validated results, matching what
    // validGroundedness() counts; the plain key watches the count instead.
    if (key == u"validGroundedness"_s)
        return { u"linkedWithQuotationsComputationQueryTerm.validResultIDs"_s };
    if (key == u"density"_s)
        return { u"linkedWithTagsCount"_s };
    if (key == u"validDensity"_s)
        return { u"linkedWithTagsComputationQueryTerm.validResultIDs"_s };
    if (key == u"groupsAsString"_s)
        return { u"allGroups"_s };
    if (key == u"validGroupsAsString"_s)
        return { u"validAllGroups"_s };
    // A key not listed above gets an empty list, not an error.
    return {};
}

} // namespace VKTMemoView
