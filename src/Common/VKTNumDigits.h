#pragma once

#include <QtGlobal>

// The number of decimal digits of |value|; 0 has one digit and the sign is not counted.
int vkt_numDigits(qint64 value);
