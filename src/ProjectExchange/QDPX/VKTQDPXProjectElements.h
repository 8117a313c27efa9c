#pragma once

#include "ProjectExchange/QDPX/VKTQDPXExportable.h"

#include <QList>
#include <QString>

#include <memory>

namespace Platform {
class ManagedObject;
}

class VKTEntity;
class VKTEntityGroup;
class VKTMemo;
class VKTProject;
class VKTTag;
class VKTTagQuotationLink;
class VKTUser;

/*!
    \brief The project elements of a REFI-QDA project file: the root "Project", "User", the
    code book's "Code", "Note", "Set" and its members, the "Description" of an entity's
    comments and the "Coding" of a code-quotation link.

    Names are cleaned of control characters and escaped; user references are the users' GUIDs;
    dates are written in UTC with "Z", a missing date (or the stored nil date) leaves its
    attribute out.

    \note The export's thread.
*/

/*!
    \brief "Description": every comment of an entity in creation order (then by UUID), each
    trimmed, separated by an empty line, line breaks kept (a carriage return as "&#13;").
*/
class VKTQDPXDescription : public VKTQDPXExportable
{
public:
    // The description of \a object's comments; nothing when it has none with text.
    [[nodiscard]] static std::shared_ptr<VKTQDPXDescription>
    forCommentsOf(const Platform::ManagedObject *object);
    // The comments' texts, joined as the description holds them.
    static QString commentText(const Platform::ManagedObject *object);
    // The number of comments of \a object.
    static qsizetype commentCount(const Platform::ManagedObject *object);

    explicit VKTQDPXDescription(const QString &text);
    const QString &text() const { return m_text; }
    bool droppedCharacters() const { return m_dropped; }

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    QString QDPXMLContent() const override { return m_content; }

private:
    QString m_text;
    QString m_content;
    bool m_dropped = false;
};

/*!
    \brief The root element: name, origin, creating and modifying user and dates, the
    namespaces and the public schema location, the base path; then the sections that have
    content, in the format's order ("Users", "CodeBook", "Notes", "Sets"), and the project's
    comments as "Description".
*/
class VKTQDPXProjectElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXProjectElement(VKTProject *project);

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

private:
    VKTProject *m_project;
};

// "User": guid and name, short form. Its comments have no place in the format: counted.
class VKTQDPXUserElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXUserElement(VKTUser *user);
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

private:
    VKTUser *m_user;
};

// "Note": guid, name, users and dates; its comments, then its plain text.
class VKTQDPXNoteElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXNoteElement(VKTMemo *memo);
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

private:
    VKTMemo *m_memo;
};

/*!
    \brief "Code": one level of the code book. Codes are nested by their names' "::" levels:
    a code's element holds its last level as name, with its comments, the memos linked to it
    ("NoteRef") and the codes of the levels below; a level without a code of its own is
    isCodable="false" with a fresh GUID. A smart code is written as a plain code, noted.
*/
class VKTQDPXCodeElement : public VKTQDPXExportable
{
public:
    // The top level of the code book of \a tags: sorted by name, so that "A" precedes "A::x"
    // and no second "A" arises; two codes of one name each get their element.
    [[nodiscard]] static QList<std::shared_ptr<VKTQDPXCodeElement>>
    codeBookForTags(const QList<VKTTag *> &tags);

    VKTQDPXCodeElement(VKTTag *tag, const QString &levelName);
    VKTTag *tag() const { return m_tag; }
    const QString &levelName() const { return m_levelName; }
    const QList<std::shared_ptr<VKTQDPXCodeElement>> &subCodes() const { return m_subCodes; }

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

private:
    VKTTag *m_tag;
    QString m_levelName;
    QString m_levelGUID;
    QList<std::shared_ptr<VKTQDPXCodeElement>> m_subCodes;
};

/*!
    \brief "Set": a code, document or memo group with its comments and members
    ("MemberCode", "MemberSource", "MemberNote"); documents left out of the export are left out
    of it. A set without comment and members is written empty, noted.
*/
class VKTQDPXSetElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXSetElement(VKTEntityGroup *group);
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

private:
    VKTEntityGroup *m_group;
};

// One member of a set: the member element of the entity's kind with its GUID as "targetGUID".
// Members are documents, memos or codes; any other kind breaks an invariant ("Unsupported
// group member type.").
class VKTQDPXGroupItem : public VKTQDPXExportable
{
public:
    explicit VKTQDPXGroupItem(const VKTEntity *representedEntity);
    const VKTEntity *representedEntity() const { return m_entity; }
    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;

private:
    const VKTEntity *m_entity;
};

/*!
    \brief "Coding": a code-quotation link as a child of its selection, with its creating user
    and date and a "CodeRef" to the code. A link without a code writes nothing (the format
    requires the reference): make() answers nothing and notes the quotation. While a PDF's text
    representation is written, every coding gets a fresh GUID.
*/
class VKTQDPXCodingElement : public VKTQDPXExportable
{
public:
    [[nodiscard]] static std::shared_ptr<VKTQDPXCodingElement> make(VKTTagQuotationLink *link,
                                                                    VKTQDPXExportSession &session);
    // A coding of a smart code's result (no stored link): a fresh GUID, the code.
    [[nodiscard]] static std::shared_ptr<VKTQDPXCodingElement> forSmartTag(VKTTag *tag);

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

private:
    VKTQDPXCodingElement(VKTTagQuotationLink *link, VKTTag *tag);
    VKTTagQuotationLink *m_link;
    VKTTag *m_tag;
};
