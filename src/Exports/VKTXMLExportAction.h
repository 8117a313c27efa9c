#pragma once

#include "Actions/VKTAction.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <memory>

class VKTProject;
namespace Platform {
class ManagedObject;
class XMLDocument;
} // namespace Platform

// Parts of the legacy project XML to leave out (a bit set; 0 writes everything).
enum VKTXMLExportOptions : quint64 {
    VKTXMLExportOptionOmitComments = 1,
    VKTXMLExportOptionOmitDocuments = 2,
    VKTXMLExportOptionOmitQuotations = 8,
    VKTXMLExportOptionOmitCodes = 16,
    VKTXMLExportOptionOmitMemosAndNetworks = 32,
    VKTXMLExportOptionOmitGroups = 64,
    VKTXMLExportOptionOmitLinks = 128,
};

/*!
    \brief Writes a whole project as one document of the legacy project XML that other
    programs and the stylesheet reports read: root "ziziziRU", version "7.1.5", US-ASCII
    (every other character one numeric reference per code point), standalone, indented, short
    empty elements. Changes nothing in the project (undo name "Export Project").

    The sections stream through libxml2's text writer into a temporary file beside the target,
    which is synced and renamed onto the target only when the run was not cancelled; a failed
    write is the failure with the file system's error, and the target stays as it was. Without
    a URL the document goes into a file of the temporary folder, and xmlDocument() parses it.

    Identifiers follow first use ("pd_%lu_%lu", "q%lu_%lu_%lu", "co_%lu" …); relations are named
    by their cleaned upper-case names, made unique by a number. Comments, group members and
    network nodes, which have no order of their own, are written in UUID order so that two
    exports of the same project give the same bytes.
*/
class VKTXMLExportAction : public VKTProjectAction
{
public:
    // \a project is required; \a url may be empty.
    VKTXMLExportAction(const QUrl &url, VKTProject *project, quint64 options = 0);
    ~VKTXMLExportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const QUrl &URL() const { return m_url; }
    quint64 options() const { return m_options; }

    // The document of the last complete run, parsed from the written file; null before one.
    std::unique_ptr<Platform::XMLDocument> xmlDocument() const;
    // The written document's bytes (tests).
    QByteArray writtenData() const;

    // The scheme and host of the format's namespace URI, whose path is "/project/ns2003".
    static QString namespaceBase();
    static void setNamespaceBase(const QString &base);

    // "yyyy-MM-ddTHH:mm:ss" in the local time zone; empty for no date.
    static QString stringFromDate(const QDateTime &date);
    // The colour's foreground as "%02X%02X%02X"; empty for none.
    static QString stringFromColor(const Platform::ManagedObject *color);
    // U+0000 to U+001F except tab, line feed and carriage return, U+FFFE, U+FFFF and lone
    // surrogates replaced by one space each.
    static QString validXMLString(const QString &text);

    // The identifier of a relation named \a name when \a given are taken: the cleaned upper-case
    // name, or (taken, or empty) the name or "REL" followed by the first free number from 1;
    // added to \a given.
    static QString uniqueRelationIdentifier(const QString &name, QStringList *given);

    // The identifier of \a object in the running export (handed out on first request).
    QString identifierForObject(const Platform::ManagedObject *object);
    // The identifier of a data source (a content handle), by its UUID.
    QString identifierForContentHandle(const QUuid &uuid);

private:
    struct Run;
    friend struct VKTXMLExportWriter;

    QUrl m_url;
    VKTProject *m_project;
    quint64 m_options;
    QString m_writtenPath;
    std::shared_ptr<void> m_keptFile;

    // The state of one run.
    QHash<QUuid, QString> m_identifiers;
    QHash<QString, quint64> m_counters;
    QStringList m_relationIdentifiers;
};
