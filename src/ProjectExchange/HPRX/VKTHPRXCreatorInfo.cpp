/*
 * Builds a creator value from a platform text and a version text, strictly or leniently, and turns
 * the version back into text. Both parsers split at the dots, take three or four components and
 * keep the first three; with any other count the platform survives and the version is 0.0.0. They
 * part ways on a malformed component: the strict parser drops the whole version, the lenient one
 * keeps whatever number the component begins with.
 */
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"

#include <QStringList>

#include <limits>

using namespace Qt::StringLiterals;

VKTHPRXCreatorInfo::VKTHPRXCreatorInfo(const QString &platform, quint64 major, quint64 minor,
                                       quint64 revision)
    : m_platform(platform)
    , m_major(major)
    , m_minor(minor)
    , m_revision(revision)
{ }

VKTHPRXCreatorInfo VKTHPRXCreatorInfo::creatorWithPlatformString(const QString &platform,
                                                                 const QString &versionString)
{
    const QStringList parts = versionString.split(u'.');
    if (parts.size() != 3 && parts.size() != 4)
        return { platform, 0, 0, 0 };
    quint64 numbers[4] = {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // The digits are checked first because toULongLong() ignores surrounding blanks and would
        // accept " 9". The call itself then clears ok on overflow. One bad component, even the
        // fourth, voids the version: "9.0.0b1" gives 0.0.0.
        bool ok = !part.isEmpty();
        for (const QChar c : part)
            ok = ok && c >= u'0' && c <= u'9';
        numbers[i] = ok ? part.toULongLong(&ok) : 0;
        if (!ok)
            return { platform, 0, 0, 0 };
    }
    return { platform, numbers[0], numbers[1], numbers[2] };
}

VKTHPRXCreatorInfo VKTHPRXCreatorInfo::creatorOfFileWithPlatformString(const QString &platform,
                                                                       const QString &versionString)
{
    const QStringList parts = versionString.split(u'.');
    if (parts.size() != 3 && parts.size() != 4)
        return { platform, 0, 0, 0 };
    const auto leadingNumber = [](const QString &part) {
        qsizetype i = 0;
        while (i < part.size() && (part.at(i) == u' ' || part.at(i) == u'\t'))
            ++i;
        quint64 number = 0;
        for (; i < part.size() && part.at(i) >= u'0' && part.at(i) <= u'9'; ++i) {
            const quint64 digit = quint64(part.at(i).unicode() - u'0');
            // Tested before multiplying, so the sum cannot wrap. After 1844674407370955161 a digit
            // 5 still fits (18446744073709551615, the largest value), while a 6 returns the
            // maximum.
            if (number > (std::numeric_limits<quint64>::max() - digit) / 10)
                return std::numeric_limits<quint64>::max();
            number = number * 10 + digit;
        }
        return number;
    };
    // A fourth component counts only towards the size check here: "9.0.0.beta" is 9.0.0, where the
    // strict parser gives 0.0.0.
    return { platform, leadingNumber(parts.at(0)), leadingNumber(parts.at(1)),
             leadingNumber(parts.at(2)) };
}

QString VKTHPRXCreatorInfo::versionAsString() const
{
    return u"%1.%2.%3"_s.arg(m_major).arg(m_minor).arg(m_revision);
}
