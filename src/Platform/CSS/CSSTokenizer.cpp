/*
 * Splits CSS text into tokens that remember where they came from, and writes token ranges,
 * identifiers and strings back out as CSS. One cursor, m_pos, only moves forward: the main loop
 * drops comments, then next() picks a token kind from at most four code units of lookahead and
 * hands over to a consumer that moves the cursor past what it takes. Malformed input never stops
 * the run; it gives bad, unterminated or delim tokens instead. Token spans are offsets into the
 * source, so normalizedText() needs the very text the tokens were made from.
 */
#include "Platform/CSS/CSSTokenizer.h"

#include <cmath>

namespace Platform::CSS {

namespace {

bool tokIsNameStart(char16_t c)
{
    // Everything from 0x80 up counts as a name character, so both halves of a surrogate pair pass
    // and such characters go through one code unit at a time.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
}

bool tokIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool tokIsName(char16_t c)
{
    return tokIsNameStart(c) || tokIsDigit(c) || c == u'-';
}

bool tokIsHex(char16_t c)
{
    return tokIsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool tokIsNewline(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

bool tokIsSpace(char16_t c)
{
    return tokIsNewline(c) || c == u'\t' || c == u' ';
}

class Tokenizer
{
public:
    explicit Tokenizer(QStringView text)
        : m_text(text)
    { }

    QList<Token> run()
    {
        QList<Token> tokens;
        while (true) {
            skipComments();
            if (m_pos >= m_text.size())
                break;
            tokens.append(next());
        }
        return tokens;
    }

private:
    // Reading past the end gives 0, which lets lookahead go without bounds checks. A real U+0000
    // in the text looks the same, so code that must recognise the end asks atEnd().
    char16_t at(qsizetype offset = 0) const
    {
        const qsizetype i = m_pos + offset;
        return i < m_text.size() ? m_text[i].unicode() : char16_t(0);
    }
    bool atEnd(qsizetype offset = 0) const { return m_pos + offset >= m_text.size(); }

    void skipComments()
    {
        while (at() == u'/' && at(1) == u'*') {
            const qsizetype close = m_text.indexOf(u"*/", m_pos + 2);
            m_pos = close < 0 ? m_text.size() : close + 2;
        }
    }

    bool validEscape(qsizetype offset = 0) const
    {
        // The end check matters: past the end at() gives 0, which is not a newline and would pass
        // as an escaped character.
        return at(offset) == u'\\' && !atEnd(offset + 1) && !tokIsNewline(at(offset + 1));
    }

    bool startsIdentifier(qsizetype offset = 0) const
    {
        const char16_t c = at(offset);
        // A hyphen needs a second look: "-a", "--" and "-\31" start an identifier, while "-" alone
        // and "-5" do not.
        if (c == u'-') {
            const char16_t d = at(offset + 1);
            return tokIsNameStart(d) || d == u'-' || validEscape(offset + 1);
        }
        return tokIsNameStart(c) || validEscape(offset);
    }

    bool startsNumber() const
    {
        // A sign or a dot counts only when a digit backs it: "+.5" is a number, "+." and "." are
        // not.
        const char16_t c = at();
        if (c == u'+' || c == u'-')
            return tokIsDigit(at(1)) || (at(1) == u'.' && tokIsDigit(at(2)));
        if (c == u'.')
            return tokIsDigit(at(1));
        return tokIsDigit(c);
    }

    // After the backslash.
    QString consumeEscape()
    {
        if (atEnd())
            return QString(QChar(0xFFFD));
        if (tokIsHex(at())) {
            uint code = 0;
            int digits = 0;
            // At most six hex digits are taken, so the code stays within 0xFFFFFF and cannot
            // overflow. For "\31 2" the digits give 3 * 16 + 1 = 0x31, the character "1". Letters
            // have no digitValue(), hence the second branch: "b" gives 1 + 10 = 11.
            while (digits < 6 && tokIsHex(at())) {
                code = code * 16
                    + uint(QChar(at()).digitValue() >= 0
                               ? QChar(at()).digitValue()
                               : (QChar(at()).toLower().unicode() - u'a' + 10));
                ++m_pos;
                ++digits;
            }
            // One white space after the digits belongs to the escape and is swallowed, with CR LF
            // counting as one. It lets a hex digit follow: "\31 2" reads as "12", not as code
            // 0x312.
            if (tokIsSpace(at())) {
                if (at() == u'\r' && at(1) == u'\n')
                    ++m_pos;
                ++m_pos;
            }
            // Zero, surrogate codes and values beyond Unicode cannot stand as characters and
            // become U+FFFD.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            const char32_t c = char32_t(code);
            return QString::fromUcs4(&c, 1);
        }
        const QChar c = m_text[m_pos++];
        return QString(c);
    }

    // Does not check how the name starts; callers do that first. A hash relies on this, since
    // "#1a" must give the name "1a".
    QString consumeName()
    {
        QString name;
        while (!atEnd()) {
            if (tokIsName(at())) {
                name += QChar(at());
                ++m_pos;
            } else if (validEscape()) {
                ++m_pos;
                name += consumeEscape();
            } else {
                break;
            }
        }
        return name;
    }

    // Expects startsNumber() to have held. It sets only the value and the integer flag; next()
    // chooses the type once it has seen what follows the digits.
    void consumeNumber(Token &token)
    {
        const qsizetype from = m_pos;
        bool integer = true;
        if (at() == u'+' || at() == u'-')
            ++m_pos;
        while (tokIsDigit(at()))
            ++m_pos;
        // The dot is taken only with a digit after it, so "1." is the number 1 followed by a
        // delim.
        if (at() == u'.' && tokIsDigit(at(1))) {
            integer = false;
            m_pos += 2;
            while (tokIsDigit(at()))
                ++m_pos;
        }
        // An exponent needs digits, or the "e" is left to start a unit: "1em" is 1 with the unit
        // "em", while "1e3" is 1000 and no longer counts as an integer.
        if ((at() == u'e' || at() == u'E')
            && (tokIsDigit(at(1)) || ((at(1) == u'+' || at(1) == u'-') && tokIsDigit(at(2))))) {
            integer = false;
            m_pos += 2;
            while (tokIsDigit(at()))
                ++m_pos;
        }
        bool ok = false;
        const double value = m_text.sliced(from, m_pos - from).toDouble(&ok);
        token.number = ok && std::isfinite(value) ? value : 0;
        token.isInteger = integer;
    }

    // Starts after the opening quote. The value collects decoded text, and whatever was read is
    // kept when the string ends badly.
    void consumeString(Token &token, char16_t quote)
    {
        token.type = Token::String;
        while (true) {
            if (atEnd()) {
                token.unterminated = true;
                return;
            }
            const char16_t c = at();
            if (c == quote) {
                ++m_pos;
                return;
            }
            // The newline is left unread, so it becomes a white space token and tokenizing resumes
            // on the next line.
            if (tokIsNewline(c)) {
                token.type = Token::BadString;
                return;
            }
            if (c == u'\\') {
                // A backslash as the very last code unit adds nothing; the next pass finds the end
                // and marks the string unterminated.
                if (atEnd(1)) {
                    ++m_pos;
                    continue;
                }
                // An escaped newline continues the string without adding to the value. CR LF takes
                // three code units with its backslash, other newlines two.
                if (tokIsNewline(at(1))) {
                    m_pos += (at(1) == u'\r' && at(2) == u'\n') ? 3 : 2;
                    continue;
                }
                ++m_pos;
                token.value += consumeEscape();
                continue;
            }
            token.value += QChar(c);
            ++m_pos;
        }
    }

    // Skips to just after the closing bracket so that later tokens start at a sensible place.
    // Escapes are stepped over whole, so "\)" does not end the url.
    void consumeBadUrlRemnants()
    {
        while (!atEnd()) {
            if (at() == u')') {
                ++m_pos;
                return;
            }
            if (validEscape()) {
                ++m_pos;
                consumeEscape();
            } else {
                ++m_pos;
            }
        }
    }

    void consumeUrl(Token &token)
    {
        token.type = Token::Url;
        while (tokIsSpace(at()))
            ++m_pos;
        while (true) {
            if (atEnd()) {
                token.unterminated = true;
                return;
            }
            const char16_t c = at();
            if (c == u')') {
                ++m_pos;
                return;
            }
            if (tokIsSpace(c)) {
                // White space inside an unquoted url may only lead or trail: "url( a )" gives "a",
                // while "url(a b)" is a bad url.
                while (tokIsSpace(at()))
                    ++m_pos;
                if (at() == u')' || atEnd()) {
                    if (!atEnd())
                        ++m_pos;
                    else
                        token.unterminated = true;
                    return;
                }
                token.type = Token::BadUrl;
                consumeBadUrlRemnants();
                return;
            }
            if (c == u'"' || c == u'\'' || c == u'(' || c < 0x20 || c == 0x7F) {
                token.type = Token::BadUrl;
                consumeBadUrlRemnants();
                return;
            }
            if (c == u'\\') {
                if (validEscape()) {
                    ++m_pos;
                    token.value += consumeEscape();
                    continue;
                }
                token.type = Token::BadUrl;
                consumeBadUrlRemnants();
                return;
            }
            token.value += QChar(c);
            ++m_pos;
        }
    }

    void consumeIdentLike(Token &token)
    {
        token.value = consumeName();
        if (at() != u'(') {
            token.type = Token::Ident;
            return;
        }
        ++m_pos;
        if (token.value.compare(u"url", Qt::CaseInsensitive) == 0) {
            // Looks past white space without consuming it. With a quote ahead, "url(" stays an
            // ordinary function token and the string becomes a token of its own; otherwise the
            // whole url is read as one token.
            qsizetype look = 0;
            while (tokIsSpace(at(look)))
                ++look;
            if (at(look) != u'"' && at(look) != u'\'') {
                consumeUrl(token);
                return;
            }
        }
        token.type = Token::Function;
    }

    // The order of the tests carries meaning: "-->" must be tried before identifiers, because "--"
    // starts one. Each call takes at least one code unit, which is what makes the loop in run()
    // end.
    Token next()
    {
        Token token;
        token.start = m_pos;
        const char16_t c = at();
        if (tokIsSpace(c)) {
            token.type = Token::Whitespace;
            while (tokIsSpace(at()))
                ++m_pos;
        } else if (c == u'"' || c == u'\'') {
            ++m_pos;
            consumeString(token, c);
        } else if (c == u'#' && (tokIsName(at(1)) || validEscape(1))) {
            ++m_pos;
            token.type = Token::Hash;
            token.value = consumeName();
        } else if (startsNumber()) {
            consumeNumber(token);
            if (startsIdentifier()) {
                token.type = Token::Dimension;
                token.value = consumeName();
            } else if (at() == u'%') {
                ++m_pos;
                token.type = Token::Percentage;
            } else {
                token.type = Token::Number;
            }
        } else if (c == u'<' && at(1) == u'!' && at(2) == u'-' && at(3) == u'-') {
            m_pos += 4;
            token.type = Token::CDO;
        } else if (c == u'-' && at(1) == u'-' && at(2) == u'>') {
            m_pos += 3;
            token.type = Token::CDC;
        } else if (c == u'@' && startsIdentifier(1)) {
            ++m_pos;
            token.type = Token::AtKeyword;
            token.value = consumeName();
        } else if (startsIdentifier()) {
            consumeIdentLike(token);
        } else {
            ++m_pos;
            switch (c) {
            case u':':
                token.type = Token::Colon;
                break;
            case u';':
                token.type = Token::Semicolon;
                break;
            case u',':
                token.type = Token::Comma;
                break;
            case u'[':
                token.type = Token::OpenBracket;
                break;
            case u']':
                token.type = Token::CloseBracket;
                break;
            case u'(':
                token.type = Token::OpenParen;
                break;
            case u')':
                token.type = Token::CloseParen;
                break;
            case u'{':
                token.type = Token::OpenBrace;
                break;
            case u'}':
                token.type = Token::CloseBrace;
                break;
            default:
                token.type = Token::Delim;
                token.value = QString(QChar(c));
                // A lone surrogate half stays one token with its partner.
                if (QChar::isHighSurrogate(c) && QChar::isLowSurrogate(at())) {
                    token.value += QChar(at());
                    ++m_pos;
                }
                break;
            }
        }
        token.end = m_pos;
        return token;
    }

    // A view, not a copy: the text must stay alive while the tokenizer runs. The tokens hold their
    // own strings and offsets.
    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

QList<Token> tokenize(QStringView text)
{
    return Tokenizer(text).run();
}

// Takes the half-open token range [from, to) and copies source spans, so escapes and quotes stay
// as written.
QString normalizedText(QStringView text, const QList<Token> &tokens, qsizetype from, qsizetype to)
{
    QString result;
    bool pendingSpace = false;
    for (qsizetype i = from; i < to; ++i) {
        const Token &token = tokens[i];
        if (token.type == Token::Whitespace) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        // A comment between two tokens becomes a space, so that they do not run together.
        if (i > from && tokens[i - 1].end != token.start && !result.isEmpty())
            pendingSpace = true;
        if (pendingSpace)
            result += u' ';
        pendingSpace = false;
        result += text.sliced(token.start, token.end - token.start);
    }
    return result;
}

QString serializeIdentifier(QStringView identifier)
{
    QString result;
    for (qsizetype i = 0; i < identifier.size(); ++i) {
        const char16_t c = identifier[i].unicode();
        if (c == 0) {
            result += QChar(0xFFFD);
        } else if ((c >= 0x01 && c <= 0x1F) || c == 0x7F || (i == 0 && tokIsDigit(c))
                   || (i == 1 && tokIsDigit(c) && identifier[0] == u'-')) {
            // The space closes the hex escape: "1a" becomes "\31 a", where without it "a" would be
            // read as a third digit. A digit after a leading hyphen is escaped too, since "-1"
            // would read as a number.
            result += u'\\' + QString::number(c, 16) + u' ';
        } else if (i == 0 && c == u'-' && identifier.size() == 1) {
            // A hyphen alone would be read back as a delim, not as an identifier.
            result += u"\\-";
        } else if (tokIsName(c)) {
            result += QChar(c);
        } else {
            result += u'\\';
            result += QChar(c);
        }
    }
    return result;
}

// Control characters are written as hex escapes, so a line feed becomes "\a "; a raw one would
// make the string a bad string when read back.
QString serializeString(QStringView string)
{
    QString result = QStringLiteral("\"");
    for (const QChar ch : string) {
        const char16_t c = ch.unicode();
        if (c == 0)
            result += QChar(0xFFFD);
        else if ((c >= 0x01 && c <= 0x1F) || c == 0x7F)
            result += u'\\' + QString::number(c, 16) + u' ';
        else if (c == u'"' || c == u'\\')
            result += u'\\' + QString(ch);
        else
            result += ch;
    }
    return result + u'"';
}

} // namespace Platform::CSS
