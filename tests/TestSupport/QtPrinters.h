#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <iosfwd>

// GoogleTest printers, so that failures show Qt values as text.
void PrintTo(const QString &value, std::ostream *os);
void PrintTo(const QStringView &value, std::ostream *os);
void PrintTo(const QByteArray &value, std::ostream *os);
void PrintTo(const QVariant &value, std::ostream *os);
void PrintTo(const QStringList &value, std::ostream *os);
