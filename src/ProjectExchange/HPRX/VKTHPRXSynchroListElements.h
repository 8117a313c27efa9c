#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

#include <memory>

class VKTDocument;
class VKTLocator;
class VKTSynchroList;
class VKTSynchroListEntry;

/*!
    \brief A synchro list ("synchroSequence"): name (always), guid, cUser, cDate, mDate, owner,
    mUser; then the wrapper "synchroDocs" with a "synchroDoc" ("docId") per document, and the
    wrapper "synchronizations" with its entries, both in the list's order and always written.

    An entry ("synchronization"): guid, cUser, cDate, mDate, owner, mUser, the name unless it is
    empty; a position for the first document, then one for the second ("segmentedTextPos" with
    sSegment, sOffset and docId for a text locator on a text document, "multimediaPos" with start
    in milliseconds and docId for a time locator on an audio or video document). A list that
    does not have two documents writes no entry (none has both positions). A locator that does
    not suit its document stops the export with "document - locator type mismatch", any other
    kind (or none) with "VKTSynchroPoint only supports text and multimedia locators".
*/
class VKTHPRXSynchroListElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXSynchroListElement(VKTSynchroList *list);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
    QList<VKTHPRXExportablePtr> commentsForExportSession(VKTHPRXExportSession &) const override
    {
        return {};
    }
};

// A document of a synchro list ("synchroDoc" with "docId").
class VKTHPRXSynchroDocElement : public VKTHPRXExportable
{
public:
    explicit VKTHPRXSynchroDocElement(VKTDocument *document)
        : m_document(document)
    { }

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

private:
    VKTDocument *m_document;
};

// An entry of a synchro list ("synchronization") with the positions in its two documents.
class VKTHPRXSynchroEntryElement : public VKTHPRXModelObjectElement
{
public:
    VKTHPRXSynchroEntryElement(VKTSynchroListEntry *entry, VKTDocument *first, VKTDocument *second);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;

protected:
    QString HPRXIDForExportSession(VKTHPRXExportSession &) const override { return {}; }
    QList<VKTHPRXExportablePtr> commentsForExportSession(VKTHPRXExportSession &) const override
    {
        return {};
    }

private:
    VKTDocument *m_first;
    VKTDocument *m_second;
};

// One position of an entry in one document ("segmentedTextPos" or "multimediaPos").
class VKTHPRXSynchroPointElement : public VKTHPRXExportable
{
public:
    VKTHPRXSynchroPointElement(std::shared_ptr<const VKTLocator> locator, VKTDocument *document)
        : m_locator(std::move(locator))
        , m_document(document)
    { }

    // The reason this locator cannot stand in this document; empty when it can.
    static QString refusal(const VKTLocator *locator, const VKTDocument *document);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;

private:
    std::shared_ptr<const VKTLocator> m_locator;
    VKTDocument *m_document;
};
