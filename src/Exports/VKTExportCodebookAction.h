#pragma once

#include "Actions/VKTAction.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

class VKTProject;
class VKTXMLElement;

/*!
    \brief Exports the codes of a project, their levels, colours and descriptions, and its code
    groups as a REFI-QDA codebook (QDC, "qdc"), in the codebook 1.0 namespace
    ("urn:QDA-XML:codebook:1.0"), so that the file validates against that schema. Changes nothing
    in the project.

    Two forms:
    - the file form (a URL) writes the whole codebook: the root "CodeBook" with "xmlns",
      "xmlns:xsi", "xsi:schemaLocation" ("urn:QDA-XML:codebook:1.0 Codebook.xsd") and "origin"
      ("Tavrel Mac <short version> (<build>)"), its "Codes" and, when a plain code group has a
      written member, its "Sets". The file is replaced whole (a temporary file beside it, then a
      rename); the undo name is "Export Codebook"; the result unchanged.
    - the fragment form (a string) builds "CodeBook" without attributes holding only "Codes",
      keeps the text (declaration included) in QDPXXMLString() and ends with success, without an
      undo name.

    Codes go in the order of their names (UUIDs among equal names), so that a code "A" comes
    before "A::x", which then nests under A's own element; a level without a code of its own is
    a "Code" with isCodable="false" and a fresh GUID. Smart codes are left out, from the sets
    too. A code's "Description" is the plain text of its earliest comment, trimmed at both ends;
    a set's that of its group's earliest comment as stored. Colours are "#rrggbb".

    Errors: the project not found in the action's context (that error); no code that is not
    smart (VKTErrorDomain 275 "Could not export codebook. The project has no codes.": a codebook
    without codes is no valid file), nothing written; the writer's failure; the file system's
    error of the write.

    \note Thread: the action's context's queue.
*/
class VKTExportCodebookAction : public VKTProjectAction
{
public:
    // The file form; both required.
    VKTExportCodebookAction(VKTProject *project, const QUrl &URL);
    // The fragment form; the string is kept until the action has run.
    VKTExportCodebookAction(VKTProject *project, const QString &QDPXXMLString);
    ~VKTExportCodebookAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    VKTProject *project() const { return m_project; }
    const QUrl &URL() const { return m_URL; }
    const QString &QDPXXMLString() const { return m_QDPXXMLString; }
    bool isQDPXShortVersion() const { return m_isQDPXShortVersion; }

    // Appends "Sets" to \a root: one "Set" per plain code group of \a project (by name) that
    // holds a code of \a writtenCodes, its "Description", then a "MemberCode" per such member
    // (by name). Nothing when no group has one.
    static void addGroups(VKTXMLElement &root, VKTProject *project,
                          const QSet<QUuid> &writtenCodes);

private:
    VKTProject *m_project;
    QUrl m_URL;
    QString m_QDPXXMLString;
    bool m_isQDPXShortVersion;
};
