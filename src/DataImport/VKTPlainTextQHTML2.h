#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <optional>

/*!
    \brief The QHTML2 page of a plain text as the imports make it: a fixed head, a body that
    keeps blanks (white-space:pre-wrap), one paragraph with one span per line, an empty line a
    paragraph holding a line break; every element numbered from 0 (body, first paragraph, first
    span) on in document order.

    Lines are split at line feeds only. The first line goes into the first paragraph when it
    holds text; an empty first line leaves that paragraph empty, so an empty text is one empty
    paragraph followed by one holding a line break. A line that is a lone carriage return (the
    empty line of a file with CR LF line ends) counts as empty; any other line of one character
    is a paragraph with that character. Text is XML-escaped and otherwise kept as it is.

    The imports' form (Form::Import) keeps each line whole, carriage returns and blanks at its
    ends too, and writes the line break "<br id=\"n\"/>". The entity creator's form
    (Form::EntityCreator) first trims every line (blanks, tabs and line-end characters at both
    ends; a line of white space only is empty) and writes "<br id=\"n\" />".

    \note Thread: any.
*/
namespace VKTPlainTextQHTML2 {

enum class Form { Import, EntityCreator };

// The page, not validated.
QString pageForPlainText(const QString &text, Form form);

// The page when the QHTML2 validator accepts it; else nothing with the validator's error (and
// the page logged at Info with the form's line).
std::optional<QString> validatedPageForPlainText(const QString &text, Form form,
                                                 Platform::Error *error);

} // namespace VKTPlainTextQHTML2
