#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTDocument;
class VKTMemo;

/*!
    \brief Turns memos into text documents that share the memo's stored text: each document is
    named uniquely after its memo, numbered after the project's highest document number, gets one
    layer, a medium on the memo's content handle, the text's lookup table and a copy of each of
    the memo's comments (authors and dates kept). A memo deleted before the run is skipped and
    takes no number. Progress text "Creating document(s)…", undo name "Created Document(s)".
*/
class VKTCreateDocumentsFromMemosAction : public VKTProjectAction
{
public:
    explicit VKTCreateDocumentsFromMemosAction(const QList<VKTMemo *> &memos);
    ~VKTCreateDocumentsFromMemosAction() override;

    QString className() const override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;

    // One document per converted memo, in memo order: the run's context's objects after
    // performing, the main context's after finishing; empty when the run did not complete.
    QList<VKTDocument *> documents() const;

private:
    QList<Platform::ObjectID> m_ids;
    QList<Platform::WeakRef<VKTDocument>> m_documents;
};
