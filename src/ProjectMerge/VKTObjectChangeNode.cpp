#include "ProjectMerge/VKTObjectChangeNode.h"

using namespace Qt::StringLiterals;

namespace {

QString reportEscapedTitle(const QString &title)
{
    const QString decomposed = title.normalized(QString::NormalizationForm_D);
    QString escaped;
    escaped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        // A character XML cannot carry (a control character, a lone surrogate, U+FFFE, U+FFFF)
        // would leave the whole report unreadable for the converter: one U+FFFD stands for it.
        if (c.isHighSurrogate() && i + 1 < decomposed.size()
            && decomposed.at(i + 1).isLowSurrogate()) {
            escaped += c;
            escaped += decomposed.at(++i);
            continue;
        }
        if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF
            || (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')) {
            escaped += QChar(QChar::ReplacementCharacter);
            continue;
        }
        switch (c.unicode()) {
        case u'&':
            escaped += u"&amp;"_s;
            break;
        case u'<':
            escaped += u"&lt;"_s;
            break;
        case u'>':
            escaped += u"&gt;"_s;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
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
    report += spacing + u"<li>"_s + reportEscapedTitle(node.title()) + u"\n"_s;
    if (!node.children().isEmpty()) {
        report += spacing + u" <ul>\n"_s;
        const QString inner = spacing + u"  "_s;
        for (const VKTObjectChangeNodePtr &child : node.children()) {
            if (child)
                generateReport(report, inner, *child);
        }
        report += spacing + u" </ul>\n"_s;
    }
    report += spacing + u"</li>\n"_s;
}
