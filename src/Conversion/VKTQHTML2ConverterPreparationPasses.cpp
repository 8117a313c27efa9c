/*
 * Readies a document for conversion: comments leave the body, the root is reduced to head and
 * body, the head is completed, and elements inside the body get plain numbers as ids. The header
 * check works from the outside in, first the root's children, then the head's style sheets, title
 * and meta elements. The id check reads all ids before it writes any, because new numbers continue
 * from the highest one found. The passes share the document and the id counter through the
 * context, which two of them keep in a member for their helpers.
 */
#include "Conversion/VKTQHTML2ConverterPreparationPasses.h"

#include "Conversion/VKTQHTML2DOMNodeUtilities.h"
#include "Conversion/VKTQHTML2StyleCleaner.h"

#include "Common/TavrelVersion.h"
#include "Platform/CSS/StyleSheet.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLElements.h"
#include "Platform/DOM/Node.h"
#include "Platform/DOM/NodeFilter.h"
#include "Platform/DOM/NodeIterator.h"
#include "Positions/DOMElement+VKTIdentifier.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;

namespace {

// Looks at direct children only and returns a list of its own, so that callers can remove or
// insert children while they go through it.
QList<Element *> headChildrenNamed(const Element *head, QStringView name)
{
    QList<Element *> elements;
    for (Node *node = head->firstChild(); node; node = node->nextSibling()) {
        if (node->isElement()
            && node->asElement()->localName().compare(name, Qt::CaseInsensitive) == 0)
            elements.append(node->asElement());
    }
    return elements;
}

Element *newMeta(Document *document, const QString &name, const QString &value,
                 const QString &content = {})
{
    Element *meta = document->createElement(u"meta"_s);
    meta->setAttribute(name, value);
    // Null means that no content was passed; an empty but non-null string would still be written
    // as an attribute.
    if (!content.isNull())
        meta->setAttribute(u"content"_s, content);
    return meta;
}

// The leading integer of an id's text ("12abc" is 12), 0 when there is none.
qint64 leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    // At most twelve characters are read, the sign included, so the number fits 64 bits however
    // long the id is. Without digits the text converts to 0, which callers treat as no id.
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9' && i - start < 12)
        ++i;
    return text.mid(start, i - start).toLongLong();
}

} // namespace

bool VKTQHTML2ConverterRemoveCommentPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                             Platform::Error *)
{
    Document *document = context.DOMDocument();
    Element *body = document->body();
    if (!body)
        return true;
    const std::unique_ptr<NodeIterator> iterator
        = document->createNodeIterator(body, NodeFilter::ShowComment);
    // The iterator's current node is the one being removed. A DOM node iterator moves its position
    // off a removed node, which lets the loop go on from there.
    while (Node *comment = iterator->nextNode()) {
        comment->remove();
        context.setDomChanged(true);
    }
    return true;
}

const QString &VKTQHTML2ConverterPrePassAndHeaderCheck::tableRule()
{
    // The same three declarations are set one by one in checkForCorrectTableStyle for sheets that
    // already have a table rule, so a change here needs the same change there.
    static const QString rule
        = u"table { table-layout: fixed; word-wrap: break-word; border-collapse: collapse; }"_s;
    return rule;
}

bool VKTQHTML2ConverterPrePassAndHeaderCheck::performWithContext(VKTQHTML2ConverterContext &context,
                                                                 Platform::Error *)
{
    m_context = &context;
    // The structure comes first, so that the head check works on a root already cleared of other
    // children.
    checkStructure();
    checkHead();
    return true;
}

void VKTQHTML2ConverterPrePassAndHeaderCheck::checkStructure()
{
    Element *root = m_context->DOMDocument()->documentElement();
    if (!root)
        return;
    Node *child = root->firstChild();
    while (child) {
        // Read before the child may be removed, as a removed node has no next sibling.
        Node *next = child->nextSibling();
        const QString name = child->nodeName().toLower();
        // Text and comments directly under the root have node names such as "#text", so they go as
        // well.
        if (name != "head"_L1 && name != "body"_L1) {
            child->remove();
            m_context->setDomChanged(true);
        } else if (name == "body"_L1 && child->asElement()->attributes().isEmpty()) {
            // A body tag broken by an exporter leaves its attributes on an element named "ody".
            const Element *first = child->firstElementChild();
            if (first && !first->attribute(u"ody"_s).isEmpty() && child->firstChild())
                child->removeChild(child->firstChild());
        }
        child = next;
    }
}

void VKTQHTML2ConverterPrePassAndHeaderCheck::checkForCorrectTableStyle(Element *head)
{
    Document *document = head->document();
    const QList<Element *> styles = headChildrenNamed(head, u"style");
    // A head without any style element gets one holding just the table rule. checkHead relies on
    // this: afterwards there is a style element to put the title before.
    if (styles.isEmpty()) {
        Element *style = document->createElement(u"style"_s);
        style->appendChild(document->createTextNode(tableRule()));
        head->appendChild(style);
        return;
    }
    for (Element *style : styles) {
        Platform::CSS::StyleSheet sheet = Platform::CSS::StyleSheet::ofStyleElement(*style);
        QStringList texts;
        bool hasTableRule = false;
        for (Platform::CSS::StyleRule &rule : sheet.rules()) {
            // Only plain style rules reach the list of texts, and the element is rewritten from
            // that list, so rules of other types are not carried over.
            if (rule.type() != Platform::CSS::StyleRule::StyleRuleType)
                continue;
            // The selector has to be exactly "table". A rule for "table, td" is kept as it is, and
            // the sheet gets the table rule in addition.
            if (rule.selectorText() == "table"_L1) {
                rule.style().setProperty(u"table-layout", u"fixed");
                rule.style().setProperty(u"word-wrap", u"break-word");
                rule.style().setProperty(u"border-collapse", u"collapse");
                hasTableRule = true;
            }
            // Taken after the properties were set, so that the text contains them.
            texts.append(rule.cssText());
        }
        if (!hasTableRule)
            texts.append(tableRule());
        // The sheet is written back as one line of rules: "p { color: red; }" is followed by the
        // table rule after a space.
        HTMLElements::setRawTextInnerHTML(*style, texts.join(u' '));
    }
}

void VKTQHTML2ConverterPrePassAndHeaderCheck::checkHead()
{
    Document *document = m_context->DOMDocument();
    Element *root = document->documentElement();
    if (!root)
        return;
    const QList<Element *> heads = document->getElementsByTagName(u"HEAD"_s);
    Element *head = heads.isEmpty() ? nullptr : heads.first();
    if (!head) {
        head = document->createElement(u"head"_s);
        root->appendChild(head);
    }
    // Cleaning comes before the table check, so the rule added there is not itself subject to the
    // cleaning.
    VKTQHTML2StyleCleaner::removeIllegalCSSPropertiesFromDocumentHead(head);
    checkForCorrectTableStyle(head);

    if (headChildrenNamed(head, u"title").isEmpty())
        head->insertBefore(document->createElement(u"title"_s),
                           headChildrenNamed(head, u"style").value(0));

    // A text converted before (an edited memo is converted at every save) carries the
    // identifying meta elements of that conversion: this conversion's replace them, so that
    // they do not pile up.
    for (Element *meta : headChildrenNamed(head, u"meta")) {
        const QString name = meta->attribute(u"name"_s);
        if (name == "generator"_L1 || name == "application"_L1 || name == "applicationVersion"_L1)
            meta->remove();
    }
    // Listed again, so that the elements just removed play no part in the checks below.
    const QList<Element *> metas = headChildrenNamed(head, u"meta");
    bool hasContentType = false;
    bool hasCharset = false;
    for (const Element *meta : metas) {
        // Both attributes must match on the same element, letter for letter. A declaration written
        // with "UTF-8" in capitals does not count, and another one is added.
        hasContentType = hasContentType
            || (meta->attribute(u"http-equiv"_s) == "Content-Type"_L1
                && meta->attribute(u"content"_s) == "text/html; charset=utf-8"_L1);
        hasCharset = hasCharset || meta->attribute(u"charset"_s) == "utf-8"_L1;
    }
    if (!hasContentType)
        head->insertBefore(
            newMeta(document, u"http-equiv"_s, u"Content-Type"_s, u"text/html; charset=utf-8"_s),
            head->firstChild());
    if (!hasCharset)
        VKTQHTML2DOMNode::insertAfter(head, newMeta(document, u"charset"_s, u"utf-8"_s),
                                      head->firstChild());
    // Each of these goes directly behind the first child and pushes the earlier ones back, so they
    // end up in the reverse of the order written here. The title and style ensured above guarantee
    // that there is a first child.
    VKTQHTML2DOMNode::insertAfter(
        head, newMeta(document, u"name"_s, u"generator"_s, u"QHTML1 to QHTML2 converter"_s),
        head->firstChild());
    VKTQHTML2DOMNode::insertAfter(head, newMeta(document, u"name"_s, u"application"_s, u"MacOS"_s),
                                  head->firstChild());
    VKTQHTML2DOMNode::insertAfter(head,
                                  newMeta(document, u"name"_s, u"applicationVersion"_s,
                                          QString::fromUtf8(Tavrel::versionString())),
                                  head->firstChild());
    // Set on each run that has a root, since the identifying elements are written anew even when
    // nothing was missing.
    m_context->setDomChanged(true);
}

bool VKTQHTML2ConverterCheckIDsPass::performWithContext(VKTQHTML2ConverterContext &context,
                                                        Platform::Error *)
{
    m_context = &context;
    Element *body = context.DOMDocument()->body();
    if (!body)
        return true;
    // Must run before any id is handed out: it raises the context's counter to the highest id in
    // use, and new ids continue from there.
    getHighestID();
    // Duplicates ("12abc" and "12def" read as 12 both), or a number past what the lookup tables
    // keep: the body is numbered afresh, before any place is recorded by its ids.
    if (!m_idsAreUnique || m_context->currentID() > VKTQHTML2ConverterContext::highestElementID)
        correctIDs();
    checkChildNodesOf(body);
    return true;
}

void VKTQHTML2ConverterCheckIDsPass::getHighestID()
{
    // Both are reset so that a second run of the same object does not see the ids of the first as
    // duplicates.
    m_usedIDs.clear();
    m_idsAreUnique = true;
    Document *document = m_context->DOMDocument();
    const std::unique_ptr<NodeIterator> iterator
        = document->createNodeIterator(document->body(), NodeFilter::ShowElement);
    while (Node *node = iterator->nextNode())
        searchID(node->asElement());
}

void VKTQHTML2ConverterCheckIDsPass::searchID(const Element *element)
{
    const VKTElementID id = VKTIdentifier::vkt_identifier(element);
    if (id == VKTElementID_NotFound)
        return;
    // After the first duplicate the set is no longer filled, as the answer cannot change, but the
    // highest id is still followed. Ids 3, 7, 3 leave the flag false and the counter at 7.
    if (m_idsAreUnique) {
        if (m_usedIDs.contains(id))
            m_idsAreUnique = false;
        else
            m_usedIDs.insert(id);
    }
    // The counter is only ever raised here, so a context that already stands higher keeps its
    // value.
    if (id > m_context->currentID())
        m_context->setCurrentID(id);
}

void VKTQHTML2ConverterCheckIDsPass::correctIDs()
{
    m_context->renumberBody();
    m_context->setDomChanged(true);
}

void VKTQHTML2ConverterCheckIDsPass::checkChildNodesOf(Element *body)
{
    const std::unique_ptr<NodeIterator> iterator
        = m_context->DOMDocument()->createNodeIterator(body, NodeFilter::ShowElement);
    while (Node *node = iterator->nextNode()) {
        // The iterator returns the body too, whose id is not checked here.
        if (node != body)
            checkForID(node->asElement());
    }
}

void VKTQHTML2ConverterCheckIDsPass::checkForID(Element *element)
{
    // A number past the highest id would read back as another element's, or as none.
    const QString id = element->attribute(u"id"_s);
    const qint64 number = leadingInteger(id);
    // "007" is rewritten as "7", while "abc" and "-4" fail the test and get a new id below. An id
    // already in plain form is left alone and does not set the flag.
    if (number > 0 && number <= qint64(VKTQHTML2ConverterContext::highestElementID)) {
        // Kept as the number it reads as ("12abc" is 12): the stored form and the lookup tables
        // read only plain decimals.
        const QString written = QString::number(number);
        if (id != written) {
            element->setAttribute(u"id"_s, written);
            m_context->setDomChanged(true);
        }
        return;
    }
    m_context->assignNewIDToElement(element);
    m_context->setDomChanged(true);
}
