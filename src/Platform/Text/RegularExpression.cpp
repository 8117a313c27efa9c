#include "Platform/Text/RegularExpression.h"

#include "Platform/Foundation/Error.h"
#include "Platform/PlatformLogging.h"
#include "Platform/Text/TextErrors.h"

#include <unicode/uregex.h>

namespace Platform {

namespace {

constexpr qint64 MaxIcuLength = 0x7fffffff;

uint32_t icuFlags(RegularExpression::Options options)
{
    uint32_t flags = 0;
    if (options & RegularExpression::CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & RegularExpression::AllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    if (options & RegularExpression::IgnoreMetacharacters)
        flags |= UREGEX_LITERAL;
    if (options & RegularExpression::DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (options & RegularExpression::AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & RegularExpression::UseUnixLineSeparators)
        flags |= UREGEX_UNIX_LINES;
    if (options & RegularExpression::UseUnicodeWordBoundaries)
        flags |= UREGEX_UWORD;
    return flags;
}

Error matchingError(const QString &pattern, UErrorCode status)
{
    return Error::make(CocoaErrorDomain, FormattingError,
                       QStringLiteral("The regular expression could not be matched (%1).")
                           .arg(QString::fromLatin1(u_errorName(status))),
                       { { InvalidValueErrorKey, pattern } });
}

// Owns a matcher for one search.
struct MatcherCloser
{
    void operator()(URegularExpression *matcher) const { uregex_close(matcher); }
};
using Matcher = std::unique_ptr<URegularExpression, MatcherCloser>;

} // namespace

struct RegularExpression::Data
{
    QString pattern;
    Options options = 0;
    // The compiled pattern; only ever cloned, never matched with, so it is safe to share.
    Matcher compiled;
    int groups = 0;
};

RegularExpression::RegularExpression() = default;

RegularExpression::RegularExpression(const QString &pattern, Options options, Error *error)
{
    auto data = std::make_shared<Data>();
    data->pattern = pattern;
    data->options = options;
    UParseError parseError {};
    UErrorCode status = U_ZERO_ERROR;
    if (pattern.size() > MaxIcuLength) {
        status = U_REGEX_PATTERN_TOO_BIG;
    } else {
        data->compiled.reset(uregex_open(reinterpret_cast<const UChar *>(pattern.utf16()),
                                         int32_t(pattern.size()), icuFlags(options), &parseError,
                                         &status));
    }
    if (U_FAILURE(status) || !data->compiled) {
        qCDebug(lcPlatformText) << "Invalid regular expression" << pattern << u_errorName(status);
        const QString description = QStringLiteral("The value “%1” is invalid: %2 at offset %3.")
                                        .arg(pattern, QString::fromLatin1(u_errorName(status)))
                                        .arg(parseError.offset);
        setError(error,
                 Error::make(CocoaErrorDomain, FormattingError, description,
                             { { InvalidValueErrorKey, pattern } }));
        data->compiled.reset();
    } else {
        data->groups = uregex_groupCount(data->compiled.get(), &status);
    }
    d = std::move(data);
}

bool RegularExpression::isValid() const
{
    return d && d->compiled;
}

QString RegularExpression::pattern() const
{
    return d ? d->pattern : QString();
}

RegularExpression::Options RegularExpression::options() const
{
    return d ? d->options : 0;
}

int RegularExpression::numberOfCaptureGroups() const
{
    return isValid() ? d->groups : 0;
}

bool RegularExpression::enumerateMatches(
    const QString &text, Range range,
    const std::function<bool(const RegularExpressionMatch &)> &visit, Error *error) const
{
    if (!isValid() || range.isNotFound())
        return true;
    range = clampedRange(range, std::min<qint64>(text.size(), MaxIcuLength));

    UErrorCode status = U_ZERO_ERROR;
    Matcher matcher(uregex_clone(d->compiled.get(), &status));
    if (U_FAILURE(status))
        return setError(error, matchingError(d->pattern, status));
    uregex_setText(matcher.get(), reinterpret_cast<const UChar *>(text.utf16()),
                   int32_t(std::min<qint64>(text.size(), MaxIcuLength)), &status);
    uregex_setRegion64(matcher.get(), range.location, range.end(), &status);
    if (U_FAILURE(status))
        return setError(error, matchingError(d->pattern, status));

    RegularExpressionMatch match;
    while (uregex_findNext(matcher.get(), &status)) {
        match.ranges.clear();
        for (int group = 0; group <= d->groups; ++group) {
            const int64_t start = uregex_start64(matcher.get(), group, &status);
            const int64_t end = uregex_end64(matcher.get(), group, &status);
            match.ranges.append(start < 0 || U_FAILURE(status)
                                    ? Range::notFound()
                                    : Range { qint64(start), qint64(end - start) });
        }
        if (U_FAILURE(status))
            break;
        if (!visit(match))
            return true;
    }
    if (U_FAILURE(status)) {
        qCWarning(lcPlatformText) << "Regular expression matching stopped:" << d->pattern
                                  << u_errorName(status);
        return setError(error, matchingError(d->pattern, status));
    }
    return true;
}

QList<RegularExpressionMatch> RegularExpression::matches(const QString &text, Range range,
                                                         Error *error) const
{
    QList<RegularExpressionMatch> result;
    enumerateMatches(
        text, range,
        [&](const RegularExpressionMatch &match) {
            result.append(match);
            return true;
        },
        error);
    return result;
}

QList<RegularExpressionMatch> RegularExpression::matches(const QString &text) const
{
    return matches(text, { 0, text.size() });
}

std::optional<RegularExpressionMatch> RegularExpression::firstMatch(const QString &text,
                                                                    Range range, Error *error) const
{
    std::optional<RegularExpressionMatch> result;
    enumerateMatches(
        text, range,
        [&](const RegularExpressionMatch &match) {
            result = match;
            return false;
        },
        error);
    return result;
}

Range RegularExpression::rangeOfFirstMatch(const QString &text, Range range) const
{
    const auto match = firstMatch(text, range);
    return match ? match->range() : Range::notFound();
}

qsizetype RegularExpression::numberOfMatches(const QString &text, Range range) const
{
    qsizetype count = 0;
    enumerateMatches(text, range, [&](const RegularExpressionMatch &) {
        ++count;
        return true;
    });
    return count;
}

QString RegularExpression::escapedPattern(const QString &literal)
{
    QString out;
    out.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        const char16_t u = c.unicode();
        // Every ASCII character that is neither a letter, a digit nor a low line may have a
        // meaning (now or in the comments mode); a backslash before one of them always means
        // the character itself. Letters and digits must never be escaped.
        const bool special = u < 0x80 && u > 0x20 && !(u >= u'0' && u <= u'9')
            && !(u >= u'a' && u <= u'z') && !(u >= u'A' && u <= u'Z') && u != u'_';
        if (special || u == u' ' || u == u'\t')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace Platform
