#pragma once

#include "Actions/VKTAction.h"
#include "EntityLists/VKTReportNode.h"
#include "Exports/VKTReportInfo.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>

namespace Platform {
class ManagedObjectContext;
class TemporaryFile;
} // namespace Platform

/*!
    \brief Writes a forest of report nodes as one XHTML 1.0 Strict document in a temporary file,
    with the icons (PNG) and content images (JPEG) it shows in files beside it.

    Nodes at even depth print as headings (h1, h2, then h3), nodes at odd depth as caption
    paragraphs; each node is one division holding its name line and, indented, the details its
    infos() ask for and its child nodes. Every text from the project is escaped, and characters
    XML cannot hold become spaces; the document names no character entity beyond XML's own (a
    no-break space is "&#160;"), so any XML reader reads it without its DTD, which nothing
    fetches.

    Not put through the action pipeline: the report window and the report action call
    generateWithProjectContext() from their own background work (a current progress monitor is
    required) and read reportURL() afterwards. The document and its images live as long as the
    generator, or until it generates again. One PNG file per icon image and width, text and
    image content produced once per entity per generation.

    \note Used on one thread, the contexts' queue.
*/
class VKTHierarchicalReportGenerator : public VKTProjectAction
{
public:
    VKTHierarchicalReportGenerator(
        const QString &title, VKTEphemeralQueryTermPointer filterQueryTerm,
        const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
        const QList<VKTReportNode> &nodes);
    ~VKTHierarchicalReportGenerator() override;

    QString className() const override;

    const QString &title() const { return m_title; }
    const QList<VKTReportNode> &nodes() const { return m_nodes; }

    // Unchanged with the document written, Cancelled (noticed after each node and after the
    // write), Failure with the error of an icon or of the document that could not be written.
    // reportURL() is set only on Unchanged.
    VKTActionResultPtr generateWithProjectContext(
        const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
        const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext);
    // The document of the last generation; empty before one, after a failure or a cancel.
    const QUrl &reportURL() const { return m_reportURL; }
    // Every file of the last generation: the document last (once written), icons and images.
    QStringList temporaryFilePaths() const;

    // Drops the caches of the generation; the files and reportURL() stay.
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;

    // The nodes of the forest: the array's count and, for each node, that of its children.
    static quint64 countOfNodes(const QList<VKTReportNode> &nodes);

private:
    struct Writer;
    void clearCaches();
    friend struct Writer;

    QString m_title;
    VKTEphemeralQueryTermPointer m_filterQueryTerm;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    QList<VKTReportNode> m_nodes;
    QUrl m_reportURL;
    std::shared_ptr<Platform::ManagedObjectContext> m_projectContext;
    std::shared_ptr<Platform::ManagedObjectContext> m_libraryContext;
    QList<std::shared_ptr<Platform::TemporaryFile>> m_temporaryFiles;

    // The caches of one generation. An icon is keyed by its image's cache key and width.
    QHash<QPair<qint64, int>, QString> m_iconImagePaths;
    QHash<QPair<qint64, int>, QSizeF> m_iconSizes;
    QHash<Platform::ObjectID, QString> m_contentImagePaths;
    QHash<Platform::ObjectID, QSizeF> m_contentImageSizes;
    QHash<Platform::ObjectID, QString> m_textContents;
};
