#pragma once

#include "DataImport/VKTImportDataAction.h"
#include "DataImport/VKTReferenceManagerImportSettings.h"
#include "DataImport/VKTReferenceManagerRecord.h"

#include <QList>

#include <memory>
#include <optional>

class VKTDocument;
class VKTEntityCreator;

/*!
    \brief Makes the documents of a reference manager's records (VKTParseReferenceManagerXMLAction
    reads them): a record whose PDF is found around the export becomes a document of that file
    (copied into the library by the create-documents action); one without a file becomes, when
    the settings allow it, a text document of its title and abstract (in the group "Abstract").

    Every document joins "RM-Import" and "RM-LastImport" (which a run first deletes, so that it
    holds the run's documents only), "RM-Library::<database>" when the record names one, and the
    groups the settings choose ("Author::", "Year::", "Volume::", "Edition::", "Issue::",
    "Publisher::", "Language::", "Periodical::", "Publication Type::", "RM-Source::"). Its name
    is "Author (Year) - Title", "Author - Title", "(Year) - Title" or the title, by the settings
    (an author or year "(null)" counts as none); its comment holds the web addresses (under "Web
    URLs"), the author addresses and the notes.

    The PDF search starts in the export's folder and follows the last file found (then its
    parent); each folder's names are indexed once per run (VKTReferenceManagerFileIndex).

    A record without a title, a document, comment or chosen group that cannot be made, or a
    failed deletion of the last run's group stops the run (nothing is kept); a record that did
    not become a document of its own file is listed in the summary (status 2 or 3), and a run
    with entries ends mixed (142 "Reference manager data imported with warnings.", the entries
    under VKTConversionSummaryKey).
*/
class VKTImportReferenceManagerAction : public VKTImportDataAction
{
public:
    using Records = QList<std::shared_ptr<VKTReferenceManagerRecord>>;

    // \a URL: the export file's URL without its extension.
    VKTImportReferenceManagerAction(VKTProject *project, const QUrl &URL,
                                    const VKTReferenceManagerImportSettings &settings,
                                    const Records &records);
    ~VKTImportReferenceManagerAction() override;

    QString className() const override;

    VKTActionResultPtr processRecords();
    VKTActionResultPtr addGroupPrefix(const QString &prefix, const QString &name,
                                      VKTDocument *document);
    VKTActionResultPtr addGroup(const QString &name, VKTDocument *document);
    VKTActionResultPtr addComment(const QString &text, VKTDocument *document);
    // The document's name by the settings; none when there is none to give.
    std::optional<QString> createDocumentNameFrom(const VKTReferenceManagerRecord &record) const;
    static QString createContentFromAbstract(const std::optional<QString> &abstract,
                                             const std::optional<QString> &title);

    const VKTReferenceManagerImportSettings &importSettings() const { return m_settings; }
    void setImportSettings(const VKTReferenceManagerImportSettings &s) { m_settings = s; }
    VKTEntityCreator *entityCreator() const { return m_entityCreator.get(); }
    const Records &records() const { return m_records; }
    void setRecords(const Records &records) { m_records = records; }
    // The folder names of the run's PDF searches.
    const VKTReferenceManagerFileIndex &fileIndex() const { return m_fileIndex; }

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    VKTReferenceManagerImportSettings m_settings;
    Records m_records;
    std::unique_ptr<VKTEntityCreator> m_entityCreator;
    VKTReferenceManagerFileIndex m_fileIndex;
};

/*!
    \brief The reference-manager import as the command performs it: reads the export
    (VKTParseReferenceManagerXMLAction) and, when that completed, imports its records
    (VKTImportReferenceManagerAction), both in this run's context: one undo step, "Import
    Reference Manager Data".
*/
class VKTParseImportReferenceManagerAction : public VKTImportDataAction
{
public:
    VKTParseImportReferenceManagerAction(VKTProject *project, const QUrl &URL,
                                         const VKTReferenceManagerImportSettings &settings);
    ~VKTParseImportReferenceManagerAction() override;

    QString className() const override;

    const VKTReferenceManagerImportSettings &importSettings() const { return m_settings; }
    void setImportSettings(const VKTReferenceManagerImportSettings &s) { m_settings = s; }

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    VKTReferenceManagerImportSettings m_settings;
};
