#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/*!
    \brief Joins two stored HTML texts into one document, each part under an optional small
    heading and each keeping its own look.

    A part's style rules are scoped to a `div` named after a fresh upper-case UUID that takes the
    place of its `body`; a document this joiner made (every rule already scoped to such a `div`)
    is recognised and not wrapped again. Element ids are removed from both parts on a parsed tree,
    so text that reads like an attribute is kept. Titles are escaped. Every selector of a selector
    list is scoped, and a `body` selector becomes the `div` itself (a `tbody` stays).

    The template is the bundle resource "VKTHTMLJoinerTemplate.html". Stateless; any thread.
*/
namespace VKTHTMLJoiner {

// None when a part has no body or the template cannot be read.
std::optional<QString> stringByJoiningHTMLString(const QString &first,
                                                 const std::optional<QString> &firstTitle,
                                                 const QString &second,
                                                 const std::optional<QString> &secondTitle);
// With an explicit template (three %@ placeholders, %% for a literal percent sign).
std::optional<QString> stringByJoiningHTMLString(const QString &templateText, const QString &first,
                                                 const std::optional<QString> &firstTitle,
                                                 const QString &second,
                                                 const std::optional<QString> &secondTitle);

// Style text and content of one part, or none.
std::optional<QStringList> styleAndContentStringsForHTMLString(const QString &html);
QString stringByStrippingIDAttributesFromHTMLString(const QString &html);
QString stringByExtractingStylesFromHTMLString(const QString &html);
std::optional<QString> stringByExtractingBodyFromHTMLString(const QString &html);
bool previouslyJoinedStatusForStyles(const QString &styles);
std::optional<QString> stringByExtractingContentsFromBody(const QString &body);
QString stringByReplacingBodyWithDivInHTMLString(const QString &body, QString *name);
QString stringByScopingStylesInHTMLString(const QString &styles, const QString &divName);

// The template resource's text; none when it cannot be read.
std::optional<QString> templateText();

} // namespace VKTHTMLJoiner
