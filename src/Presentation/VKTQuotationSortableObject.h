#pragma once

#include <QByteArray>
#include <QVariant>

/*!
    \brief The order of a quotation in lists: its document's number, then its own number, both
    compared as numbers (so (5, 2) comes before (5, 10)). A plain value, made anew on each request.

    A missing number (a quotation without document, or without number) counts as 0, as the
    quotation's own order does. sortKey() is the same order as bytes: the key "sortableObject"
    answers it, so that the store's sorts, which order data bytewise, order quotations as compare()
    does.
*/
class VKTQuotationSortableObject
{
public:
    VKTQuotationSortableObject() = default;
    VKTQuotationSortableObject(const QVariant &documentNumber, const QVariant &quotationNumber);

    const QVariant &documentNumber() const { return m_documentNumber; }
    const QVariant &quotationNumber() const { return m_quotationNumber; }

    // -1, 0 or 1: by document number, then by quotation number.
    int compare(const VKTQuotationSortableObject &other) const;
    // 16 bytes: the two numbers as unsigned 64-bit big-endian values.
    QByteArray sortKey() const;

private:
    QVariant m_documentNumber;
    QVariant m_quotationNumber;
};
