/*
 * Turns a grouping number and a result type into what a grouped list needs: the key path that
 * yields the group values, the result type and order of those values, and the titles. The number
 * ties the parts together, since it indexes the text table and selects the cases of the switches,
 * so all of them must agree on it. The natural path runs from the offered groupings to the key
 * path, then to the order and the title of each value. A grouping other than 0 is offered exactly
 * when it has a key path for the type. No state is kept between calls.
 */
#include "Presentation/VKTEntity+VKTGrouping.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTValueTransformerText_p.h"

#include <iterator>

using namespace Qt::StringLiterals;

namespace VKTEntityGroupings {

namespace {

// The texts of one grouping, stored untranslated because they also serve as localization keys. The
// last one titles the group of entities that have no value; it is empty for groupings 0, 4 and 12.
struct GroupingTexts
{
    const char *title;
    const char *button;
    const char *sentence;
    const char *noValue;
};

// A row's position is its grouping number, so moving or removing a row would shift every later
// number away from the switches below: row 7 is "Type", and case 7 answers "rendererType". Row 1
// is needed although allGroupings() leaves it out, as it keeps 2 to 17 in place and can still be
// asked for by number.
constexpr GroupingTexts groupingTexts[] = {
    { "Nothing", "Grouped by Nothing", "grouped by Nothing", "" },
    { "Entity", "Grouped by Entity", "grouped by Entities", "No entity" },
    { "Codes", "Grouped by Codes", "grouped by Codes", "No code" },
    { "Code groups", "Grouped by Code groups", "grouped by Code groups", "No code group" },
    { "Smart codes", "Grouped by Smart codes", "grouped by Smart codes", "" },
    { "Documents", "Grouped by Documents", "grouped by Documents", "No document" },
    { "Document groups", "Grouped by Document Groups", "grouped by Document Groups",
      "No document group" },
    { "Type", "Grouped by Type", "grouped by Type", "No content type" },
    { "Memos", "Grouped by Memos", "grouped by Memos", "No memo" },
    { "Memo groups", "Grouped by Memo groups", "grouped by Memo groups", "No memo group" },
    { "Networks", "Grouped by Networks", "grouped by Networks", "No network" },
    { "Network groups", "Grouped by Network groups", "grouped by Network groups",
      "No network group" },
    { "Smart groups", "Grouped by Smart groups", "grouped by Smart groups", "" },
    { "Relation", "Grouped by Relation", "grouped by Relation", "No relation" },
    { "Source", "Grouped by Source", "grouped by Source", "No source" },
    { "Target", "Grouped by Target", "grouped by Target", "No target" },
    { "Creating User", "Grouped by Creating User", "grouped by Creating User", "No creator" },
    { "Modifying User", "Grouped by Modifying User", "grouped by Modifying User", "No modifier" },
};
// 18, one more than the highest grouping, and the bound to check before indexing the table. A row
// added at the end raises it, and allGroupings() then includes the new number.
constexpr VKTEntityGrouping groupingCount = std::size(groupingTexts);

QString localized(const char *text)
{
    return VKTLocalization::VKTLocalizedString(text, QString::fromUtf8(text));
}

// Numbers inside names compare by value, so "Code 2" comes before "Code 10".
Platform::SortDescriptor byName()
{
    return Platform::SortDescriptor(
        u"name"_s, true, Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive);
}

// Moves an order to a related object: "number" with the prefix "target." becomes "target.number",
// while direction and comparison stay as they were. The prefix must bring its own dot. An empty
// list stays empty.
QList<Platform::SortDescriptor> prefixed(const QList<Platform::SortDescriptor> &descriptors,
                                         const QString &prefix)
{
    QList<Platform::SortDescriptor> result;
    result.reserve(descriptors.size());
    for (const Platform::SortDescriptor &descriptor : descriptors)
        result.append(Platform::SortDescriptor(prefix + descriptor.key(), descriptor.ascending(),
                                               descriptor.comparison()));
    return result;
}

// The pair of a derived relationship: last computed result, or computed on the spot.
QString derived(const QString &key, bool immediateResults)
{
    if (!immediateResults)
        return key;
    // Only the last part of a path gets the "valid" form: "layer.document.memberOfGroups" becomes
    // "layer.document.validMemberOfGroups". Without a dot the index is -1, so the part before it
    // is empty and the whole key is changed: "usedTags" becomes "validUsedTags".
    const qsizetype dot = key.lastIndexOf(u'.');
    const QString last = key.mid(dot + 1);
    return key.left(dot + 1) + u"valid"_s + last.left(1).toUpper() + last.mid(1);
}

// A quotation without a layer or document counts as document 0, so its plain title starts with
// "0:" instead of failing.
quint64 documentNumberOfQuotation(const VKTQuotation *quotation)
{
    const VKTLayer *layer = quotation->layer();
    const VKTDocument *document = layer ? layer->document() : nullptr;
    return document ? document->numberValue() : 0;
}

} // namespace

std::optional<QList<Platform::SortDescriptor>>
defaultSortDescriptorsForResultType(const VKTResultType &resultType)
{
    switch (resultType.entityType) {
    case VKTEntityTypeDocument:
        return QList { Platform::SortDescriptor(u"number"_s) };
    case VKTEntityTypeQuotation:
        return QList { Platform::SortDescriptor(u"sortableObject"_s) };
    case VKTEntityTypeLink: {
        // The function calls itself for each end and joins the two orders. The source's keys come
        // first, so the target decides only between links whose sources compare equal. An end type
        // without a default order adds no keys.
        QList<Platform::SortDescriptor> result;
        const VKTEntityType source = VKTLinkSourceTypeFromLinkType(resultType.linkType);
        const VKTEntityType target = VKTLinkTargetTypeFromLinkType(resultType.linkType);
        // A link type without ends (0, 4) has no link class: its ends order by name.
        result += prefixed(defaultSortDescriptorsForResultType(VKTResultTypeWithEntityType(source))
                               .value_or(QList<Platform::SortDescriptor>()),
                           u"source."_s);
        result += prefixed(defaultSortDescriptorsForResultType(VKTResultTypeWithEntityType(target))
                               .value_or(QList<Platform::SortDescriptor>()),
                           u"target."_s);
        return result;
    }
    default:
        // Every type up to the limit that has no case of its own is ordered by name; only types
        // beyond it have no order.
        if (resultType.entityType > VKTEntityTypeSynchroEntry)
            return std::nullopt;
        return QList { byName() };
    }
}

// A result type without a default order gives an empty list here, so a caller cannot tell it from
// an order without keys, as it can with defaultSortDescriptorsForResultType().
QList<Platform::SortDescriptor>
defaultSortDescriptorsForDirectedLinkWithTargetResultType(const VKTResultType &resultType)
{
    return prefixed(
        defaultSortDescriptorsForResultType(resultType).value_or(QList<Platform::SortDescriptor>()),
        u"target."_s);
}

QHash<QByteArray, QSet<VKTEntity *>> sortEntitiesByResultType(const QList<VKTEntity *> &entities)
{
    QHash<QByteArray, QSet<VKTEntity *>> result;
    result.reserve(15);
    for (VKTEntity *entity : entities) {
        // A null entry has to be dropped before its result type is read. An entity listed twice is
        // kept once, because the values are sets.
        if (!entity)
            continue;
        // The result type is boxed into bytes to serve as the hash key; entities with equal bytes
        // share one set.
        const QByteArray key
            = VKTResultTypeBoxing::bytesWithResultType(VKTResultTypeFromEntity(entity));
        auto found = result.find(key);
        if (found == result.end()) {
            found = result.insert(key, {});
            // Reserves for the case that all entities have the same type, so no set has to grow
            // while it is filled. With many types this costs memory in each set.
            found->reserve(entities.size());
        }
        found->insert(entity);
    }
    return result;
}

QList<VKTEntityGrouping> allGroupings()
{
    QList<VKTEntityGrouping> result { 0 };
    // 0 is already in the list and 1 is skipped, which leaves 17 of the 18 rows.
    for (VKTEntityGrouping grouping = 2; grouping < groupingCount; ++grouping)
        result.append(grouping);
    return result;
}

QList<VKTEntityGrouping> groupingsForResultType(const VKTResultType &resultType)
{
    QList<VKTEntityGrouping> result;
    for (VKTEntityGrouping grouping : allGroupings()) {
        // Grouping 0 has no key path and must be let in explicitly. A list of documents gets 0, 2,
        // 3, 6, 7, 16 and 17. The false flag does not affect the outcome, since it changes only
        // the spelling of a path, not whether there is one.
        if (grouping == 0 || !keyPathForGrouping(grouping, resultType, false).isNull())
            result.append(grouping);
    }
    return result;
}

QString titleForGrouping(VKTEntityGrouping grouping)
{
    if (grouping >= groupingCount)
        return {};
    // "No grouping" has its own second text here, unlike the other titles, which pass the table
    // text for both arguments.
    if (grouping == 0)
        return VKTLocalization::VKTLocalizedString("Nothing", u"No Grouping"_s);
    return localized(groupingTexts[grouping].title);
}

QString buttonTitleForGrouping(VKTEntityGrouping grouping)
{
    return grouping < groupingCount ? localized(groupingTexts[grouping].button) : QString();
}

QString sentenceTitleForGrouping(VKTEntityGrouping grouping)
{
    return grouping < groupingCount ? localized(groupingTexts[grouping].sentence) : QString();
}

// A null result means that lists of this type cannot be grouped this way, and
// groupingsForResultType() relies on it. A new case here therefore also makes the grouping appear
// among those offered.
QString keyPathForGrouping(VKTEntityGrouping grouping, const VKTResultType &resultType,
                           bool immediateResults)
{
    // Answered before the type is looked at, so grouping 1 has a key path for every result type
    // although it is not offered.
    if (grouping == 1)
        return u"self"_s;
    const VKTEntityType type = resultType.entityType;
    // Called for 16 and 17 only, so anything but 16 means the modifying user here. Types outside
    // the list have no user key and give null.
    const auto userKey = [&]() -> QString {
        switch (type) {
        case VKTEntityTypeDocument:
        case VKTEntityTypeQuotation:
        case VKTEntityTypeMemo:
        case VKTEntityTypeTag:
        case VKTEntityTypeLink:
        case VKTEntityTypeRelation:
        case VKTEntityTypeGroup:
        case VKTEntityTypeNetwork:
            return grouping == 16 ? u"creatingUser"_s : u"modifyingUser"_s;
        default:
            return {};
        }
    };
    if (grouping == 16 || grouping == 17)
        return userKey();
    switch (type) {
    case VKTEntityTypeDocument:
        // A number without a case leaves the inner switch and ends at the null text at the bottom;
        // the other types work the same way.
        switch (grouping) {
        case 2:
            return derived(u"usedTags"_s, immediateResults);
        case 3:
            return derived(u"usedTagGroups"_s, immediateResults);
        case 6:
            return derived(u"memberOfGroups"_s, immediateResults);
        case 7:
            return u"rendererType"_s;
        }
        break;
    case VKTEntityTypeQuotation:
        switch (grouping) {
        case 2:
            return derived(u"linkedWithTags"_s, immediateResults);
        case 3:
            return derived(u"linkedWithTagGroups"_s, immediateResults);
        case 5:
            return u"layer.document"_s;
        case 6:
            // A quotation reaches the groups through its document, and derived() changes only the
            // last part of this path.
            return derived(u"layer.document.memberOfGroups"_s, immediateResults);
        case 7:
            return u"rendererType"_s;
        }
        break;
    case VKTEntityTypeMemo:
        if (grouping == 9)
            return derived(u"memberOfGroups"_s, immediateResults);
        break;
    case VKTEntityTypeTag:
        switch (grouping) {
        case 3:
            return derived(u"memberOfGroups"_s, immediateResults);
        case 4:
            return u"smart"_s;
        case 5:
            return derived(u"linkedInDocuments"_s, immediateResults);
        case 6:
            return derived(u"linkedInDocumentGroups"_s, immediateResults);
        }
        break;
    case VKTEntityTypeLink:
        switch (grouping) {
        case 13:
            return u"relation"_s;
        case 14:
            return u"source"_s;
        case 15:
            return u"target"_s;
        }
        break;
    case VKTEntityTypeGroup: {
        const VKTEntityType item = resultType.itemEntityType;
        // Groups can be grouped by their members only if the grouping names the members' own type.
        // For groups of documents, 5 gives "allEntities", while 2, 8 and 10 give null.
        if ((grouping == 2 && item == VKTEntityTypeTag)
            || (grouping == 5 && item == VKTEntityTypeDocument)
            || (grouping == 8 && item == VKTEntityTypeMemo)
            || (grouping == 10 && item == VKTEntityTypeNetwork))
            return derived(u"allEntities"_s, immediateResults);
        if (grouping == 12)
            return u"smart"_s;
        break;
    }
    case VKTEntityTypeNetwork:
        if (grouping == 11)
            return derived(u"memberOfGroups"_s, immediateResults);
        break;
    default:
        break;
    }
    return {};
}

// Describes the group values, not the entities being grouped: documents grouped by 2 give the type
// of tags, and grouped by 3 the type of tag groups.
VKTResultType resultTypeOfGrouping(VKTEntityGrouping grouping, const VKTResultType &resultType)
{
    switch (grouping) {
    case 1:
        return resultType;
    case 2:
        return VKTResultTypeWithEntityType(VKTEntityTypeTag);
    case 3:
        return VKTResultTypeWithItemEntityType(VKTEntityTypeTag);
    case 5:
        return VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    case 6:
        return VKTResultTypeWithItemEntityType(VKTEntityTypeDocument);
    case 8:
        return VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    case 9:
        return VKTResultTypeWithItemEntityType(VKTEntityTypeMemo);
    case 10:
        return VKTResultTypeWithEntityType(VKTEntityTypeNetwork);
    case 11:
        return VKTResultTypeWithItemEntityType(VKTEntityTypeNetwork);
    case 13:
        // Groupings 13 to 15 read the relation or the end from the link type, so the result type
        // passed in has to be that of the links being grouped.
        return VKTResultTypeWithRelationType(VKTRelationTypeFromLinkType(resultType.linkType));
    case 14:
        return VKTResultTypeWithEntityType(VKTLinkSourceTypeFromLinkType(resultType.linkType));
    case 15:
        return VKTResultTypeWithEntityType(VKTLinkTargetTypeFromLinkType(resultType.linkType));
    case 16:
    case 17:
        return VKTResultTypeWithEntityType(VKTEntityTypeUser);
    default:
        // Groupings 4, 7 and 12 end here because their values are flags or renderer types rather
        // than entities; 0 and numbers outside the table do as well.
        return VKTResultTypeUnknown;
    }
}

std::optional<QList<Platform::SortDescriptor>>
sortDescriptorsForGrouping(VKTEntityGrouping grouping, const VKTResultType &resultType)
{
    switch (grouping) {
    case 0:
        return std::nullopt;
    case 1:
        return defaultSortDescriptorsForResultType(resultType);
    case 4:
    case 12:
        // Descending order puts true before false, so the smart codes or smart groups come first.
        // The values are plain flags, hence the key "self".
        return QList { Platform::SortDescriptor(u"self"_s, false) };
    case 7:
        // Sorts by the stored renderer type, not by the translated word that titleForGrouping()
        // shows for it.
        return QList { Platform::SortDescriptor(
            u"self"_s, true,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive) };
    default:
        // The bound is checked before the type is derived; otherwise a number outside the table
        // would be treated as an unknown result type instead of having no order.
        if (grouping >= groupingCount)
            return std::nullopt;
        // The groups follow the default order of their own type: grouping 5 orders them by
        // document number, whatever the list contains.
        return defaultSortDescriptorsForResultType(resultTypeOfGrouping(grouping, resultType));
    }
}

Platform::AttributedString titleForGrouping(VKTEntityGrouping grouping, const QVariant &value,
                                            quint64 numberOfObjects, bool allowAttributed)
{
    if (grouping >= groupingCount)
        return {};
    // Tested before the switch, because an invalid value would otherwise read as false in
    // groupings 4 and 12. Codes missing from an entity give "No code" under grouping 2.
    if (!value.isValid())
        return Platform::AttributedString(localized(groupingTexts[grouping].noValue));
    switch (grouping) {
    case 0:
        return {};
    case 4: {
        // Twelve smart codes read "Smart codes  (12)". This is the only grouping whose title uses
        // the number of objects.
        const QString word = value.toBool() ? localized("Smart codes") : localized("Codes");
        const QString count = u"  (%1)"_s.arg(numberOfObjects);
        if (!allowAttributed)
            return Platform::AttributedString(word + count);
        const double size
            = VKTEntityView::systemFontSizeForControlSize(VKTEntityView::ControlSizeSmall);
        // The word is bold and the count regular and grey, both in the small control size;
        // appending a second string keeps the two sets of attributes apart.
        Platform::AttributedString title(
            word,
            { { Platform::FontAttributeName,
                QVariant::fromValue(
                    Platform::Font::systemFont(size).withTraits(Platform::Font::BoldTrait)) } });
        title.append(Platform::AttributedString(
            count,
            { { Platform::FontAttributeName,
                QVariant::fromValue(Platform::Font::systemFont(size)) },
              { Platform::ForegroundColorAttributeName,
                VKTInterfaceColor::calibratedWhite_0_475_alpha_1_0() } }));
        return title;
    }
    case 7:
        // A transformer that refuses the value gives the empty title, not an exception.
        return Platform::AttributedString(VKTValueTransformerText::transformedText(
            VKTValueTransformerText::rendererTypeTransformerName, value));
    case 12:
        // Stays plain and without a count even if attributed titles are allowed.
        return Platform::AttributedString(value.toBool() ? localized("Smart groups")
                                                         : localized("Groups"));
    default:
        break;
    }
    // The groupings left over have an entity as their value; a value of another kind gives the
    // empty title.
    const auto *entity = Platform::objectCast<VKTEntity>(value);
    if (!entity)
        return {};
    if (allowAttributed)
        return VKTEntityView::attributedTitleForEntity(entity, true, true, true, true,
                                                       VKTEntityView::ControlSizeSmall);
    const QString title = VKTEntityView::titleForEntity(entity);
    // Document 7 named "Interview" reads "7 Interview". The title is inserted last, so a "%1"
    // inside it is not taken for a placeholder.
    if (const auto *document = dynamic_cast<const VKTDocument *>(entity))
        return Platform::AttributedString(u"%1 %2"_s.arg(document->numberValue()).arg(title));
    // Quotation 3 of document 7 starts with "7:3". Here too the numbers go in before the title.
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return Platform::AttributedString(u"%1:%2 %3"_s.arg(documentNumberOfQuotation(quotation))
                                              .arg(quotation->numberValue())
                                              .arg(title));
    return Platform::AttributedString(title);
}

} // namespace VKTEntityGroupings
