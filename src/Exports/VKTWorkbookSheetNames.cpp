/*
 * Makes unique sheet names, one title at a time: a title is cleaned, cut and stripped of outer
 * apostrophes, then numbered until its case-folded form is free. Names given out stay taken, so
 * the order of calls decides which sheet keeps the plain title.
 */
#include "Exports/VKTWorkbookSheetNames.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {

QString withoutOuterApostrophes(QString name)
{
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    return name;
}

QString cleanedTitle(const QString &title)
{
    QString clean;
    clean.reserve(title.size());
    for (const QChar c : title) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            continue;
        switch (unit) {
        case u':':
        case u'\\':
        case u'/':
        case u'?':
        case u'*':
        case u'[':
        case u']':
            clean.append(u' ');
            break;
        default:
            clean.append(c);
        }
    }
    return clean;
}

} // namespace

VKTWorkbookSheetNames::VKTWorkbookSheetNames()
{
    m_taken.insert(u"Info"_s.toCaseFolded());
}

QString VKTWorkbookSheetNames::cutToLength(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(int(length));
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    qsizetype end = qMax<qsizetype>(finder.position(), 0);
    // A sequence longer than the whole limit: cut before its last unit, never inside a pair.
    if (end == 0) {
        // The length must be at least 1 here, or the index falls before the text.
        end = length;
        if (text.at(end - 1).isHighSurrogate())
            --end;
    }
    return text.left(end);
}

bool VKTWorkbookSheetNames::isTaken(const QString &name) const
{
    return m_taken.contains(name.toCaseFolded());
}

QString VKTWorkbookSheetNames::nameForTitle(const QString &title)
{
    ++m_sheets;
    // Stripping follows the cut, since the cut can leave an apostrophe at the end.
    QString base = withoutOuterApostrophes(cutToLength(cleanedTitle(title), maximumLength));
    // The counter includes titled sheets: an untitled third sheet is "Sheet 3".
    if (base.trimmed().isEmpty())
        base = u"Sheet %1"_s.arg(m_sheets);
    QString name = base;
    for (quint64 number = 2; isTaken(name); ++number) {
        const QString suffix = u" (%1)"_s.arg(number);
        // Each try starts from the base, so suffixes do not pile up: " (2)" leaves it 27 units, "
        // (10)" leaves 26.
        name = withoutOuterApostrophes(cutToLength(base, maximumLength - suffix.size())) + suffix;
    }
    m_taken.insert(name.toCaseFolded());
    return name;
}
