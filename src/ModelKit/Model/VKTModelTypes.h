#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>

/*!
    The data model's shared vocabulary: entity, link and relation type numbers, the result type
    that names what a list, query or filter yields, renderer types, medium metadatum names and the
    model's error domain. Plain values and functions without state; any thread.

    Classes are named by their class names (the object model's class registry resolves them).
*/

using VKTEntityType = quint64;
enum : VKTEntityType {
    VKTEntityTypeUnknown = 0,
    VKTEntityTypeProject = 1,
    VKTEntityTypeMedium = 2,
    VKTEntityTypeDocument = 3,
    VKTEntityTypeUser = 4,
    VKTEntityTypeLayer = 5,
    VKTEntityTypeQuotation = 6,
    VKTEntityTypeMemo = 7,
    VKTEntityTypeTag = 8,
    VKTEntityTypeLink = 9,
    VKTEntityTypeRelation = 10,
    VKTEntityTypeGroup = 11,
    VKTEntityTypeNetwork = 12,
    VKTEntityTypeQuery = 13,
    VKTEntityTypeSynchroList = 14,
    VKTEntityTypeSynchroEntry = 15,
};

using VKTLinkType = quint64;
enum : VKTLinkType {
    VKTLinkTypeUnknown = 0,
    VKTLinkTypeTagTag = 1,
    VKTLinkTypeQuotationQuotation = 2,
    VKTLinkTypeTagQuotation = 3,
    // 4 is not used.
    VKTLinkTypeMemoTag = 5,
    VKTLinkTypeMemoQuotation = 6,
    VKTLinkTypeMemoMemo = 7,
};

using VKTRelationType = quint64;
enum : VKTRelationType {
    VKTRelationTypeUnknown = 0,
    VKTRelationTypeTagTag = 1,
    VKTRelationTypeQuotationQuotation = 2,
    VKTRelationTypeTagQuotation = 3,
    VKTRelationTypeMemoTag = 5,
    VKTRelationTypeMemoQuotation = 6,
    VKTRelationTypeMemoMemo = 7,
};

// What a list, query, column or filter yields. Fields that do not belong to the entity type are 0.
struct VKTResultType
{
    VKTEntityType entityType = 0;
    VKTEntityType itemEntityType = 0; // groups only: the members' entity type
    VKTLinkType linkType = 0; // links only
    VKTRelationType relationType = 0; // relations only
};

inline constexpr VKTResultType VKTResultTypeUnknown {};
// The type encoding of a boxed result type: four unsigned 64-bit integers, 32 bytes.
inline constexpr char VKTResultTypeEncoding[] = "{?=QQQQ}";

// Renderer types, stored in a document's rendererType: their texts are part of the store format.
inline const QString VKTRendererTypeText = QStringLiteral("VKTRendererTypeText");
inline const QString VKTRendererTypePDF = QStringLiteral("VKTRendererTypePDF");
inline const QString VKTRendererTypeImage = QStringLiteral("VKTRendererTypeImage");
inline const QString VKTRendererTypeAudio = QStringLiteral("VKTRendererTypeAudio");
inline const QString VKTRendererTypeVideo = QStringLiteral("VKTRendererTypeVideo");
inline const QString VKTRendererTypeGeo = QStringLiteral("VKTRendererTypeGeo");
inline const QString VKTRendererTypeUndefined = QStringLiteral("VKTRendererTypeUndefined");

// Names of a medium's derived tables among its metadata.
inline const QString VKTMediumMetadatumNamePDFLookupTable = QStringLiteral("PDFLookupTable");
inline const QString VKTMediumMetadatumNameTextLookupTable = QStringLiteral("TextLookupTable");
inline const QString VKTMediumMetadatumNameSearchLookupTable = QStringLiteral("SearchLookupTable");

// Lookups by entity type. The class and entity-name lookups fail a hard assertion for 0, 9 and
// values above 15 ("No entity class defined for entity type %lu"); the name string fails above 15.
QString VKTEntityClassFromEntityType(VKTEntityType entityType);
QString VKTEntityNameFromEntityType(VKTEntityType entityType);
QString NSStringFromVKTEntityType(VKTEntityType entityType);

// Lookups by link and relation type. The class lookup answers an empty name for 0.
QString VKTEntityClassFromLinkType(VKTLinkType linkType);
QString VKTEntityNameFromLinkType(VKTLinkType linkType);
QString NSStringFromVKTLinkType(VKTLinkType linkType);
QString NSStringFromVKTRelationType(VKTRelationType relationType);
// Entity types of a link's ends; 0 for anything outside 1 to 7 (and for 4).
VKTEntityType VKTLinkSourceTypeFromLinkType(VKTLinkType linkType);
VKTEntityType VKTLinkTargetTypeFromLinkType(VKTLinkType linkType);
VKTLinkType VKTLinkTypeFromRelationType(VKTRelationType relationType);
VKTRelationType VKTRelationTypeFromLinkType(VKTLinkType linkType);

// The stored entity name of a model class ("VKTEntityGroup" -> "EntityGroup"); empty if unknown.
QString VKTEntityNameFromClassName(const QString &className);

// Making result types (soft assertions for fields that do not fit; the value is returned as given).
VKTResultType VKTResultTypeMake(VKTEntityType entityType, VKTEntityType itemEntityType,
                                VKTLinkType linkType, VKTRelationType relationType);
VKTResultType VKTResultTypeWithEntityType(VKTEntityType entityType);
VKTResultType VKTResultTypeWithItemEntityType(VKTEntityType itemEntityType);
VKTResultType VKTResultTypeWithLinkType(VKTLinkType linkType);
VKTResultType VKTResultTypeWithRelationType(VKTRelationType relationType);

bool VKTResultTypeEquals(const VKTResultType &a, const VKTResultType &b);
// ((e*31 + i)*31 + l)*31 + r + 923521, wrapping.
quint64 VKTResultTypeHash(const VKTResultType &r);
// -1, 0 or 1: by entity type, then by the field of the entity's kind.
int VKTResultTypeCompare(const VKTResultType &a, const VKTResultType &b);
QString VKTEntityClassFromResultType(const VKTResultType &r);
QString VKTEntityNameFromResultType(const VKTResultType &r);
// "Quotation", "Link(TagQuotation)", "Group(Document)", "Relation(MemoTag)"; empty above 15.
QString NSStringFromVKTResultType(const VKTResultType &r);

// The dictionary form: exactly "EntityType", "ItemEntityType", "LinkType", "RelationType".
QVariantMap VKTResultTypeToDictionary(const VKTResultType &r);
VKTResultType VKTResultTypeFromDictionary(const QVariantMap &dictionary);

// The boxed form: the 32 bytes of the four fields in native order, as a value object stores them.
namespace VKTResultTypeBoxing {
QByteArray bytesWithResultType(const VKTResultType &r);
// The result type of 32 boxed bytes; VKTResultTypeUnknown for bytes of any other length.
VKTResultType resultTypeFromBytes(const QByteArray &bytes);
// A value that compares and hashes by the 32 bytes, usable as a dictionary or set key.
QVariant valueWithResultType(const VKTResultType &r);
VKTResultType resultTypeValue(const QVariant &value);
} // namespace VKTResultTypeBoxing

inline bool operator==(const VKTResultType &a, const VKTResultType &b)
{
    return VKTResultTypeEquals(a, b);
}
inline size_t qHash(const VKTResultType &r, size_t seed = 0)
{
    return qHash(VKTResultTypeHash(r), seed);
}

Q_DECLARE_METATYPE(VKTResultType)
