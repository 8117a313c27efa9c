#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTLink;
class VKTNetwork;
class VKTNode;
class VKTRelation;

/*!
    \brief A network of the networks section ("networkView"): name, users, dates, guid; its
    comments, then its nodes by "zIndex" (equal ones by the UUID of what they show). A node
    whose entity has no ID in the file (a layer node) is not written: it would refer to nothing.
*/
class VKTHPRXNetworkElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXNetworkElement(VKTNetwork *network);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;
};

/*!
    \brief A node of a network ("node"): "obj" the ID of what it shows, "x", "y", "zOrder", and
    "w" and "h" only when the width or the height is not 0. No ID, no children.
*/
class VKTHPRXNodeElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXNodeElement(VKTNode *node);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
};

/*!
    \brief A link of the links section, named by its type ("tagTagLink", "quotQuotLink",
    "tagQuotLink", "memoTagLink", "memoQuotLink", "memoMemoLink"): source, target, guid, cUser,
    cDate, mUser, mDate, owner, and "rel" for a code-code or quotation-quotation link with a
    relation. No ID; its comments are its children.
*/
class VKTHPRXLinkElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXLinkElement(VKTLink *link);

    // Whether the link has an element and both its ends have IDs in the file.
    static bool isWritten(VKTHPRXExportSession &session, VKTLink *link);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
};

/*!
    \brief A named relation of links ("tagTagRel" for type 1, "quotQuotRel" for type 2): name,
    symmetric, transitive, lineWidth, dashType ("solid", "dashed"), layoutDirection
    ("leftToRight" for 0 and 1, "rightToLeft", "upToDown", "downToUp"), guid; then, where they
    have a value, shortName, symbolicName, legacyID, color, cDate and mDate (not the nil date),
    cUser and mUser (not the built-in super user). No owner.

    The short name keeps its line breaks and tabs, as "&#10;", "&#13;" and "&#9;" (a raw one
    would read back as a blank); the legacy ID is escaped like it. A line style or layout
    direction without a value in the file leaves its attribute out.
*/
class VKTHPRXRelationElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXRelationElement(VKTRelation *relation);

    // \a text with the five special characters escaped, tab, line feed and carriage return as
    // character references, and what XML 1.0 cannot hold dropped.
    static QString escapedKeepingLineBreaks(const QString &text);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
};
