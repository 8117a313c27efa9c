/*
 * Orders quotations by document number, then by quotation number, either through compare or
 * through a byte key with the same order.
 */
#include "Presentation/VKTQuotationSortableObject.h"

#include <QtEndian>

namespace {

// A missing or unreadable number counts as 0 in both forms.
quint64 quotationSortableNumber(const QVariant &number)
{
    bool ok = false;
    const quint64 value = number.toULongLong(&ok);
    return ok ? value : 0;
}

// Compares instead of subtracting, since an unsigned difference would wrap.
int quotationSortableCompare(quint64 a, quint64 b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

VKTQuotationSortableObject::VKTQuotationSortableObject(const QVariant &documentNumber,
                                                       const QVariant &quotationNumber)
    : m_documentNumber(documentNumber)
    , m_quotationNumber(quotationNumber)
{ }

int VKTQuotationSortableObject::compare(const VKTQuotationSortableObject &other) const
{
    if (const int byDocument
        = quotationSortableCompare(quotationSortableNumber(m_documentNumber),
                                   quotationSortableNumber(other.m_documentNumber)))
        return byDocument;
    return quotationSortableCompare(quotationSortableNumber(m_quotationNumber),
                                    quotationSortableNumber(other.m_quotationNumber));
}

// Big-endian bytes make a bytewise comparison follow the numbers: 255 ends in 00 FF and 256 in 01
// 00, so 255 comes first.
QByteArray VKTQuotationSortableObject::sortKey() const
{
    QByteArray key(16, '\0');
    qToBigEndian(quotationSortableNumber(m_documentNumber), key.data());
    qToBigEndian(quotationSortableNumber(m_quotationNumber), key.data() + 8);
    return key;
}
