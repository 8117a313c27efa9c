/*
 * Writes attributed strings as RTF and reads RTF back as plain text. The writer goes through the
 * attribute runs once, building the body while it collects fonts and colours, and then puts the
 * finished tables in front of the body that refers to them by number. The reader is a single pass
 * over the bytes with a stack of group states; it keeps characters, tabs and line ends and passes
 * over formatting. It keeps no state between calls.
 */
#include "Platform/Text/RTF.h"

#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"

#include <QColor>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Platform::RTF {

namespace {

void appendEscaped(QByteArray &out, const QString &text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit == u'\t') {
            // The space ends the control word and is no text; without it a following letter would
            // become part of the word.
            out += "\\tab ";
        } else if (unit >= 0x20 && unit < 0x80) {
            out += char(unit);
        } else if (unit < 0x20) {
            // Other control characters have no place in the text.
        } else {
            // \uN takes a signed 16-bit number; "?" stands for the character elsewhere.
            out += "\\u" + QByteArray::number(qint16(unit)) + '?';
        }
    }
}

// The paragraph's indents in twips: \li the head indent, \fi the first line's against it.
QByteArray indentWords(const TextAttributes &attributes)
{
    // Without the attribute this is a default style, which has no indents. A twip is a twentieth
    // of a point: a head indent of 36 and a first line indent of 18 give "\li720\fi-360". Zero
    // values can be left out because the caller writes "\pard" first, which resets them.
    const ParagraphStyle style
        = attributes.value(ParagraphStyleAttributeName).value<ParagraphStyle>();
    QByteArray words;
    const qint64 head = qRound64(style.headIndent() * 20);
    const qint64 first = qRound64(style.firstLineHeadIndent() * 20) - head;
    if (head != 0)
        words += "\\li" + QByteArray::number(head);
    if (first != 0)
        words += "\\fi" + QByteArray::number(first);
    return words;
}

QByteArray alignmentWord(const TextAttributes &attributes)
{
    switch (attributes.value(ParagraphStyleAttributeName).value<ParagraphStyle>().alignment()) {
    case TextAlignment::Right:
        return "\\qr";
    case TextAlignment::Center:
        return "\\qc";
    case TextAlignment::Justified:
        return "\\qj";
    case TextAlignment::Left:
    case TextAlignment::Natural:
        break;
    }
    return "\\ql";
}

// Tabs and line ends are text; other control characters, however the data writes them, are
// not (the page would keep them where a reader of the saved text drops them).
bool isTextCharacter(char16_t unit)
{
    return unit == u'\t' || unit == u'\n' || (unit >= 0x20 && unit != 0x7f);
}

} // namespace

QByteArray dataFromAttributedString(const AttributedString &string)
{
    // A family's or colour's position in its list decides its number in the table, so entries may
    // only be appended while the body is being built.
    QStringList fonts;
    QList<QRgb> colours;
    QByteArray body;
    const QString &text = string.string();
    // Lives outside the callback because a paragraph can span several runs; the run that starts it
    // supplies its alignment and indents.
    bool paragraphStart = true;
    string.enumerateAttributes(
        string.range(), 0, [&](const TextAttributes &attributes, Range range, bool &) {
            const Font font = attributes.value(FontAttributeName).value<Font>();
            QByteArray format;
            if (font.isValid()) {
                qsizetype index = fonts.indexOf(font.family());
                if (index < 0) {
                    index = fonts.size();
                    fonts.append(font.family());
                }
                format += "\\f" + QByteArray::number(index);
                // RTF counts font sizes in half points: 12.5 points become "\fs25".
                if (font.pointSize() > 0)
                    format += "\\fs" + QByteArray::number(qRound(font.pointSize() * 2));
                // Both states are written out, since runs are not enclosed in groups and a trait
                // left on would carry over into the next run.
                format += font.isBold() ? "\\b" : "\\b0";
                format += font.isItalic() ? "\\i" : "\\i0";
            }
            format
                += attributes.value(UnderlineStyleAttributeName).toInt() > 0 ? "\\ul" : "\\ulnone";
            // Entry 0 of the colour table is the reader's default colour.
            const auto colourEntry = [&](const QString &name) -> qsizetype {
                const QColor colour = attributes.value(name).value<QColor>();
                if (!colour.isValid())
                    return 0;
                // The table stores only red, green and blue, so colours that differ only in
                // opacity share an entry.
                const QRgb rgb = colour.rgb() | 0xff000000u;
                qsizetype index = colours.indexOf(rgb);
                if (index < 0) {
                    index = colours.size();
                    colours.append(rgb);
                }
                return index + 1;
            };
            format += "\\cf" + QByteArray::number(colourEntry(ForegroundColorAttributeName));
            format += "\\highlight" + QByteArray::number(colourEntry(BackgroundColorAttributeName));
            // Ends the last control word; otherwise a run starting with a digit would extend the
            // highlight number.
            format += ' ';
            // The run's lines: each paragraph starts with its alignment.
            qint64 start = range.location;
            const qint64 end = range.location + range.length;
            // For a run "ab\ncd" this writes "ab" and "\par", then a new "\pard" and "cd". A line
            // feed at the end of the run leaves paragraphStart set, so the next run opens the
            // paragraph.
            while (start < end) {
                if (paragraphStart) {
                    body += "\\pard" + alignmentWord(attributes) + indentWords(attributes) + ' ';
                    paragraphStart = false;
                }
                // The search covers the whole string and may find a line end beyond this run,
                // hence the comparison with the run's end below.
                const qint64 lineEnd = text.indexOf(u'\n', start);
                const qint64 stop = lineEnd < 0 || lineEnd >= end ? end : lineEnd;
                body += format;
                appendEscaped(body, text.mid(start, stop - start));
                if (stop < end) {
                    // The line feed ends the control word, and readers ignore it as text.
                    body += "\\par\n";
                    paragraphStart = true;
                    start = stop + 1;
                } else {
                    start = stop;
                }
            }
        });
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    for (qsizetype index = 0; index < fonts.size(); ++index) {
        out += "{\\f" + QByteArray::number(index) + "\\fnil ";
        // A family name ends at the table entry's ";", so it may hold none.
        QString family = fonts[index];
        family.remove(u';');
        appendEscaped(out, family);
        out += ";}";
    }
    // The lone ";" is entry 0, which leaves the colour unspecified; the collected colours follow
    // from entry 1.
    out += "}\n{\\colortbl;";
    for (const QRgb rgb : std::as_const(colours))
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb))
            + "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
    out += "}\n" + body + "}";
    return out;
}

// Only a wrong start gives nullopt. Data that breaks off or leaves groups open gives the text read
// so far.
std::optional<QString> plainTextFromData(const QByteArray &data)
{
    if (!data.startsWith("{\\rtf"))
        return std::nullopt;
    struct Group
    {
        // Set for a group whose content is not body text. Nested groups inherit it, and the
        // closing brace brings back the outer group's value.
        bool skip = false;
        int unicodeSkip = 1;
    };
    // The entry for the outermost level is never removed, so groups.last() is valid throughout.
    QList<Group> groups { Group {} };
    QString text;
    QStringDecoder windows1252("windows-1252");
    const qsizetype size = data.size();
    // Characters still to drop after a \uN (its stand-ins for readers without Unicode).
    int pendingSkip = 0;
    char16_t highSurrogate = 0;
    const auto emit = [&](const QString &characters) {
        if (!groups.last().skip)
            text += characters;
    };
    const auto emitByte = [&](char byte) {
        // The cast to unsigned keeps bytes from 0x80 up from turning into negative values. Each
        // byte is decoded alone, as Windows-1252 has one byte per character.
        if (isTextCharacter(char16_t(static_cast<unsigned char>(byte))))
            emit(windows1252.decode(QByteArrayView(&byte, 1)));
    };
    qsizetype i = 0;
    while (i < size) {
        const char c = data[i];
        if (c == '{') {
            groups.append(groups.last());
            ++i;
            continue;
        }
        if (c == '}') {
            // An unbalanced closing brace keeps the outermost group.
            if (groups.size() > 1)
                groups.removeLast();
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (pendingSkip > 0)
                --pendingSkip;
            else
                emitByte(c);
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        // A backslash as the last byte starts nothing.
        if (i >= size)
            break;
        const char symbol = data[i];
        if (!std::isalpha(static_cast<unsigned char>(symbol))) {
            ++i;
            if (symbol == '\'') {
                if (i + 2 <= size) {
                    bool ok = false;
                    const int byte = data.mid(i, 2).toInt(&ok, 16);
                    i += 2;
                    if (pendingSkip > 0) {
                        --pendingSkip;
                    } else if (ok) {
                        emitByte(char(byte));
                    }
                }
            } else if (symbol == '*') {
                // Marks a destination that readers may ignore when they do not know it; here the
                // group is dropped whatever word follows.
                groups.last().skip = true;
            } else if (symbol == '~') {
                emit(QString(QChar(0x00a0)));
            } else if (symbol == '\\' || symbol == '{' || symbol == '}') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else
                    emit(QString(QChar::fromLatin1(symbol)));
            } else if (symbol == '\n' || symbol == '\r') {
                // A backslash before a raw line end means the same as "\par". With "\r\n" the "\r"
                // gives the line end and the "\n" is then skipped as a raw one, so only one is
                // added.
                emit(u"\n"_s);
            }
            continue;
        }
        // A control word has at most 32 letters; the letters of a longer one are no text either.
        qsizetype wordEnd = i;
        while (wordEnd < size && std::isalpha(static_cast<unsigned char>(data[wordEnd])))
            ++wordEnd;
        const QByteArray word = data.mid(i, std::min<qsizetype>(wordEnd - i, 32));
        i = wordEnd;
        // An optional signed parameter, of at most ten digits (longer ones are cut).
        bool hasParameter = false;
        qint64 parameter = 0;
        bool negative = false;
        if (i < size && data[i] == '-') {
            negative = true;
            ++i;
        }
        int digits = 0;
        while (i < size && std::isdigit(static_cast<unsigned char>(data[i]))) {
            // Further digits are consumed so that they do not show up as text, but not added, so
            // the value stays far below the limit of qint64.
            if (digits < 10)
                parameter = parameter * 10 + (data[i] - '0');
            ++digits;
            ++i;
            hasParameter = true;
        }
        if (negative)
            parameter = -parameter;
        // One space belongs to the word as its delimiter; a second one is text.
        if (i < size && data[i] == ' ')
            ++i;

        // These words open tables, metadata, pictures, page furniture and notes, whose characters
        // would otherwise mix with the body.
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info"
            || word == "pict" || word == "header" || word == "footer" || word == "footnote"
            || word == "object" || word == "listtable" || word == "listoverridetable") {
            groups.last().skip = true;
        } else if (word == "par" || word == "line" || word == "sect" || word == "row") {
            emit(u"\n"_s);
        } else if (word == "tab" || word == "cell") {
            // Together with "\row" this turns a table into tabbed lines: "a\cell b\cell\row" gives
            // "a", a tab, "b", a tab and a line end.
            emit(u"\t"_s);
        } else if (word == "uc" && hasParameter) {
            groups.last().unicodeSkip = int(std::clamp<qint64>(parameter, 0, 10));
        } else if (word == "bin") {
            // Binary data of N bytes follows: never text, and its braces are no groups.
            i += qsizetype(std::clamp<qint64>(parameter, 0, size - i));
        } else if (word == "u" && hasParameter && parameter >= -32768 && parameter <= 65535) {
            // A negative N stands for the unit N + 65536. An N outside both ranges names no
            // character, so it is ignored and its stand-in is read instead.
            const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
            if (!isTextCharacter(unit)) {
                highSurrogate = 0;
            } else if (QChar::isHighSurrogate(unit)) {
                highSurrogate = unit;
            } else if (QChar::isLowSurrogate(unit) && highSurrogate) {
                const QChar pair[] = { QChar(highSurrogate), QChar(unit) };
                emit(QString(pair, 2));
                highSurrogate = 0;
            } else if (!QChar::isSurrogate(unit)) {
                emit(QString(QChar(unit)));
                highSurrogate = 0;
            }
            pendingSkip = groups.last().unicodeSkip;
        }
    }
    return text;
}

} // namespace Platform::RTF
