/*
 * Formats a paged location as text; values from 2^63 upwards print as negative numbers.
 */
#include "Positions/VKTPagedLocation.h"

QString NSStringFromVKTPagedLocation(VKTPagedLocation a)
{
    return QStringLiteral("{page=%1, location=%2}")
        .arg(QString::number(qint64(a.pageIndex)), QString::number(qint64(a.location)));
}
