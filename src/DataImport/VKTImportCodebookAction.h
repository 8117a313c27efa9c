#pragma once

#include "Actions/VKTAction.h"
#include "DataImport/VKTImportStoredFiles.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace Platform {
class XMLDocument;
class XMLNode;
} // namespace Platform

class VKTEntityCreator;
class VKTEntityGroup;
class VKTProgressMonitor;
class VKTProject;

/*!
    \brief Imports a REFI-QDA code book (a "CodeBook" of nested "Code" elements and "Sets" of
    member codes) into the codes, code colours, comments and code groups of a project, through
    the entity creator. One project action, undo name "Import Codebook (QDC)".

    The document is walked node by node after its root; element names are compared without
    regard to case by their qualified names. A nested code's name is its enclosing codes' names
    and its own joined by "::", outermost first; a code with isCodable other than "true" makes no
    code (its nested codes do). A code with a "guid" takes that UUID: its name and UUID both known
    skip it, a known name with a new UUID gets " (2)" (or the next free number), a known UUID
    under a new name fails the import. A "guid" that is no UUID (after the characters outside
    hexadecimal digits and "-" are dropped) names the UUID derived from its text (the
    exchange-identifier rule, the same as the project import's), so that code books of programs
    that write "c001" import and their member codes resolve; such a run ends Mixed (261 "Codebook
    imported with warnings.") with one report row "Identifiers that are not GUIDs were replaced."
    under VKTConversionSummaryKey. A member code is named by "guid" or "targetGUID". Names are
    composed (NFC) before they are matched. A set whose name is known takes that group (its UUID
    known or not); a set's UUID that another group has stays that group's. Descriptions (the
    first text child, line breaks trimmed at both ends) become comments of the code or group.
    Colours come from the REFI-QDA colour rule. A run that does not complete removes the comment
    pages it stored.

    The document is read only through the XML document layer: no document type, entity or
    network access, and the parser's depth and size limits (a file nested deeper than they allow
    is refused as not well-formed).

    Errors: 262 "Could not import codebook. (Error code: %llu)" when the creator cannot prepare;
    128 for a file that cannot be read or parsed; 128 "Failed to import code %@. Import
    cancelled. Project remains unchanged." with the cause as its underlying error for a code
    that cannot be made. The progress task of 2 units ("Importing Codebook…") is ended here only
   when the run stops before the walk; otherwise the caller ends it.
*/
class VKTImportCodebookAction : public VKTProjectAction
{
public:
    VKTImportCodebookAction(VKTProject *project, const QUrl &URL);
    // \a document is read, never changed; it must outlive the action's run.
    VKTImportCodebookAction(VKTProject *project, const Platform::XMLDocument *document);
    ~VKTImportCodebookAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // A run that did not complete removes the comment pages it stored.
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NumGroups", "NumCodes": the code groups and codes the creator knows after the run.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    // Whether the run left its progress task open for the caller to end.
    bool leftProgressTaskOpen() const { return m_taskOpen; }

    VKTActionResultPtr extractXMLDocumentFromFile();
    VKTActionResultPtr processXMLFile();

private:
    Platform::ObjectID m_projectID;
    VKTProject *m_project = nullptr;
    QUrl m_URL;
    const Platform::XMLDocument *m_document = nullptr;
    std::unique_ptr<Platform::XMLDocument> m_loaded;
    VKTProgressMonitor *m_monitor = nullptr;
    std::unique_ptr<VKTEntityCreator> m_entityCreator;
    QString m_currentTagName;
    bool m_skipThatCode = false;
    bool m_taskOpen = false;
    // An identifier of the run was no UUID and was given one derived from it.
    bool m_replacedIdentifiers = false;
    VKTImportStoredFiles m_storedFiles;
    qsizetype m_groupCount = 0;
    qsizetype m_codeCount = 0;
};
