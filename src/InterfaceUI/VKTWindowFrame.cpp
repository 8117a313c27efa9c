/*
 * Turns a rectangle into text and back for saved window frames; the reader takes numbers in order
 * and does not check the braces or commas between them.
 */
#include "InterfaceUI/VKTWindowFrame.h"

#include <QList>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

QString VKTStringFromRect(const QRectF &rect)
{
    // Seventeen significant digits let each double read back exactly; 0.1 is written as
    // 0.10000000000000001.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    return u"{{%1, %2}, {%3, %4}}"_s.arg(number(rect.x()), number(rect.y()), number(rect.width()),
                                         number(rect.height()));
}

QRectF VKTRectFromString(const QString &text)
{
    static const QRegularExpression number(u"[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"_s);
    // A saved frame is short; a longer text is not one (and is not searched through).
    if (text.size() > 256)
        return QRectF(0, 0, 0, 0);
    QList<double> values;
    // Stops at the fourth number; "{{1, 2}, {3}}" leaves three values and ends at the size test
    // below.
    for (auto it = number.globalMatch(text); it.hasNext() && values.size() < 4;) {
        bool ok = false;
        const double value = it.next().captured().toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::abs(value) > VKTMaximumFrameCoordinate)
            return QRectF(0, 0, 0, 0);
        values.append(value);
    }
    if (values.size() < 4 || values[2] < 0 || values[3] < 0)
        return QRectF(0, 0, 0, 0);
    return QRectF(values[0], values[1], values[2], values[3]);
}
