/*
 * Maps the numeric entity, link and relation types to names and classes and builds, compares and
 * converts the four-number result type that combines them. Two constant tables, indexed by type
 * number, feed the lookups; model entity names come from a second step through the class name. A
 * result type holds an entity type plus at most one detail that suits it, a rule the checked
 * builder enforces and the comparison relies on. Conversions to a dictionary, raw bytes or a
 * variant carry all four numbers.
 */
#include "ModelKit/Model/VKTModelTypes.h"

#include "ModelKit/Model/Generated/VKTModelTables.h"
#include "Platform/Foundation/Assertions.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The row's position is its type number, so rows can't be reordered, and a new one goes at the end
// together with a higher lastEntityType.
struct EntityTypeRow
{
    const char16_t *name;
    const char16_t *className; // empty: no class of its own
};

// Indexed by entity type.
constexpr EntityTypeRow entityTypeRows[] = {
    { u"Unknown", u"" },
    { u"Project", u"VKTProject" },
    { u"Medium", u"VKTMedium" },
    { u"Document", u"VKTDocument" },
    { u"User", u"VKTUser" },
    { u"Layer", u"VKTLayer" },
    { u"Quotation", u"VKTQuotation" },
    { u"Memo", u"VKTMemo" },
    { u"Tag", u"VKTTag" },
    { u"Link", u"" },
    { u"Relation", u"VKTRelation" },
    { u"Group", u"VKTEntityGroup" },
    { u"Network", u"VKTNetwork" },
    { u"Query", u"VKTQuery" },
    { u"SynchroList", u"VKTSynchroList" },
    { u"SynchroEntry", u"VKTSynchroListEntry" },
};
// Index of the last row, the bound that the range tests use before they touch the table.
constexpr VKTEntityType lastEntityType = 15;

// Describes one link type and the entity types at its two ends. Row 5, MemoTag, runs from a memo
// to a tag.
struct LinkTypeRow
{
    const char16_t *name; // empty for the unused 4
    const char16_t *className;
    VKTEntityType source;
    VKTEntityType target;
};

// Indexed by link type.
constexpr LinkTypeRow linkTypeRows[] = {
    { u"Unknown", u"", 0, 0 },
    { u"TagTag", u"VKTTagTagLink", VKTEntityTypeTag, VKTEntityTypeTag },
    { u"QuotationQuotation", u"VKTQuotationQuotationLink", VKTEntityTypeQuotation,
      VKTEntityTypeQuotation },
    { u"TagQuotation", u"VKTTagQuotationLink", VKTEntityTypeTag, VKTEntityTypeQuotation },
    { u"", u"", 0, 0 },
    { u"MemoTag", u"VKTMemoTagLink", VKTEntityTypeMemo, VKTEntityTypeTag },
    { u"MemoQuotation", u"VKTMemoQuotationLink", VKTEntityTypeMemo, VKTEntityTypeQuotation },
    { u"MemoMemo", u"VKTMemoMemoLink", VKTEntityTypeMemo, VKTEntityTypeMemo },
};
constexpr VKTLinkType lastLinkType = 7;

bool isValidLinkType(quint64 type)
{
    // Type 0 counts as valid here, so callers that can't use it must exclude it themselves. Type 4
    // has only a placeholder row.
    return type <= lastLinkType && type != 4;
}

QString number(quint64 value)
{
    return QString::number(value);
}

} // namespace

QString VKTEntityClassFromEntityType(VKTEntityType entityType)
{
    // The range test comes first because the class name can only be read from an existing row.
    // Unknown and Link have an empty class name and fail here too.
    TAVREL_ASSERT(entityType <= lastEntityType && entityTypeRows[entityType].className[0] != 0,
                  u"No entity class defined for entity type %1"_s.arg(number(entityType)));
    return QString::fromUtf16(entityTypeRows[entityType].className);
}

QString VKTEntityNameFromEntityType(VKTEntityType entityType)
{
    // Goes by way of the class, so a type without a class fails the assertion there rather than
    // giving an empty name.
    return VKTEntityNameFromClassName(VKTEntityClassFromEntityType(entityType));
}

QString NSStringFromVKTEntityType(VKTEntityType entityType)
{
    TAVREL_ASSERT(entityType <= lastEntityType,
                  u"No entity name defined for entity type %1"_s.arg(number(entityType)));
    return QString::fromUtf16(entityTypeRows[entityType].name);
}

QString VKTEntityClassFromLinkType(VKTLinkType linkType)
{
    // Type 0 passes and gives the empty class name of its row, unlike in
    // VKTEntityNameFromLinkType, which rejects it.
    TAVREL_ASSERT(isValidLinkType(linkType),
                  u"No entity clas defined for link type %1"_s.arg(number(linkType)));
    return QString::fromUtf16(linkTypeRows[linkType].className);
}

QString VKTEntityNameFromLinkType(VKTLinkType linkType)
{
    TAVREL_ASSERT(isValidLinkType(linkType) && linkType != 0,
                  u"No entity name defined for link type %1"_s.arg(number(linkType)));
    return VKTEntityNameFromClassName(QString::fromUtf16(linkTypeRows[linkType].className));
}

QString NSStringFromVKTLinkType(VKTLinkType linkType)
{
    TAVREL_ASSERT(isValidLinkType(linkType),
                  u"No name defined for link type %1"_s.arg(number(linkType)));
    return QString::fromUtf16(linkTypeRows[linkType].name);
}

QString NSStringFromVKTRelationType(VKTRelationType relationType)
{
    // Relation types are numbered and named as the link types.
    return NSStringFromVKTLinkType(relationType);
}

VKTEntityType VKTLinkSourceTypeFromLinkType(VKTLinkType linkType)
{
    // Answers 0 instead of asserting for a type outside 1 to 7. Type 4 is inside the range, but
    // its row holds 0 as well.
    return linkType >= 1 && linkType <= lastLinkType ? linkTypeRows[linkType].source : 0;
}

VKTEntityType VKTLinkTargetTypeFromLinkType(VKTLinkType linkType)
{
    return linkType >= 1 && linkType <= lastLinkType ? linkTypeRows[linkType].target : 0;
}

VKTLinkType VKTLinkTypeFromRelationType(VKTRelationType relationType)
{
    // The number passes through unchanged, as both kinds share one numbering; the check only keeps
    // out 4 and anything above 7.
    TAVREL_ASSERT(isValidLinkType(relationType),
                  u"Unsupported relation type %1"_s.arg(number(relationType)));
    return relationType;
}

VKTRelationType VKTRelationTypeFromLinkType(VKTLinkType linkType)
{
    TAVREL_ASSERT(isValidLinkType(linkType), u"Unsupported link type %1"_s.arg(number(linkType)));
    return linkType;
}

QString VKTEntityNameFromClassName(const QString &className)
{
    // Merged once, on the first call, and kept. If both tables name a class, the local library's
    // entry replaces the project's; a class in neither gives an empty string.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> all = VKTModelTables::VKTProjectEntityNamesByClassName();
        all.insert(VKTModelTables::VKTLocalLibraryEntityNamesByClassName());
        return all;
    }();
    return names.value(className);
}

// Enforces that a detail accompanies only its own entity type: an item type needs Group, a link
// type Link, a relation type Relation. A detail of 0 is accepted with any entity type.
VKTResultType VKTResultTypeMake(VKTEntityType entityType, VKTEntityType itemEntityType,
                                VKTLinkType linkType, VKTRelationType relationType)
{
    TAVREL_SOFT_ASSERT_MSG(itemEntityType == 0 || entityType == VKTEntityTypeGroup,
                           u"Unexpected item entity type: %1"_s.arg(number(itemEntityType)), {});
    TAVREL_SOFT_ASSERT_MSG(linkType == 0 || entityType == VKTEntityTypeLink,
                           u"Unexpected link type: %1"_s.arg(number(linkType)), {});
    TAVREL_SOFT_ASSERT_MSG(relationType == 0 || entityType == VKTEntityTypeRelation,
                           u"Unexpected relation type: %1"_s.arg(number(relationType)), {});
    return { entityType, itemEntityType, linkType, relationType };
}

namespace {

// The name string for a soft-assertion message; never asserts itself.
QString typeNameForMessage(VKTEntityType type)
{
    return type <= lastEntityType ? QString::fromUtf16(entityTypeRows[type].name) : number(type);
}

} // namespace

VKTResultType VKTResultTypeWithEntityType(VKTEntityType entityType)
{
    // Link, Relation and Group are refused because each has a detail field that this function
    // would leave at 0; they have builders of their own.
    TAVREL_SOFT_ASSERT_MSG(entityType != VKTEntityTypeLink && entityType != VKTEntityTypeRelation
                               && entityType != VKTEntityTypeGroup,
                           u"Invalid type: %1"_s.arg(typeNameForMessage(entityType)), {});
    return { entityType, 0, 0, 0 };
}

VKTResultType VKTResultTypeWithItemEntityType(VKTEntityType itemEntityType)
{
    // Only these four kinds are accepted as group members.
    TAVREL_SOFT_ASSERT_MSG(
        itemEntityType == VKTEntityTypeDocument || itemEntityType == VKTEntityTypeMemo
            || itemEntityType == VKTEntityTypeTag || itemEntityType == VKTEntityTypeNetwork,
        u"Invalid type: %1"_s.arg(typeNameForMessage(itemEntityType)), {});
    return { VKTEntityTypeGroup, itemEntityType, 0, 0 };
}

VKTResultType VKTResultTypeWithLinkType(VKTLinkType linkType)
{
    // The number is not tested here. A value such as 4 is noticed only when a lookup by name or
    // class asserts on it.
    return { VKTEntityTypeLink, 0, linkType, 0 };
}

VKTResultType VKTResultTypeWithRelationType(VKTRelationType relationType)
{
    return { VKTEntityTypeRelation, 0, 0, relationType };
}

bool VKTResultTypeEquals(const VKTResultType &a, const VKTResultType &b)
{
    return a.entityType == b.entityType && a.itemEntityType == b.itemEntityType
        && a.linkType == b.linkType && a.relationType == b.relationType;
}

// All four fields enter, so types equal under VKTResultTypeEquals hash alike. For {9, 0, 5, 0}: 9
// * 31 = 279, 279 * 31 + 5 = 8654, 8654 * 31 = 268274, and the constant makes 1191795.
quint64 VKTResultTypeHash(const VKTResultType &r)
{
    // Unsigned arithmetic wraps by definition.
    return ((r.entityType * 31u + r.itemEntityType) * 31u + r.linkType) * 31u + r.relationType
        + 923521u;
}

// Orders by entity type, then by the one detail that belongs to it. Other details are ignored, so
// 0 agrees with VKTResultTypeEquals only for values that keep the rule of VKTResultTypeMake.
int VKTResultTypeCompare(const VKTResultType &a, const VKTResultType &b)
{
    // Compares instead of subtracting, since an unsigned difference would wrap: 1 - 2 would come
    // out as a huge positive number.
    const auto order = [](quint64 x, quint64 y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.entityType != b.entityType)
        return order(a.entityType, b.entityType);
    switch (a.entityType) {
    case VKTEntityTypeLink:
        return order(a.linkType, b.linkType);
    case VKTEntityTypeRelation:
        return order(a.relationType, b.relationType);
    case VKTEntityTypeGroup:
        return order(a.itemEntityType, b.itemEntityType);
    default:
        return 0;
    }
}

QString VKTEntityClassFromResultType(const VKTResultType &r)
{
    TAVREL_ASSERT(r.entityType <= lastEntityType,
                  u"No entity class defined for entity type %1"_s.arg(number(r.entityType)));
    // Unknown is answered here because VKTEntityClassFromEntityType would assert on it. Link must
    // branch off as well: its class depends on the link type, and its own row has none.
    if (r.entityType == VKTEntityTypeUnknown)
        return {};
    if (r.entityType == VKTEntityTypeLink)
        return VKTEntityClassFromLinkType(r.linkType);
    return VKTEntityClassFromEntityType(r.entityType);
}

QString VKTEntityNameFromResultType(const VKTResultType &r)
{
    return VKTEntityNameFromClassName(VKTEntityClassFromResultType(r));
}

// Adds the detail in parentheses where the entity type has one: Link with link type 5 gives
// "Link(MemoTag)", a group of documents "Group(Document)".
QString NSStringFromVKTResultType(const VKTResultType &r)
{
    // Caught here with a soft assertion and an empty result, before the default branch could reach
    // the hard one in NSStringFromVKTEntityType. Link and relation details are still checked by
    // the hard assertions.
    if (r.entityType > lastEntityType) {
        Platform::softAssertionFailed(
            __FILE__, __LINE__,
            u"No entity name defined for entity type %1"_s.arg(number(r.entityType)));
        return {};
    }
    switch (r.entityType) {
    case VKTEntityTypeLink:
        return u"%1(%2)"_s.arg(u"Link"_s, NSStringFromVKTLinkType(r.linkType));
    case VKTEntityTypeRelation:
        return u"%1(%2)"_s.arg(u"Relation"_s, NSStringFromVKTRelationType(r.relationType));
    case VKTEntityTypeGroup:
        return u"%1(%2)"_s.arg(u"Group"_s, NSStringFromVKTEntityType(r.itemEntityType));
    default:
        return NSStringFromVKTEntityType(r.entityType);
    }
}

QVariantMap VKTResultTypeToDictionary(const VKTResultType &r)
{
    return { { u"EntityType"_s, QVariant::fromValue(r.entityType) },
             { u"ItemEntityType"_s, QVariant::fromValue(r.itemEntityType) },
             { u"LinkType"_s, QVariant::fromValue(r.linkType) },
             { u"RelationType"_s, QVariant::fromValue(r.relationType) } };
}

VKTResultType VKTResultTypeFromDictionary(const QVariantMap &dictionary)
{
    // A missing or non-numeric entry reads as 0, so an empty dictionary gives the unknown type.
    // Building through VKTResultTypeMake applies its pairing rule to stored values too.
    const auto field = [&](const QString &key) { return dictionary.value(key).toULongLong(); };
    return VKTResultTypeMake(field(u"EntityType"_s), field(u"ItemEntityType"_s),
                             field(u"LinkType"_s), field(u"RelationType"_s));
}

namespace VKTResultTypeBoxing {

// Writes four 8-byte numbers, 32 bytes in all, in the machine's own byte order, so the bytes only
// suit a reader with the same order. The field order must match resultTypeFromBytes.
QByteArray bytesWithResultType(const VKTResultType &r)
{
    const quint64 fields[4] = { r.entityType, r.itemEntityType, r.linkType, r.relationType };
    return QByteArray(reinterpret_cast<const char *>(fields), sizeof fields);
}

VKTResultType resultTypeFromBytes(const QByteArray &bytes)
{
    quint64 fields[4] = {};
    // Any length but 32 gives the unknown type, which also keeps the copy below from reading past
    // the end.
    if (bytes.size() != qsizetype(sizeof fields))
        return VKTResultTypeUnknown;
    // Copied rather than read through a cast pointer, because the byte array need not be aligned
    // for 64-bit numbers.
    std::memcpy(fields, bytes.constData(), sizeof fields);
    return { fields[0], fields[1], fields[2], fields[3] };
}

QVariant valueWithResultType(const VKTResultType &r)
{
    return QVariant::fromValue(r);
}

VKTResultType resultTypeValue(const QVariant &value)
{
    // A variant holding something that can't be converted gives a default-constructed result type,
    // not an error.
    return value.value<VKTResultType>();
}

} // namespace VKTResultTypeBoxing
