#pragma once

#include "DataImport/VKTImportDataAction.h"
#include "Platform/XML/XMLEventParser.h"

#include <QString>
#include <QStringList>

#include <memory>

class VKTDocument;
class VKTEntityCreator;

/*!
    \brief Assigns the project's documents to document groups as a spreadsheet lists them (one
    row per document: its name, then its groups); one project action, undo name "Import Document
    Groups".

    The import replaces the whole document-group membership: every document is first taken out
    of every document group that includes it, then each listed document is put into its listed
    groups (found without regard to case by the entity creator, or created). Groups are never
    deleted. The converter (mode "importDocumentGroups") writes "document" elements with a
    "name" attribute (compared exactly, after one more unescaping) holding "group" elements.

    A name found in the project that is listed twice fails with 275 (nothing is kept, the earlier
    memberships stay). Listed names no document bears ("Document was not found in project."),
    documents the list does not name ("Document was not mapped.") and groups that cannot be made
    ("Group \"%@\" skipped: …") are reported with status 2 and the document's name as title; a run
    with rows ends mixed (262, the rows under VKTConversionSummaryKey). A cancel while the list is
    read fails with 262 "Failed to import document groups. Import was cancelled and project
    remains unchanged.", during the conversion it is Cancelled; a conversion that fails, or gives
    no file, fails with 261.
*/
class VKTImportDocumentGroupsAction : public VKTImportDataAction, private Platform::XMLEventHandler
{
public:
    VKTImportDocumentGroupsAction(VKTProject *project, const QUrl &URL);
    ~VKTImportDocumentGroupsAction() override;

    QString className() const override;

    bool processXMLFile(const QString &path, Platform::Error *error);
    // The first project document of exactly that name.
    VKTDocument *findDocument(const QString &name) const;
    VKTActionResultPtr addGroup(const QString &groupName, VKTDocument *document);
    VKTEntityCreator *entityCreator() const { return m_entityCreator.get(); }

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override;
    void endElement(Platform::XMLEventParser &parser, const QString &name) override;
    void characters(Platform::XMLEventParser &parser, QStringView text) override;
    void addConversionResult(const QString &name, const QString &description);

    std::unique_ptr<VKTEntityCreator> m_entityCreator;
    QStringList m_documentNames;
    QStringList m_importDocumentNames;
    QStringList m_surplusDocumentNames;
    VKTDocument *m_currentDocument = nullptr;
    QString m_currentDocumentName;
    QString m_currentGroupName;
    std::optional<QString> m_currentNodeText;
};
