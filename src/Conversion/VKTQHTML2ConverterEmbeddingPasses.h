#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

namespace Platform::DOM {
class Element;
}

/*!
    \brief Loose text and loose inline elements wrapped, innermost elements first; consecutive
    loose siblings share one wrapper.

    - Text: text standing where it may not (outside the inline elements and PRE) in an element
      that may hold a span or a block goes into a new span; text in an element of a PRE moves out
      into the PRE, before that element. Text in a list or a table part stays.
    - Inline elements: an inline element standing where it may not goes into a new P with zero
      top and bottom margins and the parent's alignment; in a list each goes into a new LI of its
      own.

    Each always succeeds; neither sets a flag of the context.
*/
class VKTQHTML2ConverterEmbedTextNodesPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    void handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
};

class VKTQHTML2ConverterEmbedInlineElementsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    void handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
};
