#pragma once

#include "Conversion/VKTQHTML2ConverterContext.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Platform::DOM {
class Element;
class Node;
class Text;
} // namespace Platform::DOM

/*!
    \brief The passes over the characters of the body and the inline elements that carry them.

    Combining characters: an inline element whose text begins with a combining mark that
    composes with the last character of the text before it on the same line (after it, when the
    element's direction is not "ltr") gives that mark to the neighbour, whose text is then
    composed; the deepest elements are treated first. Setting the texts leaves a single text
    node in each.

    Line breaks: in text shown pre-wrapped every line-break code unit becomes a new BR element
    (and `whitespaceChanged` is set); elsewhere each becomes a space.

    Fonts and s elements become spans that carry their look (the computed style inline; for a
    font the face, size and colour its attributes give) and their id; their children keep their
    order and identity.

    White space is condensed as it is shown: per run of inline content between block
    boundaries, every run of breaking white space becomes one space, white space at the start
    of a run goes and so does white space at its end unless content follows; preformatted text
    ("pre-ws" class or pre-wrap) and no-break spaces stay. A form control is content of its
    run, like an image (its text takes its place at the end), and its own content is left as
    it is.

    Anchors: a named anchor that is a link loses its name, any other anchor gives way to its
    content; links to a removed name are pointed at the id of an element near it.

    Each always succeeds.
*/
class VKTQHTML2ConverterCombiningCharactersPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

    static Platform::DOM::Node *previousSiblingForElement(Platform::DOM::Element *element);
    static Platform::DOM::Node *nextSiblingForElement(Platform::DOM::Element *element);

private:
    bool handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
};

class VKTQHTML2ConverterHandleTextLineBreaksPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

private:
    bool handleBreakInTextNode(Platform::DOM::Text *text, VKTQHTML2ConverterContext &context);
};

class VKTQHTML2ConverterReplaceFontElementsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
};

class VKTQHTML2ConverterReplaceStrikethroughElementsPass final
    : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;
};

class VKTQHTML2ConverterCondenseWhiteSpacesPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

private:
    void handleElement(Platform::DOM::Element *element, VKTQHTML2ConverterContext &context);
    void handleInlineNodes(QList<Platform::DOM::Node *> &nodes, VKTQHTML2ConverterContext &context);
    void removeNode(Platform::DOM::Node *node);

    QList<Platform::DOM::Node *> m_inlineNodes;
    QList<Platform::DOM::Node *> m_nodesToRemove;
};

class VKTQHTML2ConverterRemoveAnchorsPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *error) override;

    // The id of an element near the node (its content first unless skipped, then its
    // following and preceding siblings, then its parent), or a null string.
    static QString findNextIdentifierStartingWith(Platform::DOM::Node *node, bool skipChildren);
    static QString findNextIdentifierWithChild(const Platform::DOM::Element *element);

private:
    void removeAnchorElement(Platform::DOM::Element *anchor, VKTQHTML2ConverterContext &context);
    void exchangeLinkTarget(const QString &oldTarget, const QString &newTarget,
                            VKTQHTML2ConverterContext &context);

    QHash<QString, QList<Platform::DOM::Element *>> m_linksByTarget;
};
