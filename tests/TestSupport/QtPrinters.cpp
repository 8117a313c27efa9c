/*
 * Overloads in the global namespace, where GoogleTest finds them by argument-dependent lookup for
 * Qt's types; the view and list printers hand their text to the QString one.
 */
#include "TestSupport/QtPrinters.h"

#include <QDebug>

#include <ostream>

void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toUtf8().constData() << '"';
}

void PrintTo(const QStringView &value, std::ostream *os)
{
    PrintTo(value.toString(), os);
}

void PrintTo(const QByteArray &value, std::ostream *os)
{
    // An array of 65 bytes shows its full size but just the first 64 in hex.
    if (value.size() <= 64)
        *os << "QByteArray(" << value.size() << " bytes: " << value.toHex(' ').constData() << ')';
    else
        *os << "QByteArray(" << value.size() << " bytes: " << value.left(64).toHex(' ').constData()
            << " …)";
}

void PrintTo(const QVariant &value, std::ostream *os)
{
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, so the text is complete when
    // read.
    QDebug(&text).nospace() << value;
    *os << text.toUtf8().constData();
}

void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (i)
            *os << ", ";
        PrintTo(value.at(i), os);
    }
    *os << ']';
}
