#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTTextTransformationLog.h"

#include <QList>
#include <QString>

#include <memory>

class VKTContent;
class VKTDocument;
class VKTTextLookupTable;

/*!
    \brief Stores an edited text document: a project action named "Change Document".

    The text becomes a new version of the document's medium (VKTUpdateDocumentAction, forced, as
    "html" of type "com.tavrel.qhtml2", UTF-8), which records the edit's transformations from its
    predecessor as "TRAN" data and gets the lookup table ("TextLookupTable", a keyed archive) and
    the NFD-to-text natural mapping of the table's string ("SearchLookupTable") as metadata
    (VKTUpdateMediumMetadatumAction). Every quotation of the document's layers and every entry of
    its synchro lists (where it is the list's first or second document) whose position is a text
    locator is carried through the transformations: a position whose text was deleted, or for
    which the new table gives no HTML range, is deleted with its quotation or entry; a moved
    quotation gets the new locator, its short text from the new text, the modification date and
    the current user; an entry gets the date and user whether it moved or not. Other positions
    are never touched.

    The same bytes with an empty log are Unchanged and store nothing. The run's result is the
    combination of its steps' results, and Success once a position was moved or deleted. Every
    failure of a step ends the run with that step's result; the pipeline stores nothing of it.

    The document and the sub contents are held by object ID and found again in the action's
    contexts; one that is missing fails the run with the lookup's error (Cocoa 133000 when it
    gives none). The lookup table and a compacted copy of the log are kept.
*/
class VKTUpdateTextDocumentAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: document" (or contentHTML, lookupTable,
    // transformationLog), and "The text lookup table must be of type VKTTextLookupTableTypeHTML.
    // \n<call stack>" for a table of another kind: checked here, before anything is stored.
    VKTUpdateTextDocumentAction(VKTDocument *document, const QString &contentHTML,
                                const QList<VKTContent *> &subContents,
                                const std::shared_ptr<const VKTTextLookupTable> &lookupTable,
                                const VKTTextTransformationLogPtr &transformationLog);
    ~VKTUpdateTextDocumentAction() override;

    Platform::ObjectID document() const { return m_document; }
    QString contentHTML() const { return m_contentHTML; }
    QList<Platform::ObjectID> subContents() const { return m_subContents; }
    std::shared_ptr<const VKTTextLookupTable> lookupTable() const { return m_lookupTable; }
    const VKTTextTransformationLog &transformationLog() const { return *m_transformationLog; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_document;
    QString m_contentHTML;
    QList<Platform::ObjectID> m_subContents;
    std::shared_ptr<const VKTTextLookupTable> m_lookupTable;
    VKTTextTransformationLogPtr m_transformationLog;
};
