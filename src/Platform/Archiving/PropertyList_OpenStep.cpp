// The old-style (OpenStep) text property list, read only: dictionaries "{ key = value; }",
// arrays "( a, b )", data "<0fbd 77>" and strings, quoted or bare. Every leaf is a string (the
// format has no numbers, booleans or dates). A file of bare "key = value;" pairs (a strings
// file) reads as a dictionary.

#include "Platform/Archiving/PropertyList.h"

#include "Platform/Archiving/PropertyListCodec_p.h"

namespace Platform::PropertyListCodec {

namespace {

// ASCII only, so an accented letter must be quoted. The slash is in the set although it also opens
// comments: skipSpace() runs before a value starts, so a comment there is skipped, while "a//b" is
// read as one bare word.
bool isBareCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || c == u'_' || c == u'$' || c == u'/' || c == u':' || c == u'.' || c == u'-';
}

// Gives -1 for whatever is not a hex digit, including the 0 that peek() returns at the end of the
// text, so loops over digits stop there by themselves.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

class OpenStepReader
{
public:
    explicit OpenStepReader(const QByteArray &data)
        : m_text(QString::fromUtf8(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data))
    { }

    // An invalid QVariant is the failure signal of every parse method; the reason travels in
    // m_failure. The reported offset is where reading stopped, counted in UTF-16 units of the
    // decoded text and not in bytes of the input.
    QVariant read(Error *error)
    {
        QVariant value = parseTop();
        if (!value.isValid()) {
            setError(error,
                     corruptError(QStringLiteral("%1 (old-style property list, offset %2)")
                                      .arg(m_failure)
                                      .arg(m_at)));
            return {};
        }
        return value;
    }

private:
    // Keeps the first reason, the one nearest the trouble, and returns an invalid value so that
    // callers can write "return fail(...)". A caller that sees a nested failure just returns {}
    // and leaves the reason alone.
    QVariant fail(const QString &reason)
    {
        if (m_failure.isEmpty())
            m_failure = reason;
        return {};
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    // The 0 at the end matches no delimiter, so callers may compare without a bounds check. Where
    // the end needs its own message they ask atEnd().
    char16_t peek() const { return atEnd() ? 0 : m_text[m_at].unicode(); }

    // Skips whitespace and both kinds of comment; false on an unterminated block comment.
    bool skipSpace()
    {
        while (!atEnd()) {
            const char16_t c = peek();
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v') {
                ++m_at;
            } else if (c == u'/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == u'/') {
                // Stops on the line feed itself, which the next turn of the loop skips as
                // whitespace. A comment on the last line simply ends with the text.
                while (!atEnd() && peek() != u'\n')
                    ++m_at;
            } else if (c == u'/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == u'*') {
                const qsizetype end = m_text.indexOf(u"*/", m_at + 2);
                if (end < 0) {
                    fail(QStringLiteral("Unterminated comment."));
                    return false;
                }
                m_at = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Whether the text is a strings file shows only after the first value: a string followed by
    // "=" was really a key. The position then goes back to that key and the text is read again as
    // a dictionary body. Text that holds nothing but space and comments is refused.
    QVariant parseTop()
    {
        if (!skipSpace())
            return {};
        if (atEnd())
            return fail(QStringLiteral("The property list holds no value."));
        const qsizetype start = m_at;
        QVariant value = parseValue(0);
        if (!value.isValid() || !skipSpace())
            return {};
        if (peek() == u'=' && value.typeId() == QMetaType::QString) {
            // A strings file: pairs without the enclosing braces.
            m_at = start;
            // Depth 1, because the implied dictionary is a level like a braced one. The count of
            // values agrees too: "a = b;" counts a twice and b once, and "{ a = b; }" counts the
            // dictionary, a and b, three in both cases.
            return parseDictionaryBody(1, true);
        }
        if (!atEnd())
            return fail(QStringLiteral("Unexpected text after the value."));
        return value;
    }

    // The value at the current position, inside \a depth arrays and dictionaries.
    QVariant parseValue(int depth)
    {
        // The binary reader's limit (keys count too), so that whatever is read can be written.
        if (++m_values > maximumExpandedValues)
            return fail(QStringLiteral("The property list holds too many values."));
        if (!skipSpace())
            return {};
        const char16_t c = peek();
        // Only containers are checked, so a string or data may still sit inside the deepest
        // allowed one. The check also bounds the recursion, and with it the stack used by nested
        // input.
        if ((c == u'{' || c == u'(') && depth >= PropertyList::maximumDepth)
            return fail(QStringLiteral("The property list is nested too deeply."));
        // The opening character is consumed here; the methods called below start right behind it.
        if (c == u'{') {
            ++m_at;
            return parseDictionaryBody(depth + 1, false);
        }
        if (c == u'(') {
            ++m_at;
            return parseArray(depth + 1);
        }
        if (c == u'<') {
            ++m_at;
            return parseData();
        }
        if (c == u'"' || c == u'\'') {
            ++m_at;
            return parseQuoted(c);
        }
        // A bare word has at least one character, and digits get no special treatment: 12 gives
        // the string "12".
        if (isBareCharacter(c)) {
            const qsizetype start = m_at;
            while (!atEnd() && isBareCharacter(peek()))
                ++m_at;
            return m_text.mid(start, m_at - start);
        }
        return atEnd() ? fail(QStringLiteral("The property list ends early."))
                       : fail(QStringLiteral("Unexpected character."));
    }

    // Reads pairs up to the closing brace, or up to the end of the text when untilEnd is set. The
    // depth passed in already counts this dictionary. The other ending is no special case:
    // parseValue() finds it where a key should be and fails.
    QVariant parseDictionaryBody(int depth, bool untilEnd)
    {
        QVariantMap map;
        while (true) {
            if (!skipSpace())
                return {};
            if (untilEnd ? atEnd() : peek() == u'}') {
                if (!untilEnd)
                    ++m_at;
                return map;
            }
            const QVariant key = parseValue(depth);
            if (!key.isValid())
                return {};
            if (key.typeId() != QMetaType::QString)
                return fail(QStringLiteral("A dictionary key is not a string."));
            if (!skipSpace())
                return {};
            if (peek() != u'=')
                return fail(QStringLiteral("Expected “=” after a dictionary key."));
            ++m_at;
            QVariant value = parseValue(depth);
            if (!value.isValid() || !skipSpace())
                return {};
            // The semicolon ends each pair, so the last one needs it as well.
            if (peek() != u';')
                return fail(QStringLiteral("Expected “;” after a dictionary value."));
            ++m_at;
            // A repeated key replaces the earlier value.
            map.insert(key.toString(), std::move(value));
        }
    }

    // Commas separate, and one may follow the last element: "( a, )" has one element. "( , )"
    // fails, because a comma cannot start a value.
    QVariant parseArray(int depth)
    {
        QVariantList list;
        while (true) {
            if (!skipSpace())
                return {};
            if (peek() == u')') {
                ++m_at;
                return list;
            }
            QVariant value = parseValue(depth);
            if (!value.isValid() || !skipSpace())
                return {};
            list.append(std::move(value));
            if (peek() == u',') {
                ++m_at;
            } else if (peek() != u')') {
                return fail(QStringLiteral("Expected “,” or “)” in an array."));
            }
        }
    }

    // Skips space and comments before each digit, even between the two halves of a byte: "<0 f
    // bd>" gives the bytes 0F and BD. "<>" gives empty data, which is still a valid value.
    QVariant parseData()
    {
        QByteArray data;
        // The first digit of a byte while it waits for the second; -1 when none waits. For "bd" it
        // holds 11, and the byte becomes 11 * 16 + 13 = 189.
        int high = -1;
        while (true) {
            if (!skipSpace())
                return {};
            if (atEnd())
                return fail(QStringLiteral("Unterminated data."));
            const char16_t c = peek();
            ++m_at;
            if (c == u'>') {
                if (high >= 0)
                    return fail(QStringLiteral("Data has an odd number of hex digits."));
                return data;
            }
            const int value = hexValue(c);
            if (value < 0)
                return fail(QStringLiteral("Data holds a character that is not a hex digit."));
            if (high < 0) {
                high = value;
            } else {
                data.append(char(high * 16 + value));
                high = -1;
            }
        }
    }

    // Runs to the same quote character that opened the string; the other kind is ordinary text
    // inside it. Space, line breaks and comment marks are kept as they are, since skipSpace() is
    // not called here.
    QVariant parseQuoted(char16_t quote)
    {
        QString out;
        while (true) {
            if (atEnd())
                return fail(QStringLiteral("Unterminated string."));
            const char16_t c = peek();
            ++m_at;
            if (c == quote)
                return out;
            if (c != u'\\') {
                out += QChar(c);
                continue;
            }
            if (atEnd())
                return fail(QStringLiteral("Unterminated string."));
            const char16_t e = peek();
            ++m_at;
            switch (e) {
            case u'a':
                out += QChar(0x07);
                break;
            case u'b':
                out += QChar(0x08);
                break;
            case u'f':
                out += QChar(0x0C);
                break;
            case u'n':
                out += QChar(0x0A);
                break;
            case u'r':
                out += QChar(0x0D);
                break;
            case u't':
                out += QChar(0x09);
                break;
            case u'v':
                out += QChar(0x0B);
                break;
            // Takes one to four hex digits and stops at the first other character: "\U41g" gives 4
            // * 16 + 1 = 65, the letter A, followed by g. The result is one UTF-16 unit, so a
            // character beyond U+FFFF takes two escapes.
            case u'U': {
                char16_t value = 0;
                int digits = 0;
                for (; digits < 4 && hexValue(peek()) >= 0; ++digits, ++m_at)
                    value = char16_t(value * 16 + hexValue(peek()));
                if (digits == 0)
                    return fail(QStringLiteral("A \\U escape has no hex digits."));
                out += QChar(value);
                break;
            }
            default:
                // One to three octal digits: "\101" runs 1, 8, 65 and gives A. Three digits can
                // reach 511, so the mask keeps the low eight bits.
                if (e >= u'0' && e <= u'7') {
                    int value = e - u'0';
                    for (int digits = 1; digits < 3 && peek() >= u'0' && peek() <= u'7';
                         ++digits, ++m_at)
                        value = value * 8 + (peek() - u'0');
                    out += QChar(char16_t(value & 0xFF));
                } else {
                    out += QChar(e); // \" \' \\ and any other character stand for themselves
                }
            }
        }
    }

    QString m_text;
    qsizetype m_at = 0;
    // Counts over the whole text, not per container, and never goes down.
    quint64 m_values = 0;
    QString m_failure;
};

} // namespace

QVariant readOpenStep(const QByteArray &data, Error *error)
{
    return OpenStepReader(data).read(error);
}

} // namespace Platform::PropertyListCodec
