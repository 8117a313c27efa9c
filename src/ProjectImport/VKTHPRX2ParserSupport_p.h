#pragma once

// Text helpers the version 2 reader's families share.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <limits>

namespace VKTHPRX2Support {

using namespace Qt::StringLiterals;

// \a format with its placeholders ("%@", "%ld", "%li", "%lu", "%llu") filled in their order;
// what the arguments hold is never read as a placeholder.
inline QString hprx2Fill(const QString &format, const QStringList &arguments)
{
    static const QRegularExpression placeholder(u"%(@|ll?u|ld|li|lu)"_s);
    QString text;
    qsizetype from = 0;
    qsizetype next = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += QStringView(format).mid(from, match.capturedStart() - from);
        text += next < arguments.size() ? arguments.at(next) : match.captured();
        ++next;
        from = match.capturedEnd();
    }
    return text + QStringView(format).mid(from);
}

// The leading integer of \a text as the platform's lenient reading takes it: blanks skipped, an
// optional sign, the digits up to the first other character; 0 without digits, and the bound
// where the digits go past it (never a wrapped value).
inline qint64 hprx2LenientInteger(const QString &text)
{
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = c + text.size();
    while (c != end && QChar::isSpace(*c))
        ++c;
    bool negative = false;
    if (c != end && (*c == u'-' || *c == u'+'))
        negative = *c++ == u'-';
    qint64 value = 0;
    for (; c != end && *c >= u'0' && *c <= u'9'; ++c) {
        const int digit = *c - u'0';
        // value * 10 + digit past the bound, without a division per digit.
        constexpr qint64 tenth = std::numeric_limits<qint64>::max() / 10;
        constexpr int lastDigit = int(std::numeric_limits<qint64>::max() % 10);
        if (value > tenth || (value == tenth && digit > lastDigit))
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace VKTHPRX2Support
