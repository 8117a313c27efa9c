#pragma once

#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"

#include "Platform/Foundation/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// The namespace of the HPRX 2.2 format, declared on the root as "xmlns:trml".
inline const QString VKTHPRXNamespaceURI = QStringLiteral("http://tavrel.org/trml/2.2");
// The bundle resource of the HPRX schema (in the resources' "Schemas" folder).
inline const QString VKTHPRXSchemaResourceName = QStringLiteral("tavrel_hu_2.7[v2.1]d");
inline const QString VKTHPRXSchemaResourceType = QStringLiteral("xsd");
inline const QString VKTHPRXSchemaResourceFolder = QStringLiteral("Schemas");

/*!
    \brief The vocabulary of one HPRX version: its number and text, the creator of the file, and
    the names of the format that the writers take instead of fixed texts.

    Version numbers are major × 100000 + minor × 100 (2.2 is 200200). The export always writes
    2.2. This holds the names the document's frame uses; the element writers' names join it with
    their writers.

    The names of all five versions are data (one table, every name of the format; 1.0 and 1.1
    share theirs). name() answers nothing where a version has no such name.

    A value, never changed after construction; any thread.
*/
class VKTHPRXDefinition
{
public:
    static constexpr quint64 version10 = 100000;
    static constexpr quint64 version11 = 100100;
    static constexpr quint64 version20 = 200000;
    static constexpr quint64 version21 = 200100;
    static constexpr quint64 version22 = 200200;

    // The vocabulary of \a version, one of the five numbers; another number leaves every name
    // without a value (make() refuses it).
    VKTHPRXDefinition(quint64 version, const VKTHPRXCreatorInfo &creator);
    // The same, or nothing with an invalid-argument error "Invalid HPRX version %lu" when
    // \a version is none of the five.
    static std::optional<VKTHPRXDefinition> make(quint64 version, const VKTHPRXCreatorInfo &creator,
                                                 Platform::Error *error = nullptr);
    // The version of a text such as "2.2" or "1.0.7": the first two dot-separated parts as
    // numbers (leading blanks skipped, reading up to the first non-digit, none counts 0), further
    // parts ignored. Nothing without error for fewer than two parts; an unknown pair fails as
    // make() does (version 0).
    static std::optional<VKTHPRXDefinition>
    definitionForVersionString(const QString &text, const VKTHPRXCreatorInfo &creator,
                               Platform::Error *error = nullptr);
    // The number of such a text, 0 when it names none of the five.
    static quint64 versionForVersionString(const QString &text);

    // -1, 0 or 1.
    static int compareHPRXVersion(quint64 a, quint64 b);
    static bool isHPRXVersionGreaterThanOrEqual(quint64 a, quint64 b)
    {
        return compareHPRXVersion(a, b) >= 0;
    }

    // The name of the property \a property ("sContents", "attCreatingUser", …) in this version;
    // nothing where the version has none.
    std::optional<QString> name(const QString &property) const;
    // The names of every property of the format (with or without a name in this version).
    static QStringList propertyNames();

    // The date pattern of the version, and the older patterns a reader also accepts, oldest first.
    QString HPRXDateFormat() const;
    QStringList oldDateFormats() const;

    quint64 HPRXVersion() const { return m_version; }
    QString HPRXVersionAsString() const;
    const VKTHPRXCreatorInfo &creator() const { return m_creator; }

    // The schema-location attribute a validating reader may add to the root, and its value: the
    // namespace, one blank, the path of the schema resource. 2.2 only: other versions answer
    // an empty text with the invalid-argument error "Invalid HPRX version".
    QString schemaLocationKey(Platform::Error *error = nullptr) const;
    QString schemaLocationValue(Platform::Error *error = nullptr) const;

    // The root and the three attributes a reader finds before it knows the version (the same
    // in every version).
    static QString classHPRXHeader() { return QStringLiteral("ziziziRU"); }
    static QString classAttHPRXVersion() { return QStringLiteral("version"); }
    static QString classAttHPRXCreator() { return QStringLiteral("creator"); }
    static QString classAttHPRXCreatorVersion() { return QStringLiteral("creatorVersion"); }

    // The names the document's frame writes.
    QString kHPRXHeader() const { return nameOrEmpty(u"kHPRXHeader"); }
    QString attHPRXVersion() const { return nameOrEmpty(u"attHPRXVersion"); }
    QString attCreator() const { return nameOrEmpty(u"attCreator"); }
    QString attCreatorVersion() const { return nameOrEmpty(u"attCreatorVersion"); }
    QString attHasLinkedContent() const { return nameOrEmpty(u"attHasLinkedContent"); }
    QString attHasQHTML1Content() const { return nameOrEmpty(u"attHasQHTML1Content"); }
    QString attAllowDuplicateCodings() const { return nameOrEmpty(u"attAllowDuplicateCodings"); }

    // Sections.
    QString sUsers() const { return nameOrEmpty(u"sUsers"); }
    QString sCoAuthors() const { return nameOrEmpty(u"sCoAuthors"); }
    QString sColors() const { return nameOrEmpty(u"sColors"); }
    QString sMemoTypes() const { return nameOrEmpty(u"sMemoTypes"); }
    QString sContents() const { return nameOrEmpty(u"sContents"); }
    QString sMedia() const { return nameOrEmpty(u"sMedia"); }
    QString sDocuments() const { return nameOrEmpty(u"sDocuments"); }
    QString sSynchroLists() const { return nameOrEmpty(u"sSynchroLists"); }
    QString sTags() const { return nameOrEmpty(u"sTags"); }
    QString sMemos() const { return nameOrEmpty(u"sMemos"); }
    QString sNetworkViews() const { return nameOrEmpty(u"sNetworkViews"); }
    QString sRelations() const { return nameOrEmpty(u"sRelations"); }
    QString sLinks() const { return nameOrEmpty(u"sLinks"); }
    QString sGroups() const { return nameOrEmpty(u"sGroups"); }
    QString sTagGroups() const { return nameOrEmpty(u"sTagGroups"); }
    QString sMemoGroups() const { return nameOrEmpty(u"sMemoGroups"); }
    QString sDocumentGroups() const { return nameOrEmpty(u"sDocumentGroups"); }
    QString sNetworkGroups() const { return nameOrEmpty(u"sNetworkGroups"); }
    QString sQueryTerms() const { return nameOrEmpty(u"sQueryTerms"); }
    QString sWordLists() const { return nameOrEmpty(u"sWordLists"); }

    // The names of the element writers: the ID attribute, the general attributes, and those of
    // the project, users, colours, comments and memo types.
    QString attID() const { return nameOrEmpty(u"attID"); }
    QString attGUID() const { return nameOrEmpty(u"attGUID"); }
    QString attName() const { return nameOrEmpty(u"attName"); }
    QString attCreatingUser() const { return nameOrEmpty(u"attCreatingUser"); }
    QString attCreationDate() const { return nameOrEmpty(u"attCreationDate"); }
    QString attModificationDate() const { return nameOrEmpty(u"attModificationDate"); }
    QString attModificationUser() const { return nameOrEmpty(u"attModificationUser"); }
    QString attOwner() const { return nameOrEmpty(u"attOwner"); }
    QString attPassword() const { return nameOrEmpty(u"attPassword"); }
    QString attContent() const { return nameOrEmpty(u"attContent"); }
    QString attRGB() const { return nameOrEmpty(u"attRGB"); }
    QString attRGBBG() const { return nameOrEmpty(u"attRGBBG"); }
    QString kProject() const { return nameOrEmpty(u"kProject"); }
    QString kUser() const { return nameOrEmpty(u"kUser"); }
    QString kColorWithName() const { return nameOrEmpty(u"kColorWithName"); }
    QString kComment() const { return nameOrEmpty(u"kComment"); }
    QString kMemoType() const { return nameOrEmpty(u"kMemoType"); }

    // The names of the primary material, its positions, codes and memos.
    QString kContent() const { return nameOrEmpty(u"kContent"); }
    QString kSubContent() const { return nameOrEmpty(u"kSubContent"); }
    QString kAttachment() const { return nameOrEmpty(u"kAttachment"); }
    QString kMedium() const { return nameOrEmpty(u"kMedium"); }
    QString kDocument() const { return nameOrEmpty(u"kDocument"); }
    QString kGeoDocument() const { return nameOrEmpty(u"kGeoDocument"); }
    QString kLayer() const { return nameOrEmpty(u"kLayer"); }
    QString kQuotation() const { return nameOrEmpty(u"kQuotation"); }
    QString kTag() const { return nameOrEmpty(u"kTag"); }
    QString kMemo() const { return nameOrEmpty(u"kMemo"); }
    QString kLocation() const { return nameOrEmpty(u"kLocation"); }
    QString kTextLocation() const { return nameOrEmpty(u"kTextLocation"); }
    QString kPDFTextLocation() const { return nameOrEmpty(u"kPDFTextLocation"); }
    QString kPDFGraphicLocation() const { return nameOrEmpty(u"kPDFGraphicLocation"); }
    QString kGraphicLocation() const { return nameOrEmpty(u"kGraphicLocation"); }
    QString kMultimediaLocation() const { return nameOrEmpty(u"kMultimediaLocation"); }
    QString kGeoLocation() const { return nameOrEmpty(u"kGeoLocation"); }
    QString kEmptyPosition() const { return nameOrEmpty(u"kEmptyPosition"); }
    QString kImageType() const { return nameOrEmpty(u"kImageType"); }
    QString kPDFType() const { return nameOrEmpty(u"kPDFType"); }
    QString kVideoType() const { return nameOrEmpty(u"kVideoType"); }
    QString kAudioType() const { return nameOrEmpty(u"kAudioType"); }
    QString kQHTML1Type() const { return nameOrEmpty(u"kQHTML1Type"); }
    QString kQHTML2Type() const { return nameOrEmpty(u"kQHTML2Type"); }
    QString attType() const { return nameOrEmpty(u"attType"); }
    QString attLoc() const { return nameOrEmpty(u"attLoc"); }
    QString attSize() const { return nameOrEmpty(u"attSize"); }
    QString attMD5() const { return nameOrEmpty(u"attMD5"); }
    QString attExtension() const { return nameOrEmpty(u"attExtension"); }
    QString attContentLinked() const { return nameOrEmpty(u"attContentLinked"); }
    QString attMedium() const { return nameOrEmpty(u"attMedium"); }
    QString attNumber() const { return nameOrEmpty(u"attNumber"); }
    QString attLatitude() const { return nameOrEmpty(u"attLatitude"); }
    QString attLongitude() const { return nameOrEmpty(u"attLongitude"); }
    QString attColor() const { return nameOrEmpty(u"attColor"); }
    QString attQuery() const { return nameOrEmpty(u"attQuery"); }
    QString attMemoType() const { return nameOrEmpty(u"attMemoType"); }
    QString attStartElementID() const { return nameOrEmpty(u"attStartElementID"); }
    QString attStartOffsetValue() const { return nameOrEmpty(u"attStartOffsetValue"); }
    QString attEndElementID() const { return nameOrEmpty(u"attEndElementID"); }
    QString attEndOffsetValue() const { return nameOrEmpty(u"attEndOffsetValue"); }
    QString attStart() const { return nameOrEmpty(u"attStart"); }
    QString attLength() const { return nameOrEmpty(u"attLength"); }
    QString attEnd() const { return nameOrEmpty(u"attEnd"); }
    QString attStartPage() const { return nameOrEmpty(u"attStartPage"); }
    QString attEndPage() const { return nameOrEmpty(u"attEndPage"); }
    QString attStartIndex() const { return nameOrEmpty(u"attStartIndex"); }
    QString attEndIndex() const { return nameOrEmpty(u"attEndIndex"); }
    QString attPage() const { return nameOrEmpty(u"attPage"); }
    QString attLeft() const { return nameOrEmpty(u"attLeft"); }
    QString attTop() const { return nameOrEmpty(u"attTop"); }
    QString attRight() const { return nameOrEmpty(u"attRight"); }
    QString attBottom() const { return nameOrEmpty(u"attBottom"); }
    QString attTargetAltitude() const { return nameOrEmpty(u"attTargetAltitude"); }
    QString attTargetAltitudeMode() const { return nameOrEmpty(u"attTargetAltitudeMode"); }
    QString attHeading() const { return nameOrEmpty(u"attHeading"); }
    QString attViewingDistance() const { return nameOrEmpty(u"attViewingDistance"); }
    QString attPitch() const { return nameOrEmpty(u"attPitch"); }

private:
    // Looked up without copying the property's text: readers ask for names per element.
    QString nameOrEmpty(const char16_t *property) const
    {
        return m_names.value(QString::fromRawData(reinterpret_cast<const QChar *>(property),
                                                  std::char_traits<char16_t>::length(property)));
    }

    quint64 m_version;
    VKTHPRXCreatorInfo m_creator;
    QHash<QString, QString> m_names;
};

// The invalid-argument errors of the vocabulary (VKTErrorDomain 0 with the reason).
inline const QString VKTHPRXInvalidArgumentErrorDomain
    = QStringLiteral("NSInvalidArgumentException");
