#pragma once

#include "Platform/Text/CharacterSet.h"

#include <QString>

namespace Platform {

/*!
    \brief Reads a string piece by piece from a scan location (UTF-16 code units).

    Before each scan the scanner passes over its characters to be skipped (whitespace and newlines
    unless set otherwise; an empty set skips nothing). A scan that fails leaves the location where
    it was, skipped characters included. Strings are compared code unit by code unit, ignoring
    case unless setCaseSensitive(true). Not thread-safe; the scanner keeps a copy of the string
    (implicitly shared).

        Scanner scanner(u"width = 42"_s);
        qint64 width = 0;
        if (scanner.scanString(u"width"_s) && scanner.scanString(u"="_s) &&
   scanner.scanInteger(&width))
            ...
*/
class Scanner
{
public:
    explicit Scanner(const QString &string);

    const QString &string() const { return m_string; }
    qsizetype scanLocation() const { return m_location; }
    // Clamped to 0..size.
    void setScanLocation(qsizetype location);
    const CharacterSet &charactersToBeSkipped() const { return m_skipped; }
    void setCharactersToBeSkipped(const CharacterSet &set) { m_skipped = set; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }

    // True when only characters to be skipped remain.
    bool isAtEnd() const;

    // Each returns whether it scanned anything, and stores what it scanned in \a into when given.
    // \a target itself, at the location.
    bool scanString(const QString &target, QString *into = nullptr);
    // One or more members of \a set.
    bool scanCharacters(const CharacterSet &set, QString *into = nullptr);
    // One or more characters up to \a target or the end; false when \a target is at the location.
    bool scanUpToString(const QString &target, QString *into = nullptr);
    // One or more characters up to a member of \a set or the end.
    bool scanUpToCharacters(const CharacterSet &set, QString *into = nullptr);
    // An optional sign and one or more ASCII digits. A value out of range saturates to the
    // largest or smallest 64-bit value (and still counts as scanned).
    bool scanInteger(qint64 *value = nullptr);

private:
    // The location after skipping from the current one.
    qsizetype skippedLocation() const;
    // Scans code points from the skipped location while \a take says so; at least one.
    template<typename Take> bool scanWhile(Take &&take, QString *into);

    QString m_string;
    qsizetype m_location = 0;
    CharacterSet m_skipped = CharacterSet::whitespaceAndNewlines();
    bool m_caseSensitive = false;
};

} // namespace Platform
