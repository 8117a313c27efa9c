#pragma once

#include "Platform/ObjectStore/ObjectID.h"

/*!
    \brief One co-occurring pair of a code co-occurrence cell: a quotation of the first code and a
    quotation of the second code that lies together with it (possibly the same quotation).

    \note Thread: any; a value.
*/
class VKTTagCooccurrence
{
public:
    VKTTagCooccurrence(const Platform::ObjectID &columnQuotationID,
                       const Platform::ObjectID &rowQuotationID)
        : m_columnQuotationID(columnQuotationID)
        , m_rowQuotationID(rowQuotationID)
    { }

    const Platform::ObjectID &columnQuotationID() const { return m_columnQuotationID; }
    const Platform::ObjectID &rowQuotationID() const { return m_rowQuotationID; }

    bool operator==(const VKTTagCooccurrence &other) const = default;

private:
    Platform::ObjectID m_columnQuotationID;
    Platform::ObjectID m_rowQuotationID;
};
