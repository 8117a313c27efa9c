#pragma once

#include <QString>
#include <QVariant>

class QLocale;

namespace Platform {

class Error;

/*!
    \brief Formats \a arguments into \a format, printf-style, with the object directive %@.

    Directives: %@ (any value: a string as it is, a number as its shortest text, a bool as 1 or 0,
    an invalid QVariant as "(null)", an Error as its debug description), %d %i (32-bit signed),
    %u %o %x %X (32-bit unsigned), with the length modifiers hh, h, l, ll, q, z, t, j (l and longer
    are 64-bit), %f %F %e %E %g %G %a %A (double), %c (one byte as Latin-1), %C and %lc (one UTF-16
    code unit), %s (a QByteArray as UTF-8 or a string), %S (a string), %%. Flags - + space # 0 and
    ', a width and a precision (digits or *) and positional arguments (%2$@, %1$.2f, *3$) work as
    in C. Numbers never use the locale: the decimal point is always ".".

    Widths and precisions count UTF-16 code units; a precision cuts a %@ or %s value, never
    inside a surrogate pair.

    Never fails hard: a malformed directive, a missing argument, an argument that cannot serve the
    directive, %n and %p are copied to the result as they stand and formatting goes on; \a error,
    when given, then receives CocoaErrorDomain FormattingError naming the first problem, with
    the format under InvalidValueErrorKey. Widths and precisions above 65535 count as malformed.

        stringWithFormat(u"%@: %ld of %ld"_s, {name, done, total});
        stringWithFormat(u"%2$@ %1$@"_s, {first, second});   // "second first"
*/
QString stringWithFormat(const QString &format, const QVariantList &arguments,
                         Error *error = nullptr);

// The decimal separator of numbers in \a locale ("." in English, "," in German).
QString localizedDecimalSeparator(const QLocale &locale);
// The same for the current locale, QLocale().
QString localizedDecimalSeparator();

} // namespace Platform
