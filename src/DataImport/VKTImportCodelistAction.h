#pragma once

#include "DataImport/VKTImportDataAction.h"
#include "Platform/XML/XMLEventParser.h"

#include <QHash>
#include <QString>

class VKTComment;
class VKTEntityGroup;

/*!
    \brief Imports a code list (a spreadsheet of one code per row: name, colour, code groups,
    comment) into the project's codes; one project action, undo name "Import Code List".

    The converter (mode "importCodeBook") turns the sheet into the code list XML: a root "codes"
    of "code" records holding "name", "color", "group"… and "comment" (element names compared
    without regard to case; an element's text is all character data since the previous end tag;
    the texts of name, group and comment unescaped once more, as the converter escapes them
    twice). The application state decides while the list is read: with "Ignore header" on the
    first record is skipped whole; a name known exactly is updated with "Update existing codes"
    (colour, groups, a comment only when it has none) and left alone otherwise. Group names pass
    the code groups' name rule (a name only taken is used, one refused otherwise is skipped) and
    are matched without regard to case; a record's first comment only is stored.

    Report: a run that skipped something (a code kept, a record without a name, a group the name
    rule refused, a comment whose page cannot be read back) while importing something ends mixed,
    261 "Code list imported with warnings." with one row per record and problem under
    VKTConversionSummaryKey; otherwise success. A cancel, also during the parse, is Cancelled (the
    pipeline keeps nothing of it); a failure ends the import (nothing kept, the comments' files
    removed): 261 "Could not convert code list.", 262 "Failed to import codebook. Import was
    cancelled and project remains unchanged." for a list that is not well-formed or a code or
    comment that cannot be made.
*/
class VKTImportCodelistAction : public VKTImportDataAction, private Platform::XMLEventHandler
{
public:
    VKTImportCodelistAction(VKTProject *project, const QUrl &URL);
    ~VKTImportCodelistAction() override;

    QString className() const override;

    // Reads one code list XML file; false with the abort result's error when it failed or was
    // cancelled.
    bool processXMLFile(const QString &path, Platform::Error *error);

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override;
    void endElement(Platform::XMLEventParser &parser, const QString &name) override;
    void characters(Platform::XMLEventParser &parser, QStringView text) override;

    void setProjectAndCopyTags(VKTProject *project);
    void createTag();
    void addCurrentTagToGroup(const QString &name);
    VKTEntityGroup *createGroupWithName(const QString &name);
    VKTActionResultPtr createContentHandleFrom(const QString &text);
    VKTComment *createComment();

    quint64 m_currentTagNumber = 0;
    QString m_currentTagName;
    std::optional<QString> m_currentNodeText;
    VKTContentHandle *m_currentContentHandle = nullptr;
    quint64 m_maxElements = 0;
    bool m_nestedTask = false;
    bool m_recordHasName = false;
    qsizetype m_importedCount = 0;
    QHash<QString, VKTEntityGroup *> m_groups;
};
