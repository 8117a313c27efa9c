// The sheet names of grouped exports: arbitrary bytes, read as UTF-8 and as UTF-16 (lone
// surrogates included) and split at NUL into titles, give names of at most 31 units without the
// characters the formats refuse, without control characters, a split pair or an apostrophe at
// either end, never empty and unique without regard to case ("Info" held).

#include "Exports/VKTWorkbookSheetNames.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QStringList &titles)
{
    VKTWorkbookSheetNames names;
    QSet<QString> seen { QStringLiteral("info") };
    for (const QString &title : titles) {
        const QString name = names.nameForTitle(title);
        if (name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\''))
            std::abort();
        for (qsizetype index = 0; index < name.size(); ++index) {
            const char16_t c = name.at(index).unicode();
            if (c < 0x20 || QStringView(u":\\/?*[]").contains(QChar(c)))
                std::abort();
        }
        // The cut never leaves the first half of a pair that the title held whole.
        if (name.back().isHighSurrogate() && title.contains(name))
            if (const qsizetype at = title.indexOf(name) + name.size();
                at < title.size() && title.at(at).isLowSurrogate())
                std::abort();
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            std::abort();
        seen.insert(folded);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromUtf8(bytes).split(QChar(0)));
    check(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2)
              .split(QChar(0)));
    return 0;
}
