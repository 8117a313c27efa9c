#pragma once

#include "Actions/VKTAction.h"

#include <QString>

/*!
    \brief Turns the HTML of an edited text (a memo, a comment, as the text view's master copy
    gives it) into stored QHTML2, without a view.

    The text is parsed into a tree of the converter's own. Inside the body only the elements
    QHTML2 allows stay, with their own attributes (id, style, dir and the few each element
    needs); everything that runs or embeds (SCRIPT, STYLE, IFRAME, OBJECT, form inputs, SVG…)
    goes with its contents, any other element gives way to its contents. Links and images keep
    only http, https, mailto and relative addresses. Line breaks in text become BR elements. The
    body gets the id 0 and "white-space: pre-wrap"; every element inside it a unique positive id
    (a valid first one is kept, the others take the next free number). The head keeps its STYLE
    elements and the UTF-8 character set. The result is "<!DOCTYPE html>", one line break and the
    html element on one line.

    The checks are made on the text handed back, parsed again: it must read back as it was
    written (what the parser builds otherwise is cleaned again, a few rounds at most); it is valid
    when every element of its body is one QHTML2 allows and the ids are as above; its contents are
    equal when its body's text (outside what was dropped) is the source's, compared without white
    space, whatever the options. A failed check answers no text, with VKTErrorDomain 153 or 154.

    The passes of the converter of old stored texts (font and list repair, nesting, tables,
    input elements shown as text) are not done here: texts that need them are not made by the
    editors.

    \note Thread: any; one conversion at a time per converter.
*/
class VKTQHTML2Converter final : public VKTQHTML2Converting
{
public:
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64 comparisonOptions,
                                         Platform::Error *error) override;

    // Makes this converter the one VKTProjectAction::validQHTML2DataFromQHTML1String uses.
    static void install();
};
