#pragma once

// Continua built from ranges alone: object IDs of the project model in a store that does not
// exist, one code per number (code 0 is "A", 1 "B" …), one link and quotation per stretch.

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuum.h"
#include "ModelKit/VKTObjectModels.h"

#include <QUuid>

#include <initializer_list>
#include <ostream>

inline void PrintTo(const VKTDocumentRange &range, std::ostream *os)
{
    *os << "{" << range.location << ", " << range.length << "}";
}

namespace AgreementTest {

// One coding in marker form: code number, first unit, number of units (continuum units when the
// continuum has one document).
struct Stretch
{
    int code;
    quint64 location;
    quint64 length;
};
using Coder = QList<Stretch>;

class SyntheticIDs
{
public:
    SyntheticIDs()
        : m_model(VKTProjectModel::currentManagedObjectModel())
        , m_store(QUuid::createUuid())
    { }

    template<class ID> ID make(const QString &entity, qint64 key) const
    {
        return ID(Platform::ObjectID(m_model.entityNamed(entity), key, m_store));
    }
    VKTTagID tag(int code) const { return make<VKTTagID>(QStringLiteral("Tag"), code + 1); }
    VKTUserID user(int coder) const { return make<VKTUserID>(QStringLiteral("User"), coder + 1); }
    VKTDocumentID document(int index) const
    {
        return make<VKTDocumentID>(QStringLiteral("Document"), index + 1);
    }
    VKTTagQuotationLinkID nextLink()
    {
        return make<VKTTagQuotationLinkID>(QStringLiteral("TagQuotationLink"), ++m_links);
    }
    VKTQuotationID nextQuotation()
    {
        return make<VKTQuotationID>(QStringLiteral("Quotation"), ++m_quotations);
    }
    // A domain of the codes 0 … codes − 1, in that order.
    VKTSemanticDomainPointer domain(int codes, bool aggregated = false) const
    {
        auto domain = VKTSemanticDomain::make();
        QList<VKTTagID> ids;
        for (int code = 0; code < codes; ++code)
            ids.append(tag(code));
        domain->addTagIDs(ids);
        domain->setAggregated(aggregated);
        return domain;
    }
    VKTAgreementCoding coding(const Stretch &stretch)
    {
        return {
            nextLink(), tag(stretch.code), nextQuotation(), { stretch.location, stretch.length }
        };
    }

private:
    Platform::ObjectModel m_model;
    QUuid m_store;
    qint64 m_links = 0;
    qint64 m_quotations = 0;
};

// A continuum of one document of \a length over the coders' stretches, with a domain of
// \a codes codes (at least every code used).
inline VKTUnitizedContinuumPointer continuumOf(SyntheticIDs &ids, quint64 length,
                                               const QList<Coder> &coders, int codes = 0,
                                               bool aggregated = false)
{
    for (const Coder &coder : coders)
        for (const Stretch &stretch : coder)
            codes = std::max(codes, stretch.code + 1);
    QList<VKTUserID> users;
    QList<QList<QList<VKTAgreementCoding>>> codings;
    for (qsizetype coder = 0; coder < coders.size(); ++coder) {
        users.append(ids.user(int(coder)));
        QList<VKTAgreementCoding> list;
        for (const Stretch &stretch : coders.at(coder))
            list.append(ids.coding(stretch));
        codings.append({ list });
    }
    return VKTUnitizedContinuum::makeWithCodings(*ids.domain(codes, aggregated), users,
                                                 { ids.document(0) }, { length }, codings);
}

} // namespace AgreementTest
