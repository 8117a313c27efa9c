#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class VKTLayer;
class VKTQuotation;
class VKTQuotationLocatorMap;
class VKTTag;

/*!
    \brief Codes a new selection by code names: the quotations at the locators (reusing those of
    equal locators), the codes of the names (reusing those that exist) and every coding of a new
    quotation with a code, as three inner steps of one run in that order. Task "Adding coding…";
    undo name "Create and Assign Code(s)", or "In Vivo Coding" for in-vivo coding (which also
    names the usage event "VKTCreateQuotationAndTagsInVivoAndLinkToQuotationsAction").

    quotations() and tags() hold the inner steps' outputs: one per locator and one per name, in
    the run's context after performing, the main context after finishing, none when the run did
    not complete.
*/
class VKTCreateQuotationAndTagsAndLinkToQuotationsAction : public VKTProjectAction
{
public:
    // Hard assertions: a layer, as many names as locators when given, a locator, a code name.
    VKTCreateQuotationAndTagsAndLinkToQuotationsAction(
        VKTLayer *layer, const std::optional<QStringList> &quotationNames,
        const QList<VKTLocatorPtr> &locators, const QStringList &tagNames);
    VKTCreateQuotationAndTagsAndLinkToQuotationsAction(VKTLayer *layer,
                                                       const QList<VKTLocatorPtr> &locators,
                                                       const QStringList &tagNames);
    ~VKTCreateQuotationAndTagsAndLinkToQuotationsAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString metricEventName() const override;
    // With one locator, the quotation metric's properties of the quotation.
    QVariantMap metricProperties() const override;
    // "ItemCount" (codes), "NumQuotations", "NameLength", "PreexistingItemCount"; with one
    // locator the quotation metric's measurements.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    bool inVivoCoding() const { return m_inVivoCoding; }
    void setInVivoCoding(bool inVivo) { m_inVivoCoding = inVivo; }
    QStringList tagNames() const { return m_tagNames; }
    QList<VKTQuotation *> quotations() const;
    QList<VKTTag *> tags() const;
    quint64 preexistingTagsCount() const { return m_preexistingTagsCount; }
    // Handed to the quotation step of the next perform (see
    // VKTCreateQuotationsAction::setHighestNumberOfLayer).
    void setHighestQuotationNumberOfLayer(std::optional<quint64> number)
    {
        m_highestQuotationNumber = number;
    }
    // Handed to the quotation step of the next perform (see
    // VKTCreateQuotationsAction::setQuotationLocatorMap).
    void setQuotationLocatorMap(std::shared_ptr<const VKTQuotationLocatorMap> map)
    {
        m_quotationLocatorMap = std::move(map);
    }

private:
    Platform::ObjectID m_layerID;
    std::optional<QStringList> m_quotationNames;
    QList<VKTLocatorPtr> m_locators;
    QStringList m_tagNames;
    bool m_inVivoCoding = false;
    QList<Platform::WeakRef<VKTQuotation>> m_quotations;
    QList<Platform::WeakRef<VKTTag>> m_tags;
    quint64 m_preexistingTagsCount = 0;
    std::optional<quint64> m_highestQuotationNumber;
    std::shared_ptr<const VKTQuotationLocatorMap> m_quotationLocatorMap;
};
