#pragma once

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace Platform {
class ManagedObjectContext;
}

/*!
    \brief The codings of several coders in several documents, gathered from a context in a few
    narrowed fetches instead of object by object.

    gather() fetches, as loaded objects and with the pending changes of the context and its
    ancestors, the code-quotation links of the given coders and codes (the store narrows them)
    and those without code or coder, then their quotations together (locator and layer), and
    reads the layers' documents as object IDs: the reads follow the run's codings, not the
    project's size. A quotation's locator is decoded only when one of its links counts or lacks
    its code or coder (the warning names it). What codings() answers for a document and a coder
    is what VKTUnitizedContinuumObserverData::codingsForDocument() answers for them, filtered by
    a domain: the same links, skips and warnings, in the same order (layers, quotations and links
    by object ID).

    \note gather() on the context's queue; the result holds identifiers and values only.
*/
class VKTAgreementCodings
{
public:
    // Nullopt when a read failed (logged); the caller then reads object by object.
    [[nodiscard]] static std::optional<VKTAgreementCodings>
    gather(Platform::ManagedObjectContext &context, const QList<VKTDocument *> &documents,
           const QList<VKTUserID> &userIDs, const QSet<VKTTagID> &tagIDs);

    // The coder's codings of \a domain's codes in the document (empty for one not gathered).
    QList<VKTAgreementCoding> codings(const VKTDocumentID &documentID, const VKTUserID &userID,
                                      const VKTSemanticDomain &domain) const;
    // Per coder in \a userIDs order, per document in \a documentIDs order, as
    // VKTUnitizedContinuum::makeWithCodings() takes them.
    QList<QList<QList<VKTAgreementCoding>>>
    codingsByUserByDocument(const QList<VKTUserID> &userIDs,
                            const QList<VKTDocumentID> &documentIDs,
                            const VKTSemanticDomain &domain) const;

    // Replaces what is kept for \a documentID by \a byUser: per coder the codings of the
    // document, as codingsForDocument() answers them for a domain of every gathered code.
    void setCodingsOfDocument(const VKTDocumentID &documentID,
                              QHash<VKTUserID, QList<VKTAgreementCoding>> byUser);

    // The links kept (for checks and counters).
    qsizetype size() const { return m_size; }

private:
    QHash<VKTDocumentID, QHash<VKTUserID, QList<VKTAgreementCoding>>> m_codings;
    qsizetype m_size = 0;
};
