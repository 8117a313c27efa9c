#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {
class ManagedObjectContext;
}
class VKTLayer;
class VKTQuotation;
class VKTQuotationLocatorMap;

/*!
    \brief Makes quotations on one layer of a document, one per locator, reusing the quotation
    that already sits at an equal locator of the layer.

    Validation fails with the lookup error when the layer is gone and with VKTErrorDomain 180 (no
    description of its own) when any locator has zero size, so nothing of such a request is made;
    it is Unchanged, with quotations() holding them, when a stored quotation sits at every
    locator. Performing numbers new quotations on from the layer's highest number, names them
    (line breaks joined, white space trimmed; no name rule), stamps them and sets their short
    text from the document's text under the locator (none for images and media). Two equal new
    locators of one request make two quotations: the layer's map knows the stored quotations
    only. Undo name "Create Quotation(s)".

    quotations() holds one quotation per locator in locator order: objects of the run's context
    after performing, of the main context after finishing, none when the run did not complete.
*/
class VKTCreateQuotationsAction : public VKTProjectAction
{
public:
    // Hard assertions: a layer, and as many names as locators when names are given.
    VKTCreateQuotationsAction(VKTLayer *layer, const std::optional<QStringList> &names,
                              const QList<VKTLocatorPtr> &locators);
    VKTCreateQuotationsAction(VKTLayer *layer, const QList<VKTLocatorPtr> &locators);
    ~VKTCreateQuotationsAction() override;

    // True as soon as one locator has zero size.
    static bool checkLocatorsForZeroDimensions(const QList<VKTLocatorPtr> &locators);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // With one locator, the quotation metric's "QuotationType".
    QVariantMap metricProperties() const override;
    // "ItemCount", "NameLength" (the only quotation's); with one locator, "QuotationLength".
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    const QList<VKTLocatorPtr> &locators() const { return m_locators; }
    const std::optional<QStringList> &names() const { return m_names; }
    QList<VKTQuotation *> quotations() const;
    // The highest number of the layer's quotations as the run's context sees them, when the
    // caller has read it already (for many layers in one fetch): the next perform numbers on
    // from it without reading the layer's quotations. Used once.
    void setHighestNumberOfLayer(std::optional<quint64> number) { m_highestNumber = number; }
    // The stored quotations of the layer at (at least) this action's locators, when the caller
    // has read them already (for many layers in one fetch), in place of the layer's map of all
    // its quotations: the next validation and perform ask it. Used once.
    void setQuotationLocatorMap(std::shared_ptr<const VKTQuotationLocatorMap> map)
    {
        m_locatorMap = std::move(map);
    }

private:
    // The layer in \a context: nothing when the step goes on, else its result (the lookup's
    // failure, or Unchanged without locators).
    VKTActionResultPtr findLayer(Platform::ManagedObjectContext &context, VKTLayer **layer) const;
    void setQuotations(const QList<VKTQuotation *> &quotations);
    // The given map, else the layer's own.
    std::shared_ptr<const VKTQuotationLocatorMap> locatorMap(const VKTLayer *layer) const;

    Platform::ObjectID m_layerID;
    std::optional<QStringList> m_names;
    QList<VKTLocatorPtr> m_locators;
    QList<Platform::WeakRef<VKTQuotation>> m_quotations;
    bool m_hasQuotations = false;
    std::optional<quint64> m_highestNumber;
    std::shared_ptr<const VKTQuotationLocatorMap> m_locatorMap;
};
