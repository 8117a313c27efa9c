/*
 * Joins two HTML documents into one page whose style rules do not affect each other. Each document
 * loses its id attributes, has its style blocks collected and its body turned into a div with a
 * unique name, and its selectors are prefixed with that name. A document that is itself the
 * product of a join already has scoped rules, so its body contents are taken over without another
 * wrapper. The two style texts and the combined content are then filled into a template. Failures
 * along the way are passed up as nullopt.
 */
#include "EditingActions/VKTHTMLJoiner.h"
#include "Common/NSString+VKTAdditions.h"
#include "EditingActions/EditingActionsLogging.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace VKTHTMLJoiner {

namespace {

constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;
constexpr auto dotAll = QRegularExpression::DotMatchesEverythingOption;

// The title goes in at %1 and must already be XML-escaped, since it lands in the markup as it is.
const QString headingFormat
    = u"<h3 style=\"font-family:Verdana; font-size:9pt; font-weight:bold; color:#ccc;\">%1</h3>"_s;

void logInfo(const char *method, const char *message)
{
    TAVREL_LOG(lcEditingActions, Info).noquote() << method << " " << message;
}

// The template filled in one pass: %@ takes the next value, %% is one percent sign.
QString filledTemplate(const QString &templateText, const QStringList &values)
{
    // Inserted values are not scanned again, so a "%@" or "%%" inside a document's content
    // survives unchanged. With the values A and B, "%@-%@ 5%%" becomes "A-B 5%". A "%@" left over
    // after the last value is copied literally, and surplus values are dropped.
    QString out;
    out.reserve(templateText.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < templateText.size(); ++i) {
        const QChar c = templateText.at(i);
        if (c == u'%' && i + 1 < templateText.size()) {
            const QChar following = templateText.at(i + 1);
            if (following == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (following == u'@' && next < values.size()) {
                out += values.at(next++);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Splits a selector list at its top-level commas (not inside brackets, parentheses or quotes).
QStringList selectorsOfList(const QString &list)
{
    // The text after the last comma is always appended, so the list has at least one entry, even
    // for empty input. For example, "a, b:is(c, d)" gives "a" and "b:is(c, d)", because the second
    // comma sits at depth 1.
    QStringList selectors;
    int depth = 0;
    QChar quote;
    qsizetype from = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if ((c == u')' || c == u']') && depth > 0) {
            --depth;
        } else if (c == u',' && depth == 0) {
            selectors.append(list.mid(from, i - from).trimmed());
            from = i + 1;
        }
    }
    selectors.append(list.mid(from).trimmed());
    return selectors;
}

// The body element becomes the named div, so a leading "body" is replaced by the scope: "body"
// gives the scope alone, "body p" and "p" both give the scope followed by "p". The lookahead keeps
// longer names such as "body-text" whole.
QString scopedSelector(const QString &selector, const QString &scope)
{
    static const QRegularExpression bodyType(u"^body(?![\\w-])\\s*"_s, caseless);
    QString rest = selector;
    rest.remove(bodyType);
    return rest.isEmpty() ? scope : scope + u' ' + rest;
}

} // namespace

std::optional<QString> templateText()
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"VKTHTMLJoinerTemplate"_s, u"html"_s);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

std::optional<QString> stringByJoiningHTMLString(const QString &first,
                                                 const std::optional<QString> &firstTitle,
                                                 const QString &second,
                                                 const std::optional<QString> &secondTitle)
{
    const std::optional<QString> templ = templateText();
    if (!templ)
        return std::nullopt;
    return stringByJoiningHTMLString(*templ, first, firstTitle, second, secondTitle);
}

// The template's "%@" places are filled in a fixed order: first styles, second styles, content.
// Either document failing makes the whole join fail. A title that is absent leaves out its
// heading, while one that is present but empty still produces it.
std::optional<QString> stringByJoiningHTMLString(const QString &templ, const QString &first,
                                                 const std::optional<QString> &firstTitle,
                                                 const QString &second,
                                                 const std::optional<QString> &secondTitle)
{
    const auto parts1 = styleAndContentStringsForHTMLString(first);
    const auto parts2 = styleAndContentStringsForHTMLString(second);
    if (!parts1 || !parts2) {
        logInfo(Q_FUNC_INFO, "Unable to get styles or content");
        return std::nullopt;
    }
    QString content;
    if (firstTitle)
        content += headingFormat.arg(VKTAdditions::vkt_stringByAddingXMLEscapes(*firstTitle))
            + u"<br>"_s;
    content += parts1->at(1) + u"<br>"_s;
    if (secondTitle)
        content += headingFormat.arg(VKTAdditions::vkt_stringByAddingXMLEscapes(*secondTitle))
            + u"<br>"_s;
    content += parts2->at(1);
    return filledTemplate(templ, { parts1->at(0), parts2->at(0), content });
}

// Returns exactly two strings, styles at index 0 and content at index 1, which the joining
// function reads by position.
std::optional<QStringList> styleAndContentStringsForHTMLString(const QString &html)
{
    // The parse below always makes a body; a text without one is refused first.
    if (!stringByExtractingBodyFromHTMLString(html)) {
        logInfo(Q_FUNC_INFO, "Unable to get styles or body");
        return std::nullopt;
    }
    const QString stripped = stringByStrippingIDAttributesFromHTMLString(html);
    QString styles = stringByExtractingStylesFromHTMLString(stripped);
    const std::optional<QString> body = stringByExtractingBodyFromHTMLString(stripped);
    if (!body) {
        logInfo(Q_FUNC_INFO, "Unable to get styles or body");
        return std::nullopt;
    }
    std::optional<QString> content;
    // Unscoped styles need the new div, and its generated name has to reach the scoping step, or
    // the selectors would match nothing. Styles from an earlier join already point at named divs
    // inside the body, so both styles and contents stay as they are.
    if (!previouslyJoinedStatusForStyles(styles)) {
        QString name;
        content = stringByReplacingBodyWithDivInHTMLString(*body, &name);
        styles = stringByScopingStylesInHTMLString(styles, name);
    } else {
        content = stringByExtractingContentsFromBody(*body);
    }
    if (!content) {
        logInfo(Q_FUNC_INFO, "Unable to get styles or content");
        return std::nullopt;
    }
    return QStringList { styles, *content };
}

// Removes every id so that the two documents cannot bring the same one into the joined page.
// Parsing and serializing also normalises the markup that the later text searches work on. Only
// the root element is written out, so a doctype is lost.
QString stringByStrippingIDAttributesFromHTMLString(const QString &html)
{
    std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(html);
    Platform::DOM::Node *node = document.get();
    while (node) {
        if (Platform::DOM::Element *element = node->asElement())
            element->removeAttribute(u"id"_s);
        if (node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        // Walks the tree in document order without recursion: with no child to enter, it climbs
        // until an ancestor has a next sibling. Climbing past the document itself gives null and
        // ends the walk.
        while (node && !node->nextSibling())
            node = node->parentNode();
        if (node)
            node = node->nextSibling();
    }
    Platform::DOM::Element *root = document->documentElement();
    return root ? Platform::DOM::HTMLSerializer::outerHTML(root) : QString();
}

QString stringByExtractingStylesFromHTMLString(const QString &html)
{
    static const QRegularExpression start(u"<style.*?>"_s, caseless | dotAll);
    static const QRegularExpression end(u"</style>"_s, caseless | dotAll);
    QStringList blocks;
    qsizetype from = 0;
    while (true) {
        const QRegularExpressionMatch open = start.match(html, from);
        if (!open.hasMatch())
            break;
        // The search resumes behind the opening tag, and a block without a closing tag ends the
        // collection. Blocks found before it are kept.
        const QRegularExpressionMatch close = end.match(html, open.capturedEnd());
        if (!close.hasMatch())
            break;
        const QString block
            = html.mid(open.capturedEnd(), close.capturedStart() - open.capturedEnd()).trimmed();
        if (!block.isEmpty())
            blocks.append(block);
        from = close.capturedEnd();
    }
    return blocks.join(u'\n');
}

std::optional<QString> stringByExtractingBodyFromHTMLString(const QString &html)
{
    // The greedy match runs from the first "<body" to the last "/body>", and the result includes
    // both tags, which the functions that unwrap or replace them need.
    static const QRegularExpression body(u"<body.*/body>"_s, caseless | dotAll);
    const QRegularExpressionMatch match = body.match(html);
    if (!match.hasMatch()) {
        logInfo(Q_FUNC_INFO, "Unable to find body");
        return std::nullopt;
    }
    return match.captured(0);
}

// True only if at least one rule is found and all of them begin with a div selector carrying a
// generated name. One unscoped line among ten makes it false, as does a text without rules, and
// the document is then wrapped and scoped afresh.
bool previouslyJoinedStatusForStyles(const QString &styles)
{
    static const QRegularExpression rule(u"(\\s*)(.*?)\\s+(\\{.*)"_s, caseless);
    static const QRegularExpression scopedRule(
        u"(\\s*)(div\\[name=\"[A-F0-9]{8}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{4}-[A-F0-9]{12}\"\\])(.*?)\\s+(\\{.*)"_s,
        caseless);
    // A rule ends its line (`\{.*`), so there is at most one per line, and only a line with a
    // brace can hold one: the others are not searched (a long line without one would make the
    // lazy selector quadratic).
    qsizetype rules = 0;
    qsizetype scoped = 0;
    for (QStringView line : QStringView(styles).split(u'\n')) {
        if (!line.contains(u'{') || !rule.match(line).hasMatch())
            continue;
        ++rules;
        if (scopedRule.match(line).hasMatch())
            ++scoped;
    }
    if (rules == 0)
        return false;
    return rules == scoped;
}

// Strips the body tags and the white space just inside them. An empty body gives an empty string,
// which is a valid result and differs from nullopt.
std::optional<QString> stringByExtractingContentsFromBody(const QString &body)
{
    static const QRegularExpression contents(u"<body.*?>\\s*(.*?)\\s*</body>"_s, caseless | dotAll);
    const QRegularExpressionMatch match = contents.match(body);
    if (!match.hasMatch()) {
        logInfo(Q_FUNC_INFO, "Unable to find contents");
        return std::nullopt;
    }
    return match.captured(1);
}

// The uppercase UUID fits the pattern by which previouslyJoinedStatusForStyles recognises joined
// documents. It sits in the name attribute, not in an id, so it survives the id removal when the
// result is joined again. Attributes of the body tag are not carried over.
QString stringByReplacingBodyWithDivInHTMLString(const QString &body, QString *name)
{
    static const QRegularExpression startTag(u"<body.*?>"_s, caseless);
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (name)
        *name = uuid;
    QString out = body;
    out.replace(startTag, u"<div name=\"%1\">"_s.arg(uuid));
    out.replace(u"</body>"_s, u"</div>"_s);
    return out;
}

// Works line by line and expects selector and opening brace on the same line; lines without a
// match pass through unchanged. With the name N, "p, li { color:red; }" becomes "div[name="N"] p,
// div[name="N"] li { color:red; }". Each selector needs its own prefix, since a single one in
// front would leave "li" applying to the whole page.
QString stringByScopingStylesInHTMLString(const QString &styles, const QString &divName)
{
    static const QRegularExpression rule(u"(\\s*)(.*?)\\s+(\\{.*)"_s, caseless);
    const QString scope = u"div[name=\"%1\"]"_s.arg(divName);
    QStringList lines;
    for (QStringView line : QStringView(styles).split(u'\n')) {
        const QRegularExpressionMatch match
            = line.contains(u'{') ? rule.match(line) : QRegularExpressionMatch();
        if (!match.hasMatch()) {
            lines.append(line.toString());
            continue;
        }
        QStringList scoped;
        for (const QString &selector : selectorsOfList(match.captured(2)))
            scoped.append(scopedSelector(selector, scope));
        lines.append(line.left(match.capturedStart()) + match.captured(1) + scoped.join(u", "_s)
                     + u' ' + match.captured(3) + line.mid(match.capturedEnd()));
    }
    return lines.join(u'\n');
}

} // namespace VKTHTMLJoiner
