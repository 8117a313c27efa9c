#pragma once

#include "Common/NSString+VKTLocalization.h"

#include <QString>
#include <QStringList>

/*!
    The texts of query titles and sentences: looked up in the application's string table by
    their English wording (the key), the English text being the default, then filled in the
    manner of printf's formats: each "%@" or "%lu" takes the next argument in order, "%%" is a
    percent sign.
*/
namespace VKTQueryTitles {

inline QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

inline QString format(const QString &format, const QStringList &arguments)
{
    QString text;
    text.reserve(format.size() + 16 * arguments.size());
    qsizetype next = 0;
    for (qsizetype index = 0; index < format.size(); ++index) {
        const QChar c = format.at(index);
        if (c != u'%' || index + 1 >= format.size()) {
            text += c;
            continue;
        }
        if (format.at(index + 1) == u'@') {
            text += arguments.value(next++);
            ++index;
        } else if (format.mid(index + 1, 2) == QLatin1String("lu")) {
            text += arguments.value(next++);
            index += 2;
        } else if (format.at(index + 1) == u'%') {
            text += u'%';
            ++index;
        } else {
            text += c;
        }
    }
    return text;
}

inline QString localizedFormat(const char *english, const QStringList &arguments)
{
    return format(localized(english), arguments);
}

} // namespace VKTQueryTitles
