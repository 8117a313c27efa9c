#pragma once

#include <QString>
#include <QStringView>

// Internal to the value types: the brace-and-comma text forms shared by Range, Point, Size and
// Rect ("{3, 5}", "{{x, y}, {w, h}}"). Not part of the platform's interface.

namespace Platform {

// Reads one text form left to right. Every read skips the spaces before it; a failed read leaves
// the scanner in an unspecified position, so callers stop at the first failure.
class ValueTextScanner
{
public:
    explicit ValueTextScanner(QStringView text)
        : m_text(text)
    { }

    bool expect(QChar c);
    // A non-negative decimal integer that fits in qint64.
    bool readCount(qint64 *value);
    // A finite decimal number in the "C" locale, or "inf"/"-inf" (the null rectangle's origin).
    // NaN is refused.
    bool readReal(double *value);
    // "{a, b}" of two reals.
    bool readPair(double *first, double *second);
    // True when only spaces are left.
    bool atEnd();

private:
    void skipSpaces();
    QStringView token();

    QStringView m_text;
    qsizetype m_position = 0;
};

// The shortest decimal text that reads back as the same double: "0", "10.5", "-3", "inf".
QString formatReal(double value);
// "{a, b}" of two reals in that form.
QString formatRealPair(double first, double second);

} // namespace Platform
