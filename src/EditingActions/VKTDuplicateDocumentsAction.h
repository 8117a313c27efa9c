#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QVariantMap>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform
class VKTComment;
class VKTDocument;

/*!
    \brief What a document duplication copies besides the document, its medium and its layers.
    Stored as a dictionary of eight booleans (the keys below); a key missing from a stored
    dictionary reads as NO, while a record made fresh has every flag YES.
*/
struct VKTDuplicateDocumentsSettings
{
    bool includeComment = true; // the document's and its layers' comments
    bool includeQuotations = true; // without them the layers are copied empty
    bool includeQuotationsComment = true;
    bool includeQuotationsCodings = true;
    bool includeQuotationsHyperlinks = true;
    bool includeQuotationsMemos = true;
    bool includeInDocumentGroups = true;
    bool includeInNetworks = true; // kept and stored; a copy joins no network

    static VKTDuplicateDocumentsSettings fromDictionary(const QVariantMap &dictionary);
    QVariantMap toDictionary() const;
};

/*!
    \brief Copies documents inside their project in one step: each copy is named after its
    original by the document name rule ("Interview (2)"), numbered after the project's highest
    document number, and gets a new medium on the same library content handle (none for a geo
    document) with the original's metadata handles, copies of the layers and, by the settings,
    of the comments, quotations, their codings, quotation links and memo links, and the document
    group memberships. Nothing of the library is read or written.

    Copied comments keep their author and dates; everything else the run makes carries the run's
    date and user. A link between two copied quotations is copied once, between the copies; a
    link to a quotation outside the set goes from or to the copy in the same direction. Link
    comments are always copied. Progress "Duplicating document(s)…", undo name "Duplicate
    Document(s)", usage "ItemCount" (the copies). documents() is the copies in the main context
    after finishing.
*/
class VKTDuplicateDocumentsAction : public VKTProjectAction
{
public:
    explicit VKTDuplicateDocumentsAction(const QList<VKTDocument *> &originalDocuments);
    ~VKTDuplicateDocumentsAction() override;

    const VKTDuplicateDocumentsSettings &settings() const { return m_settings; }
    void setSettings(const VKTDuplicateDocumentsSettings &settings) { m_settings = settings; }
    QList<VKTDocument *> documents() const;

    // A comment with \a original's handle, name, text, type, authors and dates, in \a context.
    static VKTComment *createCommentWithComment(const VKTComment &original,
                                                Platform::ManagedObjectContext &context);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_originalIDs;
    VKTDuplicateDocumentsSettings m_settings;
    QList<Platform::WeakRef<VKTDocument>> m_documents;
};
