#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief Two quotations coded with the same code that co-occur: quotationID1 comes first in
    the order of quotations (by document number, then quotation number).
*/
class VKTRedundantCoding
{
public:
    // Both IDs are required (hard assertions "quotationID1" and "quotationID2").
    VKTRedundantCoding(const Platform::ObjectID &quotationID1,
                       const Platform::ObjectID &quotationID2);

    const Platform::ObjectID &quotationID1() const { return m_quotationID1; }
    const Platform::ObjectID &quotationID2() const { return m_quotationID2; }
    // "(<ID 1> <-> <ID 2>)".
    QString description() const;

    bool operator==(const VKTRedundantCoding &other) const = default;

private:
    Platform::ObjectID m_quotationID1;
    Platform::ObjectID m_quotationID2;
};

/*!
    \brief The redundant codings of every code: the pairs of quotations coded with the code that
    co-occur (VKTQuotationQuotationRelationMap), each unordered pair once per code.

    Built from one fetch of the stored code-quotation links (code, quotation), one each of the
    quotations' numbers and layers, the layers' documents and the documents' numbers, and the
    context's co-occurrence map, all of the stored state: codings and quotations made, moved
    or deleted since the last save are not seen until it. Links that lack their code or
    quotation are left out (no null keys); a quotation coded twice with one code counts once.
    Every code with codings gets an entry, also an empty one; smart codes have no codings of
    their own and get none. Kept in the context's transient cache under
    "VKTRedundantCodingsMap", so a save always starts afresh.

    \note Thread: the context's queue.
*/
class VKTRedundantCodingsMap
{
public:
    using RedundantCodings = QList<VKTRedundantCoding>;

    // The context is required (hard assertion "context"). A failed fetch is logged and leaves
    // the map empty.
    explicit VKTRedundantCodingsMap(Platform::ManagedObjectContext *context);

    // The context's map, built on first use.
    static std::shared_ptr<VKTRedundantCodingsMap>
    redundantCodingsMap(Platform::ManagedObjectContext *context);

    // The code's redundant codings; empty when it has none or is not mapped.
    RedundantCodings redundantCodingsByTagID(const Platform::ObjectID &tagID) const;

    const QHash<Platform::ObjectID, RedundantCodings> &redundantCodingsByTags() const
    {
        return m_redundantCodingsByTags;
    }
    void setRedundantCodingsByTags(const QHash<Platform::ObjectID, RedundantCodings> &codings)
    {
        m_redundantCodingsByTags = codings;
    }

private:
    QHash<Platform::ObjectID, RedundantCodings> m_redundantCodingsByTags;
};
