#include "Conversion/VKTActiveContent.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace VKTActiveContent {

bool isActiveStyle(const QString &css)
{
    QString plain;
    plain.reserve(css.size());
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < css.size() && css.at(i + 1) == u'*') {
            const qsizetype end = css.indexOf(u"*/"_s, i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < css.size()) {
            // An escape: up to six hex digits and one white space after them, or the next
            // character itself.
            qsizetype j = i + 1;
            char32_t code = 0;
            while (j < css.size() && j - i <= 6) {
                const int digit = QStringView(u"0123456789abcdef").indexOf(css.at(j).toLower());
                if (digit < 0)
                    break;
                code = code * 16 + char32_t(digit);
                ++j;
            }
            if (j > i + 1) {
                if (j < css.size() && css.at(j).isSpace())
                    ++j;
                if (code == 0 || code > 0x10FFFF)
                    code = 0xFFFD;
                plain += QString::fromUcs4(&code, 1).toLower();
                i = j - 1;
            } else {
                plain += css.at(j).toLower();
                i = j;
            }
            continue;
        }
        if (c.isSpace() || c.unicode() < 0x20)
            continue;
        plain += c.toLower();
    }
    static const QStringList active { u"url("_s,      u"image("_s,      u"image-set("_s,
                                      u"@import"_s,   u"expression("_s, u"javascript:"_s,
                                      u"vbscript:"_s, u"behavior:"_s,   u"-moz-binding"_s,
                                      u"element("_s,  u"src("_s };
    for (const QString &token : active) {
        if (plain.contains(token))
            return true;
    }
    return false;
}

bool isActiveURL(const QString &value)
{
    QString scheme;
    for (QChar c : value) {
        if (c.unicode() <= 0x20)
            continue;
        if (c == u':')
            return scheme == "javascript"_L1 || scheme == "data"_L1 || scheme == "vbscript"_L1;
        if (c == u'/' || c == u'?' || c == u'#' || scheme.size() > 16)
            return false;
        scheme += c.toLower();
    }
    return false;
}

} // namespace VKTActiveContent
