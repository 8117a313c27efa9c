#pragma once

#include "Agreement/Coefficients/VKTAgreementCoefficient.h"
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuum.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

// The document key of the continuum laid over all current documents.
inline const QString VKTAggregatedDocumentIdentifier
    = QStringLiteral("VKTAggregatedDocumentIdentifier");

/*!
    \brief Results keyed per domain (by equality: the same codes and aggregated flag, so a copy
    finds its domain's results and the aggregated domain stays apart from an equal ordinary one)
    and per document key (a document's identifier or VKTAggregatedDocumentIdentifier).

    Immutable once made; read on any thread.
*/
template<class Value> class VKTAgreementSessionDomainMap
{
public:
    using Documents = QHash<QString, Value>;

    void insert(const VKTSemanticDomainPointer &domain, Documents documents)
    {
        m_entries.append({ domain->copy(), std::move(documents) });
    }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    const Documents *documentsForDomain(const VKTSemanticDomain &domain) const
    {
        for (const auto &entry : m_entries)
            if (*entry.first == domain)
                return &entry.second;
        return nullptr;
    }
    Value value(const VKTSemanticDomain &domain, const QString &documentIdentifier) const
    {
        const Documents *documents = documentsForDomain(domain);
        return documents ? documents->value(documentIdentifier) : Value();
    }
    const QList<std::pair<VKTSemanticDomainPointer, Documents>> &entries() const
    {
        return m_entries;
    }

private:
    QList<std::pair<VKTSemanticDomainPointer, Documents>> m_entries;
};

using VKTAgreementCoefficientPointer = std::shared_ptr<const VKTAgreementCoefficient>;
using VKTAgreementSessionContinuaResult = VKTAgreementSessionDomainMap<VKTUnitizedContinuumPointer>;
using VKTAgreementSessionContinuaResultPointer
    = std::shared_ptr<const VKTAgreementSessionContinuaResult>;

struct VKTAgreementSessionCoefficientsResult
{
    VKTAgreementSessionDomainMap<VKTAgreementCoefficientPointer> coefficients;
    quint64 coefficientType = 0;
};
using VKTAgreementSessionCoefficientsResultPointer
    = std::shared_ptr<const VKTAgreementSessionCoefficientsResult>;
