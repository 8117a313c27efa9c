#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Platform::CSS {

/*!
    \brief The tokens of CSS Syntax Level 3 (§4), with the span of source text each came from.

    Comments produce no token. Escapes are decoded into `value`; the source span keeps them as
    written. The tokenizer consumes every code unit exactly once, so any text tokenizes in
    linear time.
*/
struct Token
{
    enum Type : unsigned char {
        Ident,
        Function,
        AtKeyword,
        Hash,
        String,
        BadString,
        Url,
        BadUrl,
        Delim,
        Number,
        Percentage,
        Dimension,
        Whitespace,
        CDO,
        CDC,
        Colon,
        Semicolon,
        Comma,
        OpenBracket,
        CloseBracket,
        OpenParen,
        CloseParen,
        OpenBrace,
        CloseBrace,
    };

    Type type = Delim;
    // Ident, function and at-keyword names, hash names, string and url contents, a delim's
    // character, a dimension's unit.
    QString value;
    // The numeric value of a number, percentage or dimension (0 when not finite).
    double number = 0;
    bool isInteger = false;
    // A string or url cut off by the end of the text, without its closing quote or bracket.
    bool unterminated = false;
    qsizetype start = 0;
    qsizetype end = 0;

    bool is(Type t) const { return type == t; }
    bool isDelim(char16_t c) const { return type == Delim && value.size() == 1 && value[0] == c; }
    // Bad strings and urls, unterminated ones, and a backslash that escapes nothing: tokens
    // that would read differently once more text follows them.
    bool isFragile() const
    {
        return type == BadString || type == BadUrl || unterminated || isDelim(u'\\');
    }
    bool isIdent(QStringView name) const
    {
        return type == Ident && value.compare(name, Qt::CaseInsensitive) == 0;
    }
};

QList<Token> tokenize(QStringView text);

// A value's text without comments, white space runs made one space and trimmed, the tokens
// otherwise as written.
QString normalizedText(QStringView text, const QList<Token> &tokens, qsizetype from, qsizetype to);

// An identifier as CSS writes it, escaped where it must be (CSSOM "serialize an identifier").
QString serializeIdentifier(QStringView identifier);
// A string in double quotes, escaped where it must be.
QString serializeString(QStringView string);

} // namespace Platform::CSS
