#include "ProjectMerge/VKTObjectChangeNode.h"

using namespace Qt::StringLiterals;

namespace {

// Appends \a title to \a report in NFD with & < > escaped.
void appendReportEscapedTitle(QString &report, const QString &title)
{
    const QString decomposed = title.normalized(QString::NormalizationForm_D);
    const QChar *characters = decomposed.constData();
    const qsizetype size = decomposed.size();
    // The runs between characters that need a replacement go in whole.
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = characters[i].unicode();
        if (c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && (c < 0xD800 || c > 0xDFFF)
            && c != 0xFFFE && c != 0xFFFF)
            continue;
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        // A surrogate pair is kept as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < size && characters[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        report.append(characters + run, i - run);
        run = i + 1;
        switch (c) {
        case u'&':
            report += u"&amp;"_s;
            break;
        case u'<':
            report += u"&lt;"_s;
            break;
        case u'>':
            report += u"&gt;"_s;
            break;
        default:
            // A character XML cannot carry (a control character, a lone surrogate, U+FFFE,
            // U+FFFF) would leave the whole report unreadable for the converter: one U+FFFD
            // stands for it.
            report += QChar(QChar::ReplacementCharacter);
        }
    }
    report.append(characters + run, size - run);
}

} // namespace

QString VKTObjectChangeNode::generateReportForNodes(const QList<VKTObjectChangeNodePtr> &nodes)
{
    QString report = u"<html>\n <body>\n"_s;
    if (!nodes.isEmpty()) {
        report += u"  <ul>\n"_s;
        const QString spacing = u"   "_s;
        for (const VKTObjectChangeNodePtr &node : nodes) {
            if (node)
                generateReport(report, spacing, *node);
        }
        report += u"  </ul>\n"_s;
    }
    report += u" </body>\n</html>\n"_s;
    return report;
}

void VKTObjectChangeNode::generateReport(QString &report, const QString &spacing,
                                         const VKTObjectChangeNode &node)
{
    report += spacing;
    report += u"<li>"_s;
    appendReportEscapedTitle(report, node.title());
    report += u'\n';
    if (!node.children().isEmpty()) {
        report += spacing;
        report += u" <ul>\n"_s;
        const QString inner = spacing + u"  "_s;
        for (const VKTObjectChangeNodePtr &child : node.children()) {
            if (child)
                generateReport(report, inner, *child);
        }
        report += spacing;
        report += u" </ul>\n"_s;
    }
    report += spacing;
    report += u"</li>\n"_s;
}
