#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace Platform {
class ManagedObjectContext;
}
class VKTActionProgressTask;
class VKTLinkMap;
class VKTQuotation;
class VKTRelation;
class VKTTag;
class VKTTagQuotationLink;
class VKTUser;

/*!
    \brief Codes quotations: every given code (smart codes aside) is linked to every given
    quotation, unless the pair is coded already.

    Without the project's duplicate codings (the usual case) any coding of a pair counts; with
    them (intercoder agreement) only a coding by the acting user does, and another user's coding
    gets one of the acting user's beside it. Repeated codes or quotations in the lists count
    once. Validation answers Unchanged, with links() holding the codings, when every pair is
    coded. Every link made is noted in the context's link map at once, so a later step of the
    same run never makes a second coding of a pair. Undo name "Assign Code(s) to Quotation".

    The names of the codes of the latest perform in the process are kept for the "assign again"
    commands (lastUsedTagNames()); they are replaced whole under a lock, read as a copy.
*/
class VKTLinkTagsToQuotationsAction : public VKTProjectAction
{
public:
    // \a user: the user to code as; none: the acting user of the run.
    VKTLinkTagsToQuotationsAction(const QList<VKTTag *> &sourceTags,
                                  const QList<VKTQuotation *> &targetQuotations,
                                  VKTUser *user = nullptr);
    ~VKTLinkTagsToQuotationsAction() override;

    // The names of the codes the latest perform coded with; none before the first.
    static std::optional<QStringList> lastUsedTagNames();

    // A new coding of \a quotation with \a tag, stamped, noted in \a context's link map.
    static VKTTagQuotationLink *linkFromTag(VKTTag *tag, VKTQuotation *quotation,
                                            VKTRelation *relation, const QDateTime &date,
                                            VKTUser *user, Platform::ManagedObjectContext *context);
    // The codings of the pair that are not deleted; empty when there are none.
    static QList<VKTTagQuotationLink *>
    notDeletedExistingLinksInMap(const VKTLinkMap *map, VKTTag *source, VKTQuotation *target);

    // The last step of coding by names: \a tags on \a quotations as one step of an outer action
    // with \a task, combined into its \a result, then the undo name "In Vivo Coding" or "Create
    // and Assign Code(s)". Answers the outer action's result.
    static VKTActionResultPtr codeAsLastStep(VKTActionContext &context, const QList<VKTTag *> &tags,
                                             const QList<VKTQuotation *> &quotations, bool inVivo,
                                             VKTActionResultPtr result,
                                             VKTActionProgressTask &task);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NumSourceItems", "NumTargetItems": the codes and quotations given.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    // For every pair the coding, new or existing: codes in order, for each its quotations.
    QList<VKTTagQuotationLink *> links() const;

private:
    bool findLocals(Platform::ManagedObjectContext &context);
    void setLinks(const QList<VKTTagQuotationLink *> &links);

    QList<Platform::ObjectID> m_tagIDs;
    QList<Platform::ObjectID> m_quotationIDs;
    Platform::ObjectID m_userID;
    qsizetype m_givenTags = 0;
    qsizetype m_givenQuotations = 0;
    QList<VKTTag *> m_localTags;
    QList<VKTQuotation *> m_localQuotations;
    Platform::WeakRef<VKTUser> m_localUser;
    QList<Platform::WeakRef<VKTTagQuotationLink>> m_links;
    bool m_hasLinks = false;
};
