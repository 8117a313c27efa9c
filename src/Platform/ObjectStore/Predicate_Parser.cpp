// The format-string parser of Platform::Predicate.
//
//   predicate  := or
//   or         := and (("OR" | "||") and)*
//   and        := not (("AND" | "&&") not)*
//   not        := ("NOT" | "!") not | "(" predicate ")" | TRUEPREDICATE | FALSEPREDICATE
//               | comparison
//   comparison := [ANY | SOME | ALL | NONE] expression operator ["[" c|d|cd "]"] expression
//   expression := keypath | constant | placeholder | $VARIABLE | SELF | "{" expression, ... "}"
//
// Recursion depth is bounded, so a hostile string ends in an error, never a stack overflow.

#include "Platform/ObjectStore/Predicate.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <QRegularExpression>

namespace Platform {

namespace {

// Turns a predicate format string and its argument list into a Predicate in two passes. The whole
// text is first cut into tokens, then a recursive descent reads them once from left to right,
// without backtracking, so placeholders take arguments in text order. The grammar methods share a
// token index, an argument index and one failure record; a step that cannot go on records its
// reason and returns an empty optional, which its callers hand up until run() turns it into an
// Error. The limit below applies to the depth value passed down through parentheses, NOT and
// braces: 200 levels are accepted, the 201st is refused.
constexpr int MaximumDepth = 200;

// One lexical unit. For a placeholder, text holds the letters after the percent sign, so "%ld" is
// stored as "ld"; for a variable it holds the name without the dollar sign.
struct Token
{
    enum class Type { End, Identifier, Number, String, Placeholder, Variable, Symbol };
    Type type = Type::End;
    QString text; // identifier, symbol, placeholder letters, variable name
    QVariant value; // number or string literal
    // Zero-based index into the format string, used in error messages. For an escaped key it
    // points at the '#', not at the name after it.
    qsizetype position = 0;
    bool escaped = false; // identifier written with '#', never a keyword
};

// Holds the state of a single parse. The token list, both indexes and the failure record are not
// reset anywhere, so an instance must serve one run() only; a second call would append its tokens
// to the old ones.
class Parser
{
public:
    Parser(const QString &format, const QVariantList &arguments)
        : m_text(format)
        , m_arguments(arguments)
    { }

    // Tokenizes, parses from the lowest precedence level, then checks that text and arguments are
    // both used up. It relies on a rule the other methods keep: whoever first returns an empty
    // optional or false has set m_failure. A new error path without a message would return nullopt
    // and leave the error unfilled.
    std::optional<Predicate> run(Error *error)
    {
        if (!tokenize()) {
            setError(error, makeError());
            return std::nullopt;
        }
        std::optional<Predicate> result = parseOr(0);
        // parseOr() stops at the first token it cannot use, which is a success from its own point
        // of view. Without this check "a == 1 b" would be accepted as "a == 1"; here the leftover
        // gives "unexpected “b”".
        if (result && current().type != Token::Type::End)
            fail(QStringLiteral("unexpected “%1”").arg(current().text));
        // Too few arguments are already caught in takeArgument(), so this finds surplus ones: "a
        // == %@" with two arguments leaves m_nextArgument at 1 against a size of 2. It waits for a
        // parse without failures, since after a failure the count would be meaningless.
        if (result && m_failure.isEmpty() && m_nextArgument != m_arguments.size())
            fail(QStringLiteral("%1 arguments given for %2 placeholders")
                     .arg(m_arguments.size())
                     .arg(m_nextArgument));
        if (!m_failure.isEmpty()) {
            setError(error, makeError());
            return std::nullopt;
        }
        return result;
    }

private:
    Error makeError() const
    {
        return Error::make(CocoaErrorDomain, PredicateInvalidError,
                           QStringLiteral("Unable to parse the format string “%1”: %2 at %3.")
                               .arg(m_text, m_failure)
                               .arg(m_failurePosition));
    }

    // Keeps the first failure and ignores later ones, so the message nearest the cause survives
    // while callers unwind. The position is that of the current token, so whether advance() runs
    // before or after this call changes the reported place. It needs a filled token list;
    // tokenize() therefore writes the two failure fields directly.
    void fail(const QString &message)
    {
        if (m_failure.isEmpty()) {
            m_failure = message;
            m_failurePosition = current().position;
        }
    }

    const Token &current() const { return m_tokens[size_t(m_index)]; }
    // Stops on the End token instead of stepping past it. Together with the End token that
    // tokenize() appends, this keeps m_index valid for current() however often a method advances.
    void advance()
    {
        if (m_index + 1 < qsizetype(m_tokens.size()))
            ++m_index;
    }

    // Keywords are not a token type of their own: they are identifiers recognised by the parser
    // where they matter, in either letter case. "and" works like "AND", while "#and" is an
    // ordinary key.
    bool isKeyword(const Token &token, const char *keyword) const
    {
        return token.type == Token::Type::Identifier && !token.escaped
            && token.text.compare(QLatin1StringView(keyword), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const Token &token, const char *symbol) const
    {
        return token.type == Token::Type::Symbol && token.text == QLatin1StringView(symbol);
    }

    // Cuts the whole format string into m_tokens and closes the list with an End token. Returns
    // false at the first piece it cannot read, with message and position set. Spaces separate
    // tokens but are not kept, so "a<=-5" and "a <= -5" both give a, <= and -5.
    bool tokenize()
    {
        qsizetype i = 0;
        const qsizetype n = m_text.size();
        const auto push = [this](Token token) { m_tokens.push_back(std::move(token)); };
        while (i < n) {
            const QChar c = m_text[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token token;
            token.position = i;
            if (c.isLetter() || c == u'_' || c == u'#' || c == u'@') {
                if (c == u'#') {
                    token.escaped = true;
                    ++i;
                }
                const qsizetype start = i;
                // One '@' is allowed, and only as the first character, so "@count" becomes a
                // single identifier. Where such a name may stand is decided later by the parser.
                if (i < n && m_text[i] == u'@')
                    ++i;
                while (i < n && (m_text[i].isLetterOrNumber() || m_text[i] == u'_'))
                    ++i;
                token.type = Token::Type::Identifier;
                token.text = m_text.mid(start, i - start);
                if (token.text.isEmpty() || token.text == u"@") {
                    m_failurePosition = start;
                    m_failure = QStringLiteral("a key is missing");
                    return false;
                }
                push(token);
                continue;
            }
            // There is no arithmetic, so a '-' before a digit can only be a sign.
            if (c.isDigit() || (c == u'-' && i + 1 < n && m_text[i + 1].isDigit())) {
                const qsizetype start = i++;
                // Letters are swallowed along with digits so that a malformed literal such as
                // "12abc" is reported as a whole rather than split into a number and a key. A sign
                // inside the literal is taken only right after 'e' or 'E', which keeps "1e-3" in
                // one piece.
                while (i < n
                       && (m_text[i].isLetterOrNumber() || m_text[i] == u'.'
                           || ((m_text[i] == u'-' || m_text[i] == u'+')
                               && (m_text[i - 1] == u'e' || m_text[i - 1] == u'E'))))
                    ++i;
                const QString literal = m_text.mid(start, i - start);
                bool ok = false;
                // Base 0 lets the prefix choose the base: "0x1F" gives 31. Text that is no integer
                // or does not fit 64 bits falls through to the double conversion, so "1e5" becomes
                // 100000.0 and 9223372036854775808 becomes a double too.
                const qint64 integer = literal.toLongLong(&ok, 0);
                if (ok) {
                    token.value = integer;
                } else {
                    const double real = literal.toDouble(&ok);
                    token.value = real;
                }
                if (!ok) {
                    m_failurePosition = start;
                    m_failure = QStringLiteral("“%1” is not a number").arg(literal);
                    return false;
                }
                token.type = Token::Type::Number;
                token.text = literal;
                push(token);
                continue;
            }
            if (c == u'"' || c == u'\'') {
                const QChar quote = c;
                QString value;
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar ch = m_text[i++];
                    if (ch == quote) {
                        closed = true;
                        break;
                    }
                    // The escape consumes the character after the backslash before the quote test
                    // can see it, which is how a quote of the same kind gets into a string.
                    // Characters without a special meaning stand for themselves, so a doubled
                    // backslash gives one.
                    if (ch == u'\\' && i < n) {
                        const QChar escape = m_text[i++];
                        if (escape == u'n')
                            value += u'\n';
                        else if (escape == u't')
                            value += u'\t';
                        else if (escape == u'r')
                            value += u'\r';
                        else if (escape == u'u' && i + 4 <= n) {
                            bool ok = false;
                            const ushort code = m_text.mid(i, 4).toUShort(&ok, 16);
                            if (!ok) {
                                m_failurePosition = i;
                                m_failure = QStringLiteral("bad \\u escape");
                                return false;
                            }
                            value += QChar(code);
                            i += 4;
                        } else
                            value += escape;
                        continue;
                    }
                    value += ch;
                }
                if (!closed) {
                    m_failurePosition = token.position;
                    m_failure = QStringLiteral("a string is not closed");
                    return false;
                }
                token.type = Token::Type::String;
                token.value = value;
                token.text = value;
                push(token);
                continue;
            }
            if (c == u'%') {
                // \G ties the match to offset i; without it the expression could match a later
                // placeholder and the text in between would be lost. The length letters in "%ld"
                // or "%llu" are accepted but choose nothing: each integer form is read as a
                // qint64.
                static const QRegularExpression placeholder(
                    QStringLiteral("\\G%(@|K|%|l{0,2}[diu]|l?[fg])"));
                const QRegularExpressionMatch match = placeholder.match(m_text, i);
                if (!match.hasMatch()) {
                    m_failurePosition = i;
                    m_failure = QStringLiteral("unknown placeholder");
                    return false;
                }
                i += match.capturedLength();
                token.type = Token::Type::Placeholder;
                token.text = match.captured(1);
                if (token.text == u"%") {
                    m_failurePosition = token.position;
                    m_failure = QStringLiteral("a lone percent sign");
                    return false;
                }
                push(token);
                continue;
            }
            if (c == u'$') {
                const qsizetype start = ++i;
                while (i < n && (m_text[i].isLetterOrNumber() || m_text[i] == u'_'))
                    ++i;
                token.type = Token::Type::Variable;
                token.text = m_text.mid(start, i - start);
                if (token.text.isEmpty()) {
                    m_failurePosition = start;
                    m_failure = QStringLiteral("a variable has no name");
                    return false;
                }
                push(token);
                continue;
            }
            // The first entry that fits wins, so the two-character symbols must stay ahead of
            // their one-character beginnings. With "<" before "<=", the text "a <= 5" would give
            // "<" followed by "=".
            static const char *const symbols[]
                = { "==", "!=", "<>", "<=", "=<", ">=", "=>", "&&", "||", "=", "<",
                    ">",  "!",  "(",  ")",  "{",  "}",  ",",  ".",  "[",  "]" };
            bool matched = false;
            for (const char *symbol : symbols) {
                const QLatin1StringView view(symbol);
                if (QStringView(m_text).mid(i).startsWith(view)) {
                    token.type = Token::Type::Symbol;
                    token.text = view;
                    i += view.size();
                    push(token);
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                m_failurePosition = i;
                m_failure = QStringLiteral("unexpected character “%1”").arg(c);
                return false;
            }
        }
        Token end;
        // The End token is a sentinel the parser depends on: even an empty format string yields
        // one token. Its text is worded for messages, as in "an operator expected, found “end of
        // text”".
        end.position = n;
        end.text = QStringLiteral("end of text");
        m_tokens.push_back(end);
        return true;
    }

    // Words that cannot serve as a bare key. parseExpression() uses this to explain a misplaced
    // operator instead of reading it as a key path; writing the key with '#' gets past it.
    bool isOperatorWord(const Token &token) const
    {
        static const char *const words[]
            = { "BEGINSWITH", "ENDSWITH", "CONTAINS", "LIKE", "MATCHES",
                "IN",         "BETWEEN",  "AND",      "OR",   "NOT" };
        for (const char *word : words) {
            if (isKeyword(token, word))
                return true;
        }
        return false;
    }

    // OR binds loosest, so its operands are whole AND chains: "a == 1 AND b == 2 OR c == 3"
    // becomes Or(And(a, b), c). A chain is gathered by the loop into one flat node, so its length
    // does not add to the depth.
    std::optional<Predicate> parseOr(int depth)
    {
        std::optional<Predicate> first = parseAnd(depth);
        if (!first)
            return std::nullopt;
        QList<Predicate> parts { *first };
        while (isKeyword(current(), "OR") || isSymbol(current(), "||")) {
            advance();
            std::optional<Predicate> next = parseAnd(depth);
            if (!next)
                return std::nullopt;
            parts += *next;
        }
        // A lone part is returned as it is. Otherwise a simple comparison would come back wrapped
        // in an Or and an And with one child each.
        return parts.size() == 1 ? parts.first() : Predicate::orPredicate(parts);
    }

    std::optional<Predicate> parseAnd(int depth)
    {
        std::optional<Predicate> first = parseNot(depth);
        if (!first)
            return std::nullopt;
        QList<Predicate> parts { *first };
        while (isKeyword(current(), "AND") || isSymbol(current(), "&&")) {
            advance();
            std::optional<Predicate> next = parseNot(depth);
            if (!next)
                return std::nullopt;
            parts += *next;
        }
        return parts.size() == 1 ? parts.first() : Predicate::andPredicate(parts);
    }

    // Handles what binds tighter than AND: "NOT a == 1 AND b == 2" negates the first comparison
    // alone. A "(" met here opens a nested predicate, not an operand, so the parentheses must
    // enclose a complete condition. The depth test comes first because both NOT and "(" recurse.
    std::optional<Predicate> parseNot(int depth)
    {
        if (depth > MaximumDepth) {
            fail(QStringLiteral("the predicate is nested too deeply"));
            return std::nullopt;
        }
        if (isKeyword(current(), "NOT") || isSymbol(current(), "!")) {
            advance();
            std::optional<Predicate> inner = parseNot(depth + 1);
            if (!inner)
                return std::nullopt;
            return Predicate::notPredicate(*inner);
        }
        if (isSymbol(current(), "(")) {
            advance();
            std::optional<Predicate> inner = parseOr(depth + 1);
            if (!inner)
                return std::nullopt;
            if (!isSymbol(current(), ")")) {
                fail(QStringLiteral("“)” expected"));
                return std::nullopt;
            }
            advance();
            return inner;
        }
        if (isKeyword(current(), "TRUEPREDICATE")) {
            advance();
            return Predicate::truePredicate();
        }
        if (isKeyword(current(), "FALSEPREDICATE")) {
            advance();
            return Predicate::falsePredicate();
        }
        return parseComparison(depth);
    }

    // Maps the current token to an operator and steps past it on success only, so a failure still
    // points at the offending token. Alternative spellings such as "=<" and "<=" end in the same
    // value.
    std::optional<Predicate::Operator> parseOperator()
    {
        using Op = Predicate::Operator;
        const Token &token = current();
        std::optional<Op> op;
        if (isSymbol(token, "==") || isSymbol(token, "="))
            op = Op::Equal;
        else if (isSymbol(token, "!=") || isSymbol(token, "<>"))
            op = Op::NotEqual;
        else if (isSymbol(token, "<"))
            op = Op::Less;
        else if (isSymbol(token, "<=") || isSymbol(token, "=<"))
            op = Op::LessOrEqual;
        else if (isSymbol(token, ">"))
            op = Op::Greater;
        else if (isSymbol(token, ">=") || isSymbol(token, "=>"))
            op = Op::GreaterOrEqual;
        else if (isKeyword(token, "BEGINSWITH"))
            op = Op::BeginsWith;
        else if (isKeyword(token, "ENDSWITH"))
            op = Op::EndsWith;
        else if (isKeyword(token, "CONTAINS"))
            op = Op::Contains;
        else if (isKeyword(token, "LIKE"))
            op = Op::Like;
        else if (isKeyword(token, "MATCHES"))
            op = Op::Matches;
        else if (isKeyword(token, "IN"))
            op = Op::In;
        else if (isKeyword(token, "BETWEEN"))
            op = Op::Between;
        if (!op)
            fail(QStringLiteral("an operator expected, found “%1”").arg(token.text));
        else
            advance();
        return op;
    }

    // Reads modifier, left side, operator, options and right side in that order. "ANY tags.name
    // BEGINSWITH[cd] $PREFIX" gives the modifier Any, the key path tags.name, BeginsWith with both
    // folding options, and the variable PREFIX. Nothing here checks that the operand types suit
    // the operator.
    std::optional<Predicate> parseComparison(int depth)
    {
        Predicate::Modifier modifier = Predicate::Modifier::Direct;
        if (isKeyword(current(), "ANY") || isKeyword(current(), "SOME")) {
            modifier = Predicate::Modifier::Any;
            advance();
        } else if (isKeyword(current(), "ALL")) {
            modifier = Predicate::Modifier::All;
            advance();
        } else if (isKeyword(current(), "NONE")) {
            modifier = Predicate::Modifier::None;
            advance();
        }
        std::optional<Expression> left = parseExpression(depth);
        if (!left)
            return std::nullopt;
        std::optional<Predicate::Operator> op = parseOperator();
        if (!op)
            return std::nullopt;
        Predicate::StringOptions options = ValueComparison::NoStringOptions;
        if (isSymbol(current(), "[")) {
            advance();
            // The flags arrive as one identifier token, so "[cd]" and "[dc]" mean the same, while
            // "[c d]" fails at the missing bracket. Only lower-case letters are known, unlike the
            // keywords, and "[]" is an error.
            const Token &flags = current();
            if (flags.type != Token::Type::Identifier) {
                fail(QStringLiteral("options expected"));
                return std::nullopt;
            }
            for (const QChar c : flags.text) {
                if (c == u'c')
                    options |= ValueComparison::CaseInsensitive;
                else if (c == u'd')
                    options |= ValueComparison::DiacriticInsensitive;
                else {
                    fail(QStringLiteral("unknown option “%1”").arg(c));
                    return std::nullopt;
                }
            }
            advance();
            if (!isSymbol(current(), "]")) {
                fail(QStringLiteral("“]” expected"));
                return std::nullopt;
            }
            advance();
        }
        std::optional<Expression> right = parseExpression(depth);
        if (!right)
            return std::nullopt;
        return Predicate::comparison(*left, *op, *right, modifier, options);
    }

    // Hands out the next argument and moves the index, so it must be called exactly once for each
    // placeholder; a second call would shift the values of the placeholders that follow.
    std::optional<QVariant> takeArgument()
    {
        if (m_nextArgument >= m_arguments.size()) {
            fail(QStringLiteral("too few arguments"));
            return std::nullopt;
        }
        return m_arguments[m_nextArgument++];
    }

    static bool isKeyComponent(const QString &component)
    {
        static const QRegularExpression identifier(
            QStringLiteral("^(@count|[A-Za-z_][A-Za-z0-9_]*)$"));
        return identifier.match(component).hasMatch();
    }

    // Continues a key path after its first component: ".key", ".%K", ".@count".
    bool continueKeyPath(QStringList *components)
    {
        while (isSymbol(current(), ".")) {
            advance();
            const Token &token = current();
            if (token.type == Token::Type::Identifier) {
                // A name after a dot is taken without a keyword test, so "order.in" needs no '#'.
                components->append(token.text);
            } else if (token.type == Token::Type::Placeholder && token.text == u"K") {
                const std::optional<QVariant> key = takeArgument();
                if (!key || !appendKeyArgument(*key, components))
                    return false;
            } else {
                fail(QStringLiteral("a key expected after “.”"));
                return false;
            }
            advance();
        }
        return true;
    }

    // Adds a %K argument, which may itself be a dotted path: "owner.name" yields two components.
    // The argument is split and matched here and is not tokenized, so text like "a == 1" is
    // refused instead of becoming syntax. An empty string or "a..b" fails on the empty part.
    // Components are appended only after all parts have passed.
    bool appendKeyArgument(const QVariant &key, QStringList *components)
    {
        if (key.typeId() != QMetaType::QString) {
            fail(QStringLiteral("the argument of %K is not a string"));
            return false;
        }
        const QStringList parts = key.toString().split(u'.');
        for (const QString &part : parts) {
            if (!isKeyComponent(part)) {
                fail(QStringLiteral("“%1” is not a key path").arg(key.toString()));
                return false;
            }
        }
        *components += parts;
        return true;
    }

    // Reads one operand: a literal, variable, placeholder, key path, SELF or a braced list. On
    // success the current token is the one after the operand, which is where parseOperator(), the
    // list loop and the AND/OR loops expect to go on.
    std::optional<Expression> parseExpression(int depth)
    {
        if (depth > MaximumDepth) {
            fail(QStringLiteral("the predicate is nested too deeply"));
            return std::nullopt;
        }
        const Token token = current();
        switch (token.type) {
        case Token::Type::End:
            fail(QStringLiteral("an expression expected"));
            return std::nullopt;
        case Token::Type::Number:
        case Token::Type::String:
            advance();
            return Expression::constant(token.value);
        case Token::Type::Variable:
            advance();
            return Expression::variable(token.text);
        case Token::Type::Placeholder: {
            advance();
            const std::optional<QVariant> argument = takeArgument();
            if (!argument)
                return std::nullopt;
            // The argument becomes a constant as it is, without passing through the tokenizer, so
            // quotes or operators inside a string value have no effect on the parse.
            if (token.text == u"@")
                return Expression::constant(*argument);
            // %K can start a path that goes on in the text: "%K.name" with the argument "owner"
            // gives owner.name.
            if (token.text == u"K") {
                QStringList components;
                if (!appendKeyArgument(*argument, &components) || !continueKeyPath(&components))
                    return std::nullopt;
                return Expression::keyPath(components.join(u'.'));
            }
            bool ok = false;
            if (token.text.endsWith(u'f') || token.text.endsWith(u'g')) {
                const double value = argument->toDouble(&ok);
                if (ok)
                    return Expression::constant(value);
            } else {
                const qint64 value = argument->toLongLong(&ok);
                // Integer placeholders refuse a string even when it would convert, such as "12".
                // Both numeric branches fall through to the shared message below.
                if (ok && argument->typeId() != QMetaType::QString)
                    return Expression::constant(value);
            }
            // In the message the first percent sign stays literal and %1 is replaced by the
            // placeholder letters, giving for example "the argument of %d is not a number".
            fail(QStringLiteral("the argument of %%1 is not a number").arg(token.text));
            return std::nullopt;
        }
        case Token::Type::Symbol:
            if (token.text == u"{") {
                advance();
                QList<Expression> members;
                // "{}" is a valid empty list. After a comma another member is required, so "{1,}"
                // fails on the closing brace, and "{1 2}" fails for want of one.
                if (!isSymbol(current(), "}")) {
                    while (true) {
                        std::optional<Expression> member = parseExpression(depth + 1);
                        if (!member)
                            return std::nullopt;
                        members += *member;
                        if (isSymbol(current(), ",")) {
                            advance();
                            continue;
                        }
                        break;
                    }
                }
                if (!isSymbol(current(), "}")) {
                    fail(QStringLiteral("“}” expected"));
                    return std::nullopt;
                }
                advance();
                return Expression::aggregate(members);
            }
            fail(QStringLiteral("unexpected “%1”").arg(token.text));
            return std::nullopt;
        case Token::Type::Identifier:
            break;
        }

        // An escaped name skips all the word tests below, so "#nil" is the key nil and not the
        // constant.
        if (!token.escaped) {
            if (isKeyword(token, "nil") || isKeyword(token, "NULL")) {
                advance();
                return Expression::constant(QVariant());
            }
            if (isKeyword(token, "TRUE") || isKeyword(token, "YES")) {
                advance();
                return Expression::constant(true);
            }
            if (isKeyword(token, "FALSE") || isKeyword(token, "NO")) {
                advance();
                return Expression::constant(false);
            }
            if (isKeyword(token, "SELF")) {
                advance();
                // Alone, SELF is the evaluated object itself. In front of a path it is dropped:
                // "SELF.owner.name" gives the same key path as "owner.name".
                if (!isSymbol(current(), "."))
                    return Expression::evaluatedObject();
                QStringList components;
                if (!continueKeyPath(&components))
                    return std::nullopt;
                return Expression::keyPath(components.join(u'.'));
            }
            if (isOperatorWord(token) || isKeyword(token, "ANY") || isKeyword(token, "ALL")
                || isKeyword(token, "NONE") || isKeyword(token, "SOME")) {
                fail(QStringLiteral("the reserved word “%1” stands where a key belongs")
                         .arg(token.text));
                return std::nullopt;
            }
        }
        // An operator such as @count needs a key in front of it to count. This test stands outside
        // the escape check, so '#' does not lift it.
        if (token.text.startsWith(u'@')) {
            fail(QStringLiteral("“%1” must follow a key").arg(token.text));
            return std::nullopt;
        }
        advance();
        QStringList components { token.text };
        if (!continueKeyPath(&components))
            return std::nullopt;
        // "comments.@count" passes, while a path like "items.@sum" stops here with its own message
        // instead of becoming a key path.
        for (const QString &component : components) {
            if (component.startsWith(u'@') && component != u"@count") {
                fail(
                    QStringLiteral("the collection operator “%1” is not supported").arg(component));
                return std::nullopt;
            }
        }
        return Expression::keyPath(components.join(u'.'));
    }

    QString m_text;
    QVariantList m_arguments;
    // Index of the next unused argument, and so also the number of placeholders served, which is
    // how run() uses it.
    qsizetype m_nextArgument = 0;
    std::vector<Token> m_tokens;
    qsizetype m_index = 0;
    // Empty means no failure so far; run() and fail() both test it that way, so a message must not
    // be empty.
    QString m_failure;
    qsizetype m_failurePosition = 0;
};

} // namespace

// An empty format is an error ("an expression expected" at 0), not a null predicate; a caller that
// wants no condition has to use a default-constructed one.
std::optional<Predicate> Predicate::parse(const QString &format, const QVariantList &arguments,
                                          Error *error)
{
    Parser parser(format, arguments);
    return parser.run(error);
}

} // namespace Platform
