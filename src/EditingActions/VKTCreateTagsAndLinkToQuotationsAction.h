#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QStringList>

class VKTProject;
class VKTQuotation;
class VKTTag;

/*!
    \brief Codes existing quotations by code names: the codes of the names (reusing those that
    exist), then every coding of a quotation with a code. Validation is Unchanged, and nothing
    runs, when every name names a code that every quotation carries already. Task "Adding
    coding…"; undo name "Create and Assign Code(s)", or "In Vivo Coding" (event
    "VKTCreateTagsInVivoAndLinkToQuotationsAction").

    tags() holds one code per name after a performed run (main context after finishing), none
    otherwise.
*/
class VKTCreateTagsAndLinkToQuotationsAction : public VKTProjectAction
{
public:
    // Hard assertions: a project, a code name, a quotation.
    VKTCreateTagsAndLinkToQuotationsAction(VKTProject *project, const QStringList &tagNames,
                                           const QList<VKTQuotation *> &quotations);
    ~VKTCreateTagsAndLinkToQuotationsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString metricEventName() const override;
    // "ItemCount" (codes), "NumQuotations" (given), "NameLength", "PreexistingItemCount".
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    bool inVivoCoding() const { return m_inVivoCoding; }
    void setInVivoCoding(bool inVivo) { m_inVivoCoding = inVivo; }
    QList<VKTTag *> tags() const;
    quint64 preexistingTagsCount() const { return m_preexistingTagsCount; }

private:
    Platform::ObjectID m_projectID;
    QStringList m_tagNames;
    QList<Platform::ObjectID> m_quotationIDs;
    qsizetype m_givenQuotations = 0;
    bool m_inVivoCoding = false;
    QList<Platform::WeakRef<VKTTag>> m_tags;
    quint64 m_preexistingTagsCount = 0;
};
