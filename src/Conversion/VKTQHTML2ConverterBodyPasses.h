#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

#include <QList>

namespace Platform::DOM {
class Element;
class Node;
} // namespace Platform::DOM

/*!
    \brief The passes that keep the body within QHTML2's vocabulary and give it its white-space
    rule, and the body check between the structural and the clean-up passes.

    Illegal elements: every element QHTML2 does not allow gives way to its children, which keep
    their look (a text whose look would change is wrapped in a span carrying it) and are then
    examined themselves; what HTML's rendering never shows (scripts, style sheets, templates,
    the head's elements) goes with its content, which is no text of the document; font and s
    elements stay for their own passes, form controls for the input passes. A paragraph, cell,
    heading or list item left empty, and a span that lost an element, get a line break at their
    end. The elements that stay lose the forbidden CSS properties; images lose "usemap". Text
    that comes to meet text is joined where a combining mark meets its letter, so the text stays
    composed (here and after the body check).

    Body: the body's id becomes "0"; whether its own style said "white-space: pre-wrap" is kept
    in the context (`qhtml1IsPreWrapped`). Post: "white-space" goes from every element inside
    the body, and the body gets "white-space: pre-wrap".

    Body check: walks the body again and again until one walk changes nothing (at most 999
    walks; otherwise error 156 "-[VKTQHTML2Converter checkBodyWithError:]  Stopped at iteration
    1000"), repairing empty divs, paragraphs and blocks under parents QHTML2 does not allow them
    in, empty anchors, spans in preformatted text and misplaced rules. A misplaced block that
    stands between other children of its parent goes right after the parent, and a shallow copy
    of the parent (new id) right after it receives every sibling that followed the block (the
    body may hold every block; were one misplaced there, it would stay, as there is nothing above
    the body to move it to). A rule whose nearest legal ancestor is the body goes right after the
    top-level block that held it. On success the context's `isSecondPass` is set.
*/
class VKTQHTML2ConverterRemoveIllegalElementsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

private:
    void checkChildNodesOfParentNode(Platform::DOM::Node *parent);
    // A block QHTML2 has no name for becomes a DIV with its id, holding its children.
    Platform::DOM::Element *replaceIllegalBlock(Platform::DOM::Element *element);
    // Answers the node now in the element's place (its first child, or what followed it).
    Platform::DOM::Node *removeIllegalNode(Platform::DOM::Element *element);

    VKTQHTML2ConverterContext *m_context = nullptr;
};

class VKTQHTML2ConverterHandleBodyPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
};

class VKTQHTML2ConverterPostPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
};

// The body check as a step of the pass table ("Failed to check body element." when it fails).
class VKTQHTML2ConverterBodyCheck final : public VKTAbstractQHTML2ConverterPass
{
public:
    static constexpr unsigned maximumWalks = 999;

    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
    // The number of walks of the latest check.
    unsigned walkCount() const { return m_walkCount; }

private:
    void drilldown(Platform::DOM::Node *node);
    void handleDiv(Platform::DOM::Element *div);
    void handleParagraph(Platform::DOM::Element *paragraph);
    void handleBlockElement(Platform::DOM::Element *element);
    void handleAnchor(Platform::DOM::Element *anchor);
    void handleSpan(Platform::DOM::Element *span);
    void handleHR(Platform::DOM::Element *rule);

    VKTQHTML2ConverterContext *m_context = nullptr;
    unsigned m_walkCount = 0;
};
