#pragma once

#include "Positions/VKTEncodedDOMRange.h"

#include <QList>
#include <QString>

#include <memory>

namespace Platform {
class Error;
namespace CSS {
class StyleEngine;
}
namespace DOM {
class Document;
class Element;
class Node;
class Text;
} // namespace DOM
} // namespace Platform
namespace VKTQHTML2DOMNode {
class ChildIndexCache;
}

/*!
    \brief What every pass of one QHTML1 to QHTML2 conversion shares: the document, the flags
    and counters of the conversion, the style engine whose computed styles the moves keep, and
    the node operations that keep element ids unique and the look of moved nodes intact.

    Element ids are unsigned decimal numbers in the "id" attribute. Every element the context
    creates or clones gets the next id (`currentID` + 1). An id never passes 2147483647, the
    highest number the lookup tables of a stored text keep (they hold element numbers as signed
    32-bit values: a text with a higher id could be stored but never loaded), let alone reads
    as 4294967295 (no element): when `currentID` would pass it the body is numbered afresh in
    document order (the body 0, the others from 1), as the id pass does with duplicates, and
    numbering goes on from
    there.

    The operations report no errors; an impossible tree change (a node into its own
    descendant) raises Platform::DOM::DOMException, which the converter catches.

    \note Thread: the one that owns the document; one context per conversion.
*/
class VKTQHTML2ConverterContext
{
public:
    static constexpr quint32 highestElementID = 2147483647U;

    explicit VKTQHTML2ConverterContext(Platform::DOM::Document *document);
    ~VKTQHTML2ConverterContext();
    VKTQHTML2ConverterContext(const VKTQHTML2ConverterContext &) = delete;
    VKTQHTML2ConverterContext &operator=(const VKTQHTML2ConverterContext &) = delete;

    Platform::DOM::Document *DOMDocument() const { return m_document; }
    Platform::CSS::StyleEngine &styleEngine() const { return *m_styleEngine; }
    // The child indexes of the document's parents, swept once per parent and tree state.
    VKTQHTML2DOMNode::ChildIndexCache &childIndexCache() const { return *m_childIndexCache; }

    // The highest element id handed out so far.
    quint32 currentID() const { return m_currentID; }
    void setCurrentID(quint32 currentID) { m_currentID = currentID; }
    // An operation of the current pass (or walk of the body check) changed the tree.
    bool domChanged() const { return m_domChanged; }
    void setDomChanged(bool changed) { m_domChanged = changed; }
    // The body check succeeded and the clean-up passes run.
    bool isSecondPass() const { return m_isSecondPass; }
    void setIsSecondPass(bool secondPass) { m_isSecondPass = secondPass; }
    // A pass changed white space: the contents are compared ignoring it.
    bool whitespaceChanged() const { return m_whitespaceChanged; }
    void setWhitespaceChanged(bool changed) { m_whitespaceChanged = changed; }
    // The QHTML1 body carries "white-space: pre-wrap" in its own style.
    bool qhtml1IsPreWrapped() const { return m_qhtml1IsPreWrapped; }
    void setQhtml1IsPreWrapped(bool preWrapped) { m_qhtml1IsPreWrapped = preWrapped; }
    // The ranges of the form controls of the QHTML1 body and of what replaces them.
    QList<VKTEncodedDOMRange> &inputElementQHTML1EDRs() { return m_inputElementQHTML1EDRs; }
    QList<VKTEncodedDOMRange> &inputElementQHTML2EDRs() { return m_inputElementQHTML2EDRs; }

    Platform::DOM::Text *createTextNode(const QString &text) const;
    // A new element of the document, not inserted, with a new id.
    Platform::DOM::Element *createElement(const QString &tagName);
    // A deep copy; it and every element in it get new ids.
    Platform::DOM::Element *cloneElement(const Platform::DOM::Element *element);
    void assignNewIDToElement(Platform::DOM::Element *element);
    // Numbers the body 0 and every element in it from 1 in document order; `currentID` ends at
    // the number of elements, the body included.
    void renumberBody();

    // Moves every child of \a source to \a target (before \a source when \a target is its own
    // parent, else at the end), each keeping its computed style; the emptied source stays.
    void transferChildren(Platform::DOM::Element *source, Platform::DOM::Node *target);
    // Removes the node and the ancestors its removal leaves empty (an anchor with attributes
    // keeps a span with one space, an emptied table cell a paragraph with a line break).
    void removeNode(Platform::DOM::Node *node);
    // Replaces the element by its children, text children wrapped in new spans.
    void dissolveElement(Platform::DOM::Element *element);

private:
    Platform::DOM::Document *m_document;
    std::unique_ptr<Platform::CSS::StyleEngine> m_styleEngine;
    std::unique_ptr<VKTQHTML2DOMNode::ChildIndexCache> m_childIndexCache;
    quint32 m_currentID = 0;
    bool m_domChanged = false;
    bool m_isSecondPass = false;
    bool m_whitespaceChanged = false;
    bool m_qhtml1IsPreWrapped = false;
    QList<VKTEncodedDOMRange> m_inputElementQHTML1EDRs;
    QList<VKTEncodedDOMRange> m_inputElementQHTML2EDRs;
};

/*!
    \brief One pass of the conversion over the context's document. A fresh object runs each
    time and keeps no state from one run to the next. A pass sets the context's `domChanged`
    whenever it changes the tree.
*/
class VKTAbstractQHTML2ConverterPass
{
public:
    virtual ~VKTAbstractQHTML2ConverterPass();
    // True on success; false with an error in VKTErrorDomain.
    virtual bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) = 0;
};
