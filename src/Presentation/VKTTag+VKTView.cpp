/*
 * Presents a code to lists, exports and name suggestions, with values computed on each call and
 * nothing cached here. Counts and groups come in pairs: the plain getter reads the query layer's
 * present result, and its valid twin goes through a computation query term or the valid group
 * list. The title builder combines colour chip, name and plain count, and the plain attributed
 * name is a special case of it. The key table at the end must follow any change in what a getter
 * reads.
 */
#include "Presentation/VKTTag+VKTView.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/TextSearch.h"

using namespace Qt::StringLiterals;

namespace {

QImage tagViewIcon(const VKTTag &tag, bool dimmed)
{
    return VKTEntityIcons::namedIcon(VKTTagView::iconName(tag, dimmed));
}

} // namespace

namespace VKTTagView {

QString iconName(const VKTTag &tag, bool dimmed)
{
    return VKTEntityIcons::iconName(u"Code"_s, tag.queryTerm() != nullptr,
                                    !tag.comments().isEmpty(), dimmed);
}

QString displayName(const VKTTag &tag)
{
    return tag.name();
}

QImage iconImage(const VKTTag &tag)
{
    return tagViewIcon(tag, false);
}

QImage disabledIconImage(const VKTTag &tag)
{
    return tagViewIcon(tag, true);
}

Platform::AttributedString attributedName(VKTTag &tag)
{
    // Width 0 puts the right tab stop at 0, so this form is not laid out for a particular column.
    return attributedTitleWithHighlightedString(tag, {}, false, 0.0);
}

QImage colorDotImage(const VKTTag &tag)
{
    return VKTEntityView::imageForColor(tag.color());
}

quint64 groundedness(VKTTag &tag)
{
    return VKTTagQueries::linkedWithQuotationsCount(&tag);
}

quint64 validGroundedness(VKTTag &tag)
{
    // Hands over the computation term instead of a finished number, because validCount() has to
    // bring the result up to date before counting. This can make the caller wait, unlike
    // groundedness().
    return VKTPresentationSupport::validCount(
        VKTTagQueries::linkedWithQuotationsComputationQueryTerm(&tag));
}

quint64 density(VKTTag &tag)
{
    return VKTTagQueries::linkedWithTagsCount(&tag);
}

quint64 validDensity(VKTTag &tag)
{
    return VKTPresentationSupport::validCount(
        VKTTagQueries::linkedWithTagsComputationQueryTerm(&tag));
}

quint64 groupCount(VKTTag &tag)
{
    return VKTEntityQueries::allGroupsCount(&tag);
}

quint64 validGroupCount(VKTTag &tag)
{
    return VKTPresentationSupport::validCount(
        VKTEntityQueries::allGroupsComputationQueryTerm(&tag));
}

QString groupsAsString(VKTTag &tag)
{
    // The entity type selects the order in which the titles are joined; the valid variant passes
    // the same one, so both texts are ordered alike.
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::allGroups(&tag),
                                                VKTEntityTypeTag);
}

QString validGroupsAsString(VKTTag &tag)
{
    return VKTPresentationSupport::joinedTitles(VKTEntityQueries::validAllGroups(&tag),
                                                VKTEntityTypeTag);
}

QUuid colorByUUID(const VKTTag &tag)
{
    const VKTColor *color = tag.color();
    // A null UUID stands for "no colour", so callers need no separate check for one.
    return color ? color->UUID() : QUuid();
}

void setColorByUUID(VKTTag &tag, const QUuid &uuid)
{
    tag.setColor(VKTPresentationSupport::colorWithUUID(tag.managedObjectContext(), uuid));
}

// Builds the text first and lays the attributes over it afterwards. The order matters: later
// foreground colours replace earlier ones, so the grey of the count, the white of a selection and
// the highlight must be applied in this sequence.
Platform::AttributedString attributedTitleWithHighlightedString(VKTTag &tag,
                                                                const QString &highlight,
                                                                bool selected, double width)
{
    Platform::AttributedString title
        = VKTEntityView::attributedStringWithImage(VKTEntityView::imageForColor(tag.color()));
    title.append(Platform::AttributedString(u" "_s + tag.name()));
    // The tab carries the count to the right tab stop set below, and the grey is attached to this
    // piece alone. The count is the plain one, so building a title does not wait for queries to be
    // brought up to date.
    title.append(
        Platform::AttributedString(u" \t"_s + QString::number(qint64(groundedness(tag))),
                                   { { Platform::ForegroundColorAttributeName,
                                       VKTInterfaceColor::calibratedWhite_0_7_alpha_1_0() } }));

    Platform::ParagraphStyle style;
    // Cutting in the middle keeps both ends of a long title visible, the start of the name as well
    // as the count.
    style.setLineBreakMode(Platform::LineBreakMode::ByTruncatingMiddle);
    style.setTabStops({ Platform::TextTab { Platform::TextAlignment::Right,
                                            VKTEntityView::rightTabStopLocation(width) } });
    // Set only after the last append, so that range() covers the chip, the name and the count.
    title.addAttribute(Platform::ParagraphStyleAttributeName, QVariant::fromValue(style),
                       title.range());
    // White covers the whole title and so replaces the grey of the count too. It has to come
    // before the highlight, which it would otherwise paint over.
    if (selected) {
        title.addAttribute(Platform::ForegroundColorAttributeName, VKTInterfaceColor::white(),
                           title.range());
    }
    if (!highlight.isEmpty()) {
        // The whole title is searched, count included, and the first hit wins. For the name "Plan"
        // with count 12, the highlight "12" colours the count; for "Phase 12" it colours the name,
        // which stands earlier.
        const Platform::Range found = Platform::rangeOfString(
            title.string(), highlight, Platform::CaseInsensitiveSearch, title.range());
        if (!found.isNotFound() && found.length > 0) {
            title.addAttribute(
                Platform::ForegroundColorAttributeName,
                selected
                    ? VKTInterfaceColor::calibratedRed_1_0_green_1_0_blue_1_0_alpha_0_8()
                    : VKTInterfaceColor::calibratedRed_0_153_green_0_447_blue_0_753_alpha_1_0(),
                found);
        }
    }
    return title;
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"iconImage"_s)
        return { u"comments"_s };
    // Refers to the other icon's key instead of repeating "comments", so the dependencies of both
    // icons are kept in one place.
    if (key == u"disabledIconImage"_s)
        return { u"iconImage"_s };
    if (key == u"attributedName"_s)
        return { u"name"_s, u"color"_s };
    if (key == u"colorDotImage"_s || key == u"colorByUUID"_s)
        return { u"color"_s };
    if (key == u"groundedness"_s)
        return { u"linkedWithQuotationsCount"_s };
    // The valid forms follow the result IDs of the computation term they count, whereas the plain
    // forms follow the count keys of the query layer.
    if (key == u"validGroundedness"_s)
        return { u"linkedWithQuotationsComputationQueryTerm.validResultIDs"_s };
    if (key == u"density"_s)
        return { u"linkedWithTagsCount"_s };
    if (key == u"validDensity"_s)
        return { u"linkedWithTagsComputationQueryTerm.validResultIDs"_s };
    if (key == u"groupCount"_s)
        return { u"allGroupsCount"_s };
    if (key == u"validGroupCount"_s)
        return { u"allGroupsComputationQueryTerm.validResultIDs"_s };
    if (key == u"groupsAsString"_s)
        return { u"allGroups"_s };
    if (key == u"validGroupsAsString"_s)
        return { u"validAllGroups"_s };
    return {};
}

} // namespace VKTTagView
