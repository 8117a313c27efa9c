#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

namespace Platform::DOM {
class Element;
class Node;
} // namespace Platform::DOM

/*!
    \brief The clean-up after the body check: what the structural passes left empty or loose.

    - Empty inline elements (A, B, EM, I, Q, SPAN, STRONG, SUB, SUP, U without children) go,
      innermost first, so that one holding only empty ones goes too; an empty CODE stays. It runs
      twice, before and after the trailing line-break pass.
    - Empty paragraphs: a table none of whose sections holds anything goes; an empty P keeps an
      empty line (a new BR) when it is preformatted ("pre-ws", or "pre-wrap" white space: the
      body answers whether the QHTML1 body had it), stands in an LI with margins, or is the
      body's only child; an empty TD, TH or LI gets a BR; any other empty P, DIV or heading goes.
    - Formatting white space: text standing where text may not that is only breaking white
      space goes (`whitespaceChanged`); in a form control it stays for their replacement; any
      other text there fails the conversion with 153 "Invalid text node with text "…" found in
      element with ID n".
*/
class VKTQHTML2ConverterRemoveEmptyInlineElementsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    void handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
};

class VKTQHTML2ConverterRemoveEmptyParagraphsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    void handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
};

class VKTQHTML2ConverterRemoveFormattingWhitespacePass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
};

/*!
    \brief Line breaks that end a block: a BR at the end of a block's visible content goes, and
    each further BR of the run that ends the block becomes an empty line of its own, the block
    being cut after each BR but the last (a P into copies of itself with new ids; a DIV, LI,
    cell, heading, BLOCKQUOTE, PRE or the body into new paragraphs with its alignment and without
    margins or indent). A BR followed by text, a picture or a block is left.

    Always succeeds.
*/
class VKTQHTML2ConverterLastBreaksPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    // Cuts \a element after its child \a child: what follows goes into a new element. Answers
    // the element that holds the child afterwards (an element cut into copies: the copy that
    // keeps its id and attributes).
    Platform::DOM::Element *splitElement(Platform::DOM::Element *element,
                                         Platform::DOM::Node *child, bool isLast,
                                         VKTQHTML2ConverterContext &context);
    // Removes the BR with the wrappers that hold nothing else.
    void removeLastBreakElement(Platform::DOM::Element *lineBreak);
};
