/*
 * Gives a new style its default tab stops, and describes a style by the properties in which it
 * differs from a default one. Each property has its own step in description(), so a property added
 * to the class needs one too; otherwise a style that differs only there would read "Default".
 */
#include "Platform/Text/ParagraphStyle.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace Platform {

ParagraphStyle::ParagraphStyle()
{
    // The stops lie at 28, 56 and so on up to 336 points.
    m_tabStops.reserve(12);
    for (int i = 1; i <= 12; ++i)
        m_tabStops.append(TextTab { TextAlignment::Left, 28.0 * i });
}

QString ParagraphStyle::description() const
{
    // Built once, on the first call. It supplies the defaults that are not simply zero: the enum
    // values and the tab stops.
    static const ParagraphStyle Default;
    QStringList parts;
    // Numbers are printed with six significant digits while the comparison is exact, so a value of
    // 28.00001 is listed, but as "28". Enum values appear as their numbers.
    const auto number = [&parts](const char16_t *name, double value, double defaultValue) {
        if (!(value == defaultValue))
            parts.append(QString::fromUtf16(name) + u' ' + QString::number(value));
    };
    number(u"Alignment", double(m_alignment), double(Default.m_alignment));
    number(u"LineBreakMode", double(m_lineBreakMode), double(Default.m_lineBreakMode));
    number(u"LineSpacing", m_lineSpacing, 0.0);
    number(u"ParagraphSpacing", m_paragraphSpacing, 0.0);
    number(u"ParagraphSpacingBefore", m_paragraphSpacingBefore, 0.0);
    number(u"FirstLineHeadIndent", m_firstLineHeadIndent, 0.0);
    number(u"HeadIndent", m_headIndent, 0.0);
    number(u"TailIndent", m_tailIndent, 0.0);
    number(u"MinimumLineHeight", m_minimumLineHeight, 0.0);
    number(u"MaximumLineHeight", m_maximumLineHeight, 0.0);
    number(u"LineHeightMultiple", m_lineHeightMultiple, 0.0);
    number(u"BaseWritingDirection", double(m_baseWritingDirection),
           double(Default.m_baseWritingDirection));
    number(u"HyphenationFactor", double(m_hyphenationFactor), 0.0);
    number(u"DefaultTabInterval", m_defaultTabInterval, 0.0);
    number(u"HeaderLevel", double(m_headerLevel), 0.0);
    // The lists are compared as a whole: one changed stop prints them all as location/alignment,
    // and a style without stops prints "Tabs ()".
    if (m_tabStops != Default.m_tabStops) {
        QStringList tabs;
        for (const TextTab &tab : m_tabStops)
            tabs.append(QString::number(tab.location) + u'/'
                        + QString::number(unsigned(tab.alignment)));
        parts.append(u"Tabs ("_s + tabs.join(u", "_s) + u')');
    }
    // A default style has no blocks or lists, so being non-empty is enough to differ. Null entries
    // are allowed and print as "(null)".
    if (!m_textBlocks.isEmpty()) {
        QStringList blocks;
        for (const TextBlockPointer &block : m_textBlocks)
            blocks.append(block ? block->debugDescription() : u"(null)"_s);
        parts.append(u"Blocks ("_s + blocks.join(u", "_s) + u')');
    }
    if (!m_textLists.isEmpty()) {
        QStringList lists;
        for (const TextListPointer &list : m_textLists)
            lists.append(list ? list->debugDescription() : u"(null)"_s);
        parts.append(u"Lists ("_s + lists.join(u", "_s) + u')');
    }
    return parts.isEmpty() ? u"Default"_s : parts.join(u", "_s);
}

} // namespace Platform
