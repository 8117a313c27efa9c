/*
 * Copies an attributed string into a QTextDocument and reads one back. Going in, each attribute
 * run becomes a QTextCharFormat and its text is cut at separators into blocks; coming out, the
 * fragments of the blocks are turned into runs and joined with "\n". charFormat() and
 * attributesOf() are the two halves of the attribute mapping, with qtUnderline() and
 * underlineFromQt() as its underline part, so a new attribute needs a branch in both directions.
 */
#include "Platform/AppKit/AttributedTextDocument.h"

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace Platform {

namespace {

QTextCharFormat::UnderlineStyle qtUnderline(int style)
{
    // The pattern bits alone choose the Qt style; thickness and doubling fall to the default, so
    // they come back as Single.
    switch (style & 0x0f00) {
    case UnderlineStyle::PatternDot:
        return QTextCharFormat::DotLine;
    case UnderlineStyle::PatternDash:
        return QTextCharFormat::DashUnderline;
    case UnderlineStyle::PatternDashDot:
        return QTextCharFormat::DashDotLine;
    case UnderlineStyle::PatternDashDotDot:
        return QTextCharFormat::DashDotDotLine;
    default:
        return QTextCharFormat::SingleUnderline;
    }
}

int underlineFromQt(QTextCharFormat::UnderlineStyle style)
{
    switch (style) {
    case QTextCharFormat::NoUnderline:
        return UnderlineStyle::None;
    case QTextCharFormat::DotLine:
        return UnderlineStyle::Single | UnderlineStyle::PatternDot;
    case QTextCharFormat::DashUnderline:
        return UnderlineStyle::Single | UnderlineStyle::PatternDash;
    case QTextCharFormat::DashDotLine:
        return UnderlineStyle::Single | UnderlineStyle::PatternDashDot;
    case QTextCharFormat::DashDotDotLine:
        return UnderlineStyle::Single | UnderlineStyle::PatternDashDotDot;
    default:
        return UnderlineStyle::Single;
    }
}

QTextCharFormat charFormat(const TextAttributes &attributes)
{
    QTextCharFormat format;
    const QVariant font = attributes.value(FontAttributeName);
    // An invalid font is left out of the format, so the document's default font applies to the
    // run.
    if (font.canConvert<Font>() && font.value<Font>().isValid())
        format.setFont(font.value<Font>().toQFont(), QTextCharFormat::FontPropertiesAll);
    const QVariant foreground = attributes.value(ForegroundColorAttributeName);
    if (foreground.canConvert<QColor>())
        format.setForeground(foreground.value<QColor>());
    const QVariant background = attributes.value(BackgroundColorAttributeName);
    if (background.canConvert<QColor>())
        format.setBackground(background.value<QColor>());
    const int underline = attributes.value(UnderlineStyleAttributeName).toInt();
    if (underline != UnderlineStyle::None)
        format.setUnderlineStyle(qtUnderline(underline));
    const QVariant underlineColor = attributes.value(UnderlineColorAttributeName);
    if (underlineColor.canConvert<QColor>())
        format.setUnderlineColor(underlineColor.value<QColor>());
    if (attributes.value(StrikethroughStyleAttributeName).toInt() != UnderlineStyle::None)
        format.setFontStrikeOut(true);
    const QVariant link = attributes.value(LinkAttributeName);
    if (link.isValid()) {
        format.setAnchor(true);
        // A string also converts to QUrl, so the type id decides: a real QUrl is written through
        // toString(), a string goes in as it is. Reading back gives a QUrl in both cases.
        format.setAnchorHref(link.canConvert<QUrl>() && link.typeId() == QMetaType::QUrl
                                 ? link.toUrl().toString()
                                 : link.toString());
    }
    return format;
}

TextAttributes attributesOf(const QTextCharFormat &format)
{
    TextAttributes attributes;
    // Without a family or point size in the format the run gets no font attribute, instead of one
    // made from QFont defaults.
    if (format.hasProperty(QTextFormat::FontFamilies)
        || format.hasProperty(QTextFormat::FontPointSize))
        attributes.insert(FontAttributeName, QVariant::fromValue(Font::fromQFont(format.font())));
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        attributes.insert(ForegroundColorAttributeName, format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        attributes.insert(BackgroundColorAttributeName, format.background().color());
    if (format.underlineStyle() != QTextCharFormat::NoUnderline)
        attributes.insert(UnderlineStyleAttributeName, underlineFromQt(format.underlineStyle()));
    if (format.hasProperty(QTextFormat::TextUnderlineColor))
        attributes.insert(UnderlineColorAttributeName, format.underlineColor());
    // The format keeps just on or off, so a strikethrough of another style comes back as Single.
    if (format.fontStrikeOut())
        attributes.insert(StrikethroughStyleAttributeName, UnderlineStyle::Single);
    if (format.isAnchor())
        attributes.insert(LinkAttributeName, QUrl(format.anchorHref()));
    return attributes;
}

bool isBlockEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

void setAttributedString(QTextDocument &document, const AttributedString &string)
{
    // Leaves one empty block, which takes the text before the first separator; n separators
    // therefore give n + 1 blocks.
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    string.enumerateAttributes(
        string.range(), 0, [&](const TextAttributes &attributes, Range range, bool &) {
            const QTextCharFormat format = charFormat(attributes);
            const QString text = string.string().mid(range.location, range.length);
            qsizetype start = 0;
            // For "a\nb" the loop inserts "a", opens a block and sets start to 2, and the insert
            // after the loop adds "b". "\r\n" opens two blocks, one for each character, which
            // keeps later indices aligned.
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (!isBlockEnd(text.at(i)))
                    continue;
                cursor.insertText(text.mid(start, i - start), format);
                cursor.insertBlock(QTextBlockFormat(), format);
                start = i + 1;
            }
            cursor.insertText(text.mid(start), format);
        });
    cursor.endEditBlock();
}

AttributedString attributedStringFromDocument(const QTextDocument &document)
{
    AttributedString result;
    // The attributes of the latest fragment, carried across blocks: a "\n" after an empty block
    // reuses them, and one before the first fragment has none.
    TextAttributes last;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The separator goes ahead of each block but the first, so the last block adds no trailing
        // "\n".
        if (block != document.begin())
            result.append(AttributedString(QStringLiteral("\n"), last));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            last = attributesOf(fragment.charFormat());
            result.append(AttributedString(fragment.text(), last));
        }
    }
    return result;
}

} // namespace Platform
