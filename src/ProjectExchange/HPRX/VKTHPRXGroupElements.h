#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTEntityGroup;
class VKTQueryTerm;
class VKTQueryTermContainerForHPRXExport;
class VKTWord;
class VKTWordList;

/*!
    \brief A group of one of the four group lists ("documentGroup" for documents, "memoGroup",
    "tagGroup", "networkGroup"): name, users, dates, guid, and "queryTerm" for a smart group; its
    comments, then (not for a smart group) one item line per member, by name, then UUID. A member
    without an ID in the file is not listed.
*/
class VKTHPRXGroupElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXGroupElement(VKTEntityGroup *group);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;
};

// One member of a group: the line "<item id=\"…\"/>" with the member's ID.
class VKTHPRXGroupItemElement : public VKTHPRXExportable
{
public:
    explicit VKTHPRXGroupItemElement(const QString &memberID)
        : m_memberID(memberID)
    { }

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    void writeXML(VKTHPRXExportSession &session, VKTHPRXTextSink &sink,
                  quint64 indentationLevel) const override;

private:
    QString m_memberID;
};

/*!
    \brief A stop or go list ("wordList"): guid, name, "listType" ("stop" for 0 and 1, "go" for
    2, none otherwise), "commentString" when it has a comment (an empty one too); its words by
    text, then UUID.
*/
class VKTHPRXWordListElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXWordListElement(VKTWordList *list);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
};

// A word of a list ("wordListEntry"): guid, text, "isEnabled" "false" when disabled, "isRegEx"
// "true" for a regular expression, "commentString" when it has a comment.
class VKTHPRXWordElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXWordElement(VKTWord *word);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
};

/*!
    \brief A query term, named by its operation ("qtAtomic" for a code or group, "qtNot",
    "qtAnd", "qtOr", "qtXOr", "qtSub", "qtUp", "qtSib", "qtCooccur", "qtEnclose", "qtWithin",
    "qtOverlaps", "qtOverlapped", "qtFollows", "qtPrecedes" with "maxDistance", "qtEmpty").
    Its children are its sub-terms in their order; without any, a descendants, ancestors or
    siblings term holds one identity leaf for its code ("qtAtomic" with "objId", "qtEmpty"
    without a code).

    An undefined operation (0) stops the export with "Cannot export undefined query term", an
    operation the file has no name for with "item does not conform to VKTHPRXExportable
    protocol". A damaged store can hold a term among its own sub-terms: the walk keeps the path
    from the root, and a sub-term already on it stops the export with "Cannot export circular
    query term: %1", naming the smart code or group, instead of writing without end.
*/
class VKTHPRXQueryTermElement : public VKTHPRXExportable
{
public:
    // \a identityLeaf set: the identity leaf of that term's code instead of the term itself.
    explicit VKTHPRXQueryTermElement(VKTQueryTerm *term, bool identityLeaf = false);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;

private:
    // The terms from the root down to this one, shared with the elements of the sub-terms.
    struct Path
    {
        const VKTQueryTerm *term;
        std::shared_ptr<const Path> above;
    };
    VKTHPRXQueryTermElement(VKTQueryTerm *term, std::shared_ptr<const Path> above);
    bool isOnPath(const VKTQueryTerm *term) const;

    VKTQueryTerm *m_term;
    bool m_identityLeaf;
    std::shared_ptr<const Path> m_path;
};

// The query term of a smart code or group in the query-terms section ("queryTerm" with its
// "qt_" ID), holding the term.
class VKTHPRXQueryTermContainerElement : public VKTHPRXExportable
{
public:
    explicit VKTHPRXQueryTermContainerElement(const VKTQueryTermContainerForHPRXExport *container)
        : m_container(container)
    { }

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &session) const override;

private:
    const VKTQueryTermContainerForHPRXExport *m_container;
};
