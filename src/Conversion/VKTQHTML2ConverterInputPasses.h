#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

namespace Platform::DOM {
class Element;
class Node;
} // namespace Platform::DOM

/*!
    \brief The form controls of a QHTML1 body (input, select, button, textarea), which QHTML2
    does not allow: where they stood, and what replaces them.

    Collecting (before any element moves, after the ids are unique) records each control's place
    in the context's `inputElementQHTML1EDRs`, in document order: its parent's id and its child
    index. A control's content is not walked. The tree does not change.

    Replacing (after every other repair) puts in each control's place a new span holding its
    shown text: a text field its value and content; a ticked check box or radio button "☑ " and
    its content ("☑" alone without content), an unticked one "☐ "/"☐"; a select the text of its
    selected option (none when nothing is selected); any other control its content. The span's
    range goes to `inputElementQHTML2EDRs`. A control with no text is removed; when it was the
    whole content of a paragraph, heading, cell or list item, that block gets a new line break,
    whose range is recorded instead. The ranges count the children of the text as it is stored
    and reads back: text nodes side by side are joined first, and so is the text on both sides
    of a removed control. Each always succeeds.
*/
class VKTQHTML2ConverterCollectInputElementsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

private:
    void checkChildNodesOfParentNode(Platform::DOM::Node *parent);
    void processInputElement(Platform::DOM::Element *element);

    VKTQHTML2ConverterContext *m_context = nullptr;
};

class VKTQHTML2ConverterReplaceInputElementsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

    // Whether the element is one of the four form controls.
    static bool isFormControl(const Platform::DOM::Node *node);

private:
    void checkChildNodesOfParentNode(Platform::DOM::Node *parent);
    void processInputElement(Platform::DOM::Element *element);
    void processSelectElement(Platform::DOM::Element *element);
    void processButtonElement(Platform::DOM::Element *element);
    void processTextAreaElement(Platform::DOM::Element *element);
    void replaceElement(Platform::DOM::Element *element, const QString &text);
    void removeElement(Platform::DOM::Element *element);

    VKTQHTML2ConverterContext *m_context = nullptr;
    // The child index of the control being replaced.
    qsizetype m_currentIndex = 0;
};
