#pragma once

#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MediaTimeRange.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QUrl;
class VKTDocument;

// The kinds of source of the format, by number.
enum VKTQDPXSourceType : int {
    VKTQDPXSourceTypeUnknown = 0,
    VKTQDPXSourceTypeText = 1, // "TextSource"
    VKTQDPXSourceTypePicture = 2, // "PictureSource"
    VKTQDPXSourceTypePDF = 3, // "PDFSource"
    VKTQDPXSourceTypeAudio = 4, // "AudioSource"
    VKTQDPXSourceTypeVideo = 5, // "VideoSource"
};

// The root attributes of a project file: name and value, in the order they are written.
using VKTQDPXAttributeList = QList<std::pair<QString, QString>>;

/*!
    \brief The vocabulary of the REFI-QDA project exchange format (QDPX, project schema "1.0"),
    as the export writes it and the import reads it: extensions, namespace, schema resource,
    time scale, path schemes of sources, dates, every element, attribute and value name, and the
    conversions between the system's values and the format's.

    Names are data: one table of the format's names by family (project, users, codebook,
    sources, selections, notes, links, sets, graphs, cases and variables), each marked as
    written and read, written only or read only. An element name has the accessor that is the
    name with its first letter lowered and "Element" appended (codeRefElement() is "CodeRef"),
    an attribute the name with "Attribute" appended (creatingUserGUIDAttribute() is
    "creatingUserGUID"), but for the few accessors of the format's own history
    (GUIDAttribute() "guid", startPostitionAttribute() "startPosition", representationAttribute()
    the element "Representation", dateVariableElement() "DateValue" and the like).

    Paths of sources come from foreign files on import, so the path helpers never answer a path
    outside its folder: an internal path stays below "sources/", an external one below its base
    path; a path that would leave it, or that holds "\", NUL or a drive letter, has no result.

    A conversion of a value outside its table (a relation formal type, a line style, a direction
    read from a file, a renderer type) answers nothing with an error (VKTErrorDomain 0) whose
    description is the reason and whose "name" is the exception's name, such as "Invalid link
    direction.".

    A value, never changed after construction; any thread.
*/
class VKTQDPXDefinition
{
public:
    // The families of the format's names.
    enum class NameFamily {
        Project,
        Users,
        Codebook,
        Sources,
        Selections,
        Notes,
        Links,
        Sets,
        Graphs,
        CasesAndVariables,
    };
    // Who uses a name: the export and the import, only the export, only the import.
    enum class NameUse { Both, WrittenOnly, ReadOnly };
    struct NameEntry
    {
        QString accessor;
        QString name;
        NameUse use;
    };

    // "qdpx", "qde", "urn:QDA-XML:project:", and the newest (and only) version "1.0".
    static QString containerFileExtension();
    static QString XMLFileExtension();
    static QString urn();
    static QString latestVersion();
    static const QStringList &supportedVersions();
    // Whether the URL's path extension is "qdpx", in any case.
    static bool isQDPXContainerFormat(const QUrl &url);

    // The vocabulary of \a version with \a creator; nothing, with error 262, when the version is
    // not supported or has fewer than two components.
    [[nodiscard]] static std::optional<VKTQDPXDefinition> make(const VKTHPRXCreatorInfo &creator,
                                                               const QString &version,
                                                               Platform::Error *error = nullptr);
    // The same for an import: the creator is this application on the Mac platform string.
    [[nodiscard]] static std::optional<VKTQDPXDefinition>
    makeForImport(const QString &version, Platform::Error *error = nullptr);

    const VKTHPRXCreatorInfo &creator() const { return m_creator; }
    const QString &version() const { return m_version; }
    // "urn:QDA-XML:project:1.0".
    const QString &xmlNameSpaceValue() const { return m_nameSpace; }
    // The public schema location on the standard's schema host,
    // ".../versions/Project/v1.0/Project.xsd".
    const QString &xmlSchemaLocation() const { return m_schemaLocation; }
    // Thousandths of a second.
    qint64 timescale() const { return 1000; }
    // The bundle resource of the schema: "QDPX_1.0_Schema" of type "xsd" (in "Schemas").
    const QString &schemaFileName() const { return m_schemaFileName; }
    QString schemaFileType() const;
    static QString schemaFileFolder();
    QString xmlNameSpaceKey() const;
    // "xmlns" with the namespace, "xmlns:xsi" with the schema-instance namespace and
    // "xsi:schemaLocation" with the namespace, a blank and "schema.xsd".
    VKTQDPXAttributeList schemaAttributesForProject() const;
    // "png", "jpg", "jpeg": pictures stored as they are.
    QStringList allowedimageExtensions() const;
    // "jpg": the extension of re-encoded pictures.
    QString convertedImageExtension() const;
    QString sourcePathPrefixInternal() const; // "internal://"
    QString sourcePathPrefixExternal() const; // "relative:///"
    QString sourcesFolder() const; // "sources/"
    QStringList internalSourcesRendererTypes() const; // PDF, text, image
    QStringList externalSourcesRendererTypes() const; // audio, video
    QString representationFileNamePrefix() const; // "Representation_for_"
    QString richTextPathExtension() const; // "docx"
    QString variableNameAndValueSeparator() const; // "::"
    // The date patterns: written (and read first) in UTC, "yyyy-MM-dd'T'HH:mm:ssXXXXX"; read
    // second, "yyyy-MM-dd'T'HH:mm:ssx".
    static QString RFC3339DateFormat();
    static QString RFC3339DateFormatNoZ();

    // The name behind an accessor ("codeRefElement"); nothing for an unknown accessor.
    std::optional<QString> name(const QString &accessor) const;
    // The names of one family, in the format's order.
    static QList<NameEntry> namesOfFamily(NameFamily family);
    // Every element or attribute name of the given uses, sorted, each once.
    static QStringList namesOfUses(const QList<NameUse> &uses);

    // --- Conversions ----------------------------------------------------------------------

    // "true" or "false".
    static QString QDPXStringForBool(bool value);
    // 2019-05-04T10:11:12Z; nothing for no date (an invalid one or the stored nil date).
    QString QDPXStringFromDate(const QDateTime &date) const;
    // The date of "Z" or "+01:00" (first pattern), else of "+01" or "+0130" (second pattern);
    // an invalid date when neither reads it (fractional seconds read with neither).
    QDateTime dateFromQDXPAttributeString(const QString &string) const;
    // 0 (symmetric) "Bidirectional", 1 (asymmetric) "OneWay", 2 (transitive) "Associative".
    std::optional<QString>
    QDPXStringForVKTRelationFormalType(qint64 formalType, Platform::Error *error = nullptr) const;
    // "OneWay" 1, "Bidirectional" 0, "Associative" 2.
    std::optional<qint64> VKTRelationTypeForQDPXDirection(const QString &direction,
                                                          Platform::Error *error = nullptr) const;
    // No style gives nothing without an error; 0 "solid", 1 "dashed".
    std::optional<QString> QDPXLineStyleForVKTLineStyle(std::optional<qint64> lineStyle,
                                                        Platform::Error *error = nullptr) const;
    std::optional<QString> QDPXSourceTypeElementNameForRendererType(const QString &rendererType,
                                                                    Platform::Error *error
                                                                    = nullptr) const;
    std::optional<QString>
    QDPXSelectionElementNameForQDPXSourceType(const QString &sourceElementName,
                                              Platform::Error *error = nullptr) const;
    VKTQDPXSourceType sourceTypeForElementName(const QString &elementName) const;
    // The start, and the start plus the duration, each converted to thousandths toward zero.
    // A time before 0 is written as 0 and the end is never before the start (stored times can
    // be negative); both stay within signed 64 bits.
    QString QDPXStartTimeAttributeForCMTime(const Platform::MediaTimeRange &range) const;
    QString QDPXEndTimeAttributeForCMTime(const Platform::MediaTimeRange &range) const;
    // The range of \a begin and \a end (thousandths) at \a preferredTimeScale, toward zero.
    Platform::MediaTimeRange CMTimeRangeForQDPXStartTimeAttribute(qint64 begin,
                                                                  qint64 endTimeAttribute,
                                                                  qint32 preferredTimeScale) const;

    // --- Sources and paths ----------------------------------------------------------------

    bool isInternalSource(const QString &rendererType) const;
    bool isExternalSource(const QString &rendererType) const;
    bool documentMustBeStoredExternal(const VKTDocument &document) const;
    // "relative:///" or "internal://" and the name; nothing for a blank name or type, or a type
    // that is neither internal nor external.
    QString XMLPathAttributeForDocumentName(const QString &fileName,
                                            const QString &rendererType) const;
    // Where the file is written: the base path (external) or "sources/" (internal) with the
    // file name appended. Missing arguments break a precondition; a type that is neither fails
    // "Source must be either external or internal". A file name that is not one plain path
    // component ("..", "a/b", "a\b") has no result.
    QString exportPathForFileName(const QString &fileName, const QString &basePath,
                                  const QString &rendererType) const;
    bool isInternal(const QString &path) const;
    bool isExternal(const QString &path) const;
    // Whether \a path starts with \a prefix, with it less its last character, or less two.
    static bool checkpath(const QString &path, const QString &prefix);
    // The archive path of an internal source: "internal://" (or, after a soft assertion,
    // "internal:/") replaced once by "sources/", normalised; nothing when the path has neither
    // prefix, names no file below "sources/" or holds "\", NUL or a drive letter.
    QString replaceInternalPrefixWithZipFolder(const QString &path) const;
    // The file of an external source: the first of "relative:///", "relative://", "relative:/"
    // removed once (a soft assertion for the shorter ones), the rest appended to \a basePath and
    // normalised; nothing when it is blank, leaves the base path or holds "\", NUL or a drive
    // letter.
    QString replaceExternalPrefixOfPath(const QString &path, const QString &basePath) const;
    // False for "png", "jpg" and "jpeg" in any case (stored byte for byte); true otherwise.
    bool needsTransformation(const QString &extension) const;
    // The image writer's format of converted pictures, "jpeg", whatever the extension.
    QString imageExportFileTypeForExtension(const QString &extension) const;
    // "Representation_for_" and the document's name without control characters, escaped.
    QString plainTextRepresentationNameForDocument(const VKTDocument &document) const;

    // --- Texts ----------------------------------------------------------------------------

    // "%@ %@ %@ , %@": the application's name, short version, build number and the running
    // system's pretty name.
    static QString QDPXOriginString();
    // "Corresponding Memo: %@" with \a text, a line feed and the sentence about imported notes.
    static QString memoReferenceInDocumentComment(const QString &text);

    // --- Names ----------------------------------------------------------------------------

    QString directionOneWayEnumeration() const { return QStringLiteral("OneWay"); }
    QString directionBiderectionalEnumeration() const { return QStringLiteral("Bidirectional"); }
    QString directionAssociativeEnumeration() const { return QStringLiteral("Associative"); }
    QString lineStyleSolidEnumeration() const { return QStringLiteral("solid"); }
    QString lineStyleDashedEnumeration() const { return QStringLiteral("dashed"); }
    QString shapeRectangleEnumeration() const { return QStringLiteral("Rectangle"); }

    QString projectElement() const { return nameOrEmpty(u"projectElement"); }
    QString nameAttribute() const { return nameOrEmpty(u"nameAttribute"); }
    QString originAttribute() const { return nameOrEmpty(u"originAttribute"); }
    QString creatingUserGUIDAttribute() const { return nameOrEmpty(u"creatingUserGUIDAttribute"); }
    QString creationDateTimeAttribute() const { return nameOrEmpty(u"creationDateTimeAttribute"); }
    QString modifyingUserGUIDAttribute() const
    {
        return nameOrEmpty(u"modifyingUserGUIDAttribute");
    }
    QString modifiedDateTimeAttribute() const { return nameOrEmpty(u"modifiedDateTimeAttribute"); }
    QString basePathAttribute() const { return nameOrEmpty(u"basePathAttribute"); }
    QString GUIDAttribute() const { return nameOrEmpty(u"GUIDAttribute"); }
    QString usersElement() const { return nameOrEmpty(u"usersElement"); }
    QString userElement() const { return nameOrEmpty(u"userElement"); }
    QString codeBookElement() const { return nameOrEmpty(u"codeBookElement"); }
    QString codesElement() const { return nameOrEmpty(u"codesElement"); }
    QString codeElement() const { return nameOrEmpty(u"codeElement"); }
    QString codeRefElement() const { return nameOrEmpty(u"codeRefElement"); }
    QString isCodableAttribute() const { return nameOrEmpty(u"isCodableAttribute"); }
    QString colorAttribute() const { return nameOrEmpty(u"colorAttribute"); }
    QString targetGUIDAttribute() const { return nameOrEmpty(u"targetGUIDAttribute"); }
    QString sourcesElement() const { return nameOrEmpty(u"sourcesElement"); }
    QString textSourceElement() const { return nameOrEmpty(u"textSourceElement"); }
    QString pictureSourceElement() const { return nameOrEmpty(u"pictureSourceElement"); }
    QString PDFSourceElement() const { return nameOrEmpty(u"PDFSourceElement"); }
    QString audioSourceElement() const { return nameOrEmpty(u"audioSourceElement"); }
    QString videoSourceElement() const { return nameOrEmpty(u"videoSourceElement"); }
    QString representationAttribute() const { return nameOrEmpty(u"representationAttribute"); }
    QString plainTextContentElement() const { return nameOrEmpty(u"plainTextContentElement"); }
    QString transcriptElement() const { return nameOrEmpty(u"transcriptElement"); }
    QString syncPointElement() const { return nameOrEmpty(u"syncPointElement"); }
    QString sourceRefElement() const { return nameOrEmpty(u"sourceRefElement"); }
    QString plainTextPathAttribute() const { return nameOrEmpty(u"plainTextPathAttribute"); }
    QString richTextPathAttribute() const { return nameOrEmpty(u"richTextPathAttribute"); }
    QString pathAttribute() const { return nameOrEmpty(u"pathAttribute"); }
    QString currentPathAttribute() const { return nameOrEmpty(u"currentPathAttribute"); }
    QString plainTextContentAttribute() const { return nameOrEmpty(u"plainTextContentAttribute"); }
    QString timeStampAttribute() const { return nameOrEmpty(u"timeStampAttribute"); }
    QString positionAttribute() const { return nameOrEmpty(u"positionAttribute"); }
    QString creatingUserAttribute() const { return nameOrEmpty(u"creatingUserAttribute"); }
    QString modifyingUserAttribute() const { return nameOrEmpty(u"modifyingUserAttribute"); }
    QString plainTextSelectionElement() const { return nameOrEmpty(u"plainTextSelectionElement"); }
    QString pictureSelectionElement() const { return nameOrEmpty(u"pictureSelectionElement"); }
    QString PDFSelectionElement() const { return nameOrEmpty(u"PDFSelectionElement"); }
    QString audioSelectionElement() const { return nameOrEmpty(u"audioSelectionElement"); }
    QString videoSelectionElement() const { return nameOrEmpty(u"videoSelectionElement"); }
    QString transcriptSelectionElement() const
    {
        return nameOrEmpty(u"transcriptSelectionElement");
    }
    QString codingElement() const { return nameOrEmpty(u"codingElement"); }
    QString selectionRefElement() const { return nameOrEmpty(u"selectionRefElement"); }
    QString startPostitionAttribute() const { return nameOrEmpty(u"startPostitionAttribute"); }
    QString endPositionAttribute() const { return nameOrEmpty(u"endPositionAttribute"); }
    QString firstXAttribute() const { return nameOrEmpty(u"firstXAttribute"); }
    QString firstYAttribute() const { return nameOrEmpty(u"firstYAttribute"); }
    QString secondXAttribute() const { return nameOrEmpty(u"secondXAttribute"); }
    QString secondYAttribute() const { return nameOrEmpty(u"secondYAttribute"); }
    QString pageAttribute() const { return nameOrEmpty(u"pageAttribute"); }
    QString beginAttribute() const { return nameOrEmpty(u"beginAttribute"); }
    QString endAttribute() const { return nameOrEmpty(u"endAttribute"); }
    QString fromSyncPointAttribute() const { return nameOrEmpty(u"fromSyncPointAttribute"); }
    QString toSyncPointAttribute() const { return nameOrEmpty(u"toSyncPointAttribute"); }
    QString notesElement() const { return nameOrEmpty(u"notesElement"); }
    QString noteElement() const { return nameOrEmpty(u"noteElement"); }
    QString noteRefElement() const { return nameOrEmpty(u"noteRefElement"); }
    QString descriptionElement() const { return nameOrEmpty(u"descriptionElement"); }
    QString linksElement() const { return nameOrEmpty(u"linksElement"); }
    QString linkElement() const { return nameOrEmpty(u"linkElement"); }
    QString directionAttribute() const { return nameOrEmpty(u"directionAttribute"); }
    QString originGUIDAttribute() const { return nameOrEmpty(u"originGUIDAttribute"); }
    QString setsElement() const { return nameOrEmpty(u"setsElement"); }
    QString setElement() const { return nameOrEmpty(u"setElement"); }
    QString memberCodeElement() const { return nameOrEmpty(u"memberCodeElement"); }
    QString memberSourceElement() const { return nameOrEmpty(u"memberSourceElement"); }
    QString memberNoteElement() const { return nameOrEmpty(u"memberNoteElement"); }
    QString graphsElement() const { return nameOrEmpty(u"graphsElement"); }
    QString graphElement() const { return nameOrEmpty(u"graphElement"); }
    QString vertexElement() const { return nameOrEmpty(u"vertexElement"); }
    QString edgeElement() const { return nameOrEmpty(u"edgeElement"); }
    QString lineStyleElement() const { return nameOrEmpty(u"lineStyleElement"); }
    QString representedGUIDAttribute() const { return nameOrEmpty(u"representedGUIDAttribute"); }
    QString shapeAttribute() const { return nameOrEmpty(u"shapeAttribute"); }
    QString sourceVertexAttribute() const { return nameOrEmpty(u"sourceVertexAttribute"); }
    QString targetVertexAttribute() const { return nameOrEmpty(u"targetVertexAttribute"); }
    QString lineStyleAttribute() const { return nameOrEmpty(u"lineStyleAttribute"); }
    QString casesElement() const { return nameOrEmpty(u"casesElement"); }
    QString caseElement() const { return nameOrEmpty(u"caseElement"); }
    QString variablesElement() const { return nameOrEmpty(u"variablesElement"); }
    QString variableElement() const { return nameOrEmpty(u"variableElement"); }
    QString variableRefElement() const { return nameOrEmpty(u"variableRefElement"); }
    QString variableValueElement() const { return nameOrEmpty(u"variableValueElement"); }
    QString textValueElement() const { return nameOrEmpty(u"textValueElement"); }
    QString booleanValueElement() const { return nameOrEmpty(u"booleanValueElement"); }
    QString integerVariableValueElement() const
    {
        return nameOrEmpty(u"integerVariableValueElement");
    }
    QString floatVariableValueElement() const { return nameOrEmpty(u"floatVariableValueElement"); }
    QString dateVariableElement() const { return nameOrEmpty(u"dateVariableElement"); }
    QString dateTimeVariableValueElement() const
    {
        return nameOrEmpty(u"dateTimeVariableValueElement");
    }

private:
    VKTQDPXDefinition(const VKTHPRXCreatorInfo &creator, const QString &version,
                      const QStringList &components);
    QString nameOrEmpty(const char16_t *accessor) const
    {
        return m_names.value(QString::fromUtf16(accessor));
    }

    VKTHPRXCreatorInfo m_creator;
    QString m_version;
    QString m_nameSpace;
    QString m_schemaLocation;
    QString m_schemaFileName;
    QHash<QString, QString> m_names;
};
