/*
 * Normalizes HTML either as one string or, if it holds U+0338, value by value in a parsed tree
 * that is then serialized.
 */
#include "Platform/DOM/ComposedHTML.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/Text/Normalization.h"

#include <memory>

namespace Platform::DOM {

QString composedHTML(const QString &html)
{
    if (!html.contains(QChar(0x0338)))
        return normalizedString(html, NormalizationForm::C);
    const std::unique_ptr<Document> document = HTMLParser::parseDocument(html);
    if (!document)
        return normalizedString(html, NormalizationForm::C);
    // Only data and attribute values change during the walk, never the links between nodes, so it
    // can go on from the current node.
    for (Node *node = document->firstChild(); node; node = node->nextInTree()) {
        if (CharacterData *data = node->asCharacterData()) {
            if (!isNormalized(data->data(), NormalizationForm::C))
                data->setData(normalizedString(data->data(), NormalizationForm::C));
        } else if (Element *element = node->asElement()) {
            // Held as a separate list, because setAttribute in the loop writes to the element's
            // own.
            const QList<Element::Attribute> attributes = element->attributes();
            for (const Element::Attribute &attribute : attributes) {
                if (!isNormalized(attribute.value, NormalizationForm::C))
                    element->setAttribute(attribute.name,
                                          normalizedString(attribute.value, NormalizationForm::C));
            }
        }
    }
    return HTMLSerializer::outerHTML(document.get());
}

} // namespace Platform::DOM
