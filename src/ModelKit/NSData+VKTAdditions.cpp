/*
 * Small helpers that turn bytes into hexadecimal text, reverse a copy of them, and order two byte
 * arrays.
 */
#include "ModelKit/NSData+VKTAdditions.h"

#include <algorithm>
#include <cstring>

namespace VKTAdditions {

QString vkt_hexString(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

QByteArray vkt_reverse(const QByteArray &data)
{
    QByteArray reversed = data;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

int compare(const QByteArray &data, const QByteArray &other)
{
    // For 01 02 against 01 02 00 the common length is 2 and those bytes agree, so the sizes
    // decide: -1.
    const qsizetype common = std::min(data.size(), other.size());
    // memcmp compares as unsigned char.
    const int order
        = common > 0 ? std::memcmp(data.constData(), other.constData(), size_t(common)) : 0;
    if (order != 0)
        return order < 0 ? -1 : 1;
    if (data.size() == other.size())
        return 0;
    return data.size() < other.size() ? -1 : 1;
}

} // namespace VKTAdditions
