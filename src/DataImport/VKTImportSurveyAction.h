#pragma once

#include "DataImport/VKTImportDataAction.h"
#include "DataImport/VKTXMLDateFormatter.h"
#include "Platform/XML/XMLEventParser.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class VKTComment;
class VKTDocument;
class VKTEntityGroup;
class VKTLayer;
class VKTQuotation;
class VKTTextLookupTable;

/*!
    \brief Imports a survey (a spreadsheet of one row per respondent, the case) as a text document
    per case, its answers as quotations coded with their questions, and document groups; one
    project action, undo name "Import Survey".

    The converter (mode "survey") writes per case its text and a case XML: "dataSource" (the
    text's file, which must lie in the run's request folder), "primDoc", "q" (a locator from
    element ids and text offsets), "code", "iLink", "documentGroup" with "item"s. A case is known
    by "<position> <SHA-1 of its text file>" (its medium's name): a known case is skipped and
    reported; a run that finds nothing new fails with 261 "All cases are already in this
    project.". Document numbers go on from the project's highest, quotation numbers start at 1 in
    every case.

    Faults of the data (a text outside the request folder, an unknown content type, a quotation
    without its ids, a lookup table of another kind) fail the case with 262, and the run with
    128 "Error in line %3d; import cancelled. Project remains unchanged." for that case. Document
    groups are matched among document groups only; a smart group or a group of another kind of
    that name gives way to "<name>-01" (or "<name>-<n+1>"). What a case could not read in full (a
    group without a name, a comment that cannot be read back: 515) and the known cases are
    reported one row per case and problem; with anything made the run then ends mixed, 261
    "Survey imported with warnings.". A cancel is Cancelled, or Unchanged before anything was
    made; the files a run stored go when it does not complete.
*/
class VKTImportSurveyAction : public VKTImportDataAction, private Platform::XMLEventHandler
{
public:
    VKTImportSurveyAction(VKTProject *project, const QUrl &URL);
    ~VKTImportSurveyAction() override;

    // "NumDocs", "NumQuotations", "NumCodes".
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    // Reads one case: \a textPath is the file the converter listed, its case XML beside it with
    // the extension "xml". False when the case was stopped.
    bool processXMLFile(const QString &textPath, quint64 number, Platform::Error *error);
    QDateTime dateFromString(const QString &string) const;

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override;
    void endElement(Platform::XMLEventParser &parser, const QString &name) override;
    void stopWith(Platform::XMLEventParser &parser, const VKTActionResultPtr &result);

    void setProjectAndCopyTags(VKTProject *project);
    VKTActionResultPtr createContentHandle(const Platform::XMLAttributes &attributes);
    VKTActionResultPtr createDocument(const Platform::XMLAttributes &attributes);
    VKTActionResultPtr createQuotation(const Platform::XMLAttributes &attributes);
    void createCode(const Platform::XMLAttributes &attributes);
    void selectDocumentGroup(const Platform::XMLAttributes &attributes);
    void addItem(const Platform::XMLAttributes &attributes);
    void createLink(const Platform::XMLAttributes &attributes);
    VKTComment *createCommentWithID(const QString &identifier);
    VKTEntityGroup *documentGroupNamed(const QString &name,
                                       const Platform::XMLAttributes &attributes, int depth);
    void noteProblem(int status, const QString &description);
    QDateTime dateOf(const Platform::XMLAttributes &attributes, const char *name) const;

    quint64 m_documentNumber = 1;
    quint64 m_quotationNumber = 1;
    quint64 m_caseNumber = 0;
    QString m_currentHash;
    QSet<QString> m_documentHashes;
    QSet<QString> m_commentHashes;
    VKTXMLDateFormatter m_dateFormatter;
    VKTDocument *m_currentDocument = nullptr;
    VKTLayer *m_currentLayer = nullptr;
    QString m_currentLookupKey;
    VKTQuotation *m_currentQuotation = nullptr;
    VKTEntityGroup *m_currentGroup = nullptr;
    QHash<QString, VKTEntityGroup *> m_documentGroups;
    QHash<QString, VKTDocument *> m_documents;
    QHash<QString, VKTQuotation *> m_quotations;
    qint64 m_numberOfCases = 0;
    qint64 m_madeDocuments = 0;
    qint64 m_madeQuotations = 0;
    bool m_caseHasProblem = false;
    // The archived lookup tables of the page stored last, made before its store so that the
    // library is asked for the names of the page and of both tables at once.
    struct PageArchives
    {
        QString key;
        std::shared_ptr<VKTTextLookupTable> table;
        QByteArray text;
        QByteArray search;
    };
    PageArchives m_pageArchives;
};
