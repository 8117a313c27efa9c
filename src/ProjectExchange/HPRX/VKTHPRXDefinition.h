#pragma once

#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"

#include <QString>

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

    A value, never changed after construction; any thread.
*/
class VKTHPRXDefinition
{
public:
    static constexpr quint64 version22 = 200200;

    VKTHPRXDefinition(quint64 version, const VKTHPRXCreatorInfo &creator);

    quint64 HPRXVersion() const { return m_version; }
    QString HPRXVersionAsString() const;
    const VKTHPRXCreatorInfo &creator() const { return m_creator; }

    // The schema-location attribute a validating reader may add to the root, and its value: the
    // namespace, one blank, the path of the schema resource.
    QString schemaLocationKey() const { return QStringLiteral("trml:schemaLocation"); }
    QString schemaLocationValue() const;

    // Root and its attributes.
    QString kHPRXHeader() const { return QStringLiteral("ziziziRU"); }
    QString attHPRXVersion() const { return QStringLiteral("version"); }
    QString attCreator() const { return QStringLiteral("creator"); }
    QString attCreatorVersion() const { return QStringLiteral("creatorVersion"); }
    QString attHasLinkedContent() const { return QStringLiteral("hasLinkedMedia"); }
    QString attHasQHTML1Content() const { return QStringLiteral("hasQHtml1Content"); }
    QString attAllowDuplicateCodings() const { return QStringLiteral("allowDuplicateCodings"); }

    // Sections.
    QString sUsers() const { return QStringLiteral("users"); }
    QString sCoAuthors() const { return QStringLiteral("coAuthors"); }
    QString sColors() const { return QStringLiteral("colors"); }
    QString sMemoTypes() const { return QStringLiteral("memoTypes"); }
    QString sContents() const { return QStringLiteral("contents"); }
    QString sMedia() const { return QStringLiteral("media"); }
    QString sDocuments() const { return QStringLiteral("documents"); }
    QString sSynchroLists() const { return QStringLiteral("synchroSequences"); }
    QString sTags() const { return QStringLiteral("tags"); }
    QString sMemos() const { return QStringLiteral("memos"); }
    QString sNetworkViews() const { return QStringLiteral("networkViews"); }
    QString sRelations() const { return QStringLiteral("relations"); }
    QString sLinks() const { return QStringLiteral("links"); }
    QString sGroups() const { return QStringLiteral("groups"); }
    QString sTagGroups() const { return QStringLiteral("tagGroups"); }
    QString sMemoGroups() const { return QStringLiteral("memoGroups"); }
    QString sDocumentGroups() const { return QStringLiteral("documentGroups"); }
    QString sNetworkGroups() const { return QStringLiteral("networkGroups"); }
    QString sQueryTerms() const { return QStringLiteral("queryTerms"); }
    QString sWordLists() const { return QStringLiteral("wordLists"); }

private:
    quint64 m_version;
    VKTHPRXCreatorInfo m_creator;
};
