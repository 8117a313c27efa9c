#include "Common/VKTNumDigits.h"

int vkt_numDigits(qint64 value)
{
    // Work on the unsigned magnitude: -INT64_MIN does not fit in qint64.
    return vkt_numDigitsUnsigned(value < 0 ? quint64(0) - quint64(value) : quint64(value));
}

int vkt_numDigitsUnsigned(quint64 magnitude)
{
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}
