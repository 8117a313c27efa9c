#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

namespace Platform::DOM {
class Element;
}

/*!
    \brief Block content apart from inline content.

    - Dissolving: an inline element that holds a block element gives way to its content (text
      in new spans, every child keeping its computed style), innermost elements first.
    - Blockquotes: what stands in a BLOCKQUOTE outside its P and DIV children goes, run by run,
      into new paragraphs.
    - Mixed content: an element holding text beside elements is split, innermost first: in a
      block every run of text goes into a new span; an inline element becomes one shallow copy of
      itself per run of text or of other nodes, the run moving into it (the first copy keeps its
      id, the others get new ones; an empty span that would begin a run is dropped).

    Each always succeeds.
*/
class VKTQHTML2ConverterDissolveInvalidInlineElementsPass final
    : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    // True when the element was dissolved.
    bool handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
};

class VKTQHTML2ConverterBlockquotePass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
};

class VKTQHTML2ConverterSplitMixedContentPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    void handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
    void splitBlockElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
    void splitInlineElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
};

/*!
    \brief Block elements side by side under the body: a block of the body that holds blocks
    (a DIV and a BLOCKQUOTE excepted, with all they hold) is cut around each of them; the inner
    block follows it, and what came after the inner block goes into a shallow copy of it with a
    new id. Moved nodes keep their computed style (text in a new span where it would change). A
    list directly in a list of the body moves into the item before it, or into a new item when
    that one already ends with a list. A block left empty goes, a rule excepted. Lifted blocks
    are children of the body and are reached in turn, so any depth ends flat.

    Always succeeds; leaves `domChanged` clear, which it uses as its own signal.
*/
class VKTQHTML2ConverterFlattenHierarchyPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    void checkChildNodesOf(Platform::DOM::Element *parent, VKTQHTML2ConverterContext &context);
};
