#pragma once

#include <QtGlobal>

// The number of decimal digits of |value|; 0 has one digit and the sign is not counted.
int vkt_numDigits(qint64 value);

// The decimal digits of an unsigned value (document and quotation numbers take the whole range).
int vkt_numDigitsUnsigned(quint64 value);
