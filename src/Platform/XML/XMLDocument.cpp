#include "Platform/XML/XMLDocument.h"

#include "Platform/XML/XMLSchema.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>

using namespace Qt::StringLiterals;

namespace Platform {

class XMLDocumentPrivate
{
public:
    xmlDocPtr document = nullptr;
    ~XMLDocumentPrivate()
    {
        if (document)
            xmlFreeDoc(document);
    }

    xmlNodePtr root() const { return document ? xmlDocGetRootElement(document) : nullptr; }

    // The attribute node of \a qualifiedName on the root, or null.
    xmlAttrPtr attribute(const QString &qualifiedName) const
    {
        xmlNodePtr node = root();
        if (!node)
            return nullptr;
        const QByteArray name = qualifiedName.toUtf8();
        const qsizetype colon = name.indexOf(':');
        if (colon > 0) {
            const QByteArray prefix = name.left(colon);
            const QByteArray local = name.mid(colon + 1);
            if (xmlNsPtr ns = xmlSearchNs(document, node, BAD_CAST prefix.constData()))
                if (xmlAttrPtr found = xmlHasNsProp(node, BAD_CAST local.constData(), ns->href))
                    return found;
        }
        // An attribute set without its namespace in scope carries the qualified name itself.
        for (xmlAttrPtr a = node->properties; a; a = a->next)
            if (!a->ns && a->name && name == reinterpret_cast<const char *>(a->name))
                return a;
        return nullptr;
    }
};

namespace {

struct XMLDocumentProblem
{
    QString message;
    int line = 0;
};

void xmlDocumentCollectProblem(void *context, xmlErrorPtr problem)
{
    auto *first = static_cast<XMLDocumentProblem *>(context);
    if (!problem || problem->level == XML_ERR_WARNING || !first->message.isEmpty())
        return;
    first->message = QString::fromUtf8(problem->message ? problem->message : "").trimmed();
    first->line = problem->line;
}

Error xmlDocumentError(const QString &message, int line)
{
    return Error(XMLErrorDomain, XMLNotWellFormedError,
                 { { LocalizedDescriptionKey, message },
                   { XMLErrorMessageKey, message },
                   { XMLErrorLineKey, line },
                   { XMLErrorCountKey, 1 } });
}

} // namespace

XMLDocument::XMLDocument()
    : d(std::make_unique<XMLDocumentPrivate>())
{
    XML::initializeParser();
    d->document = xmlNewDoc(BAD_CAST "1.0");
}

XMLDocument::~XMLDocument() = default;

std::unique_ptr<XMLDocument> XMLDocument::fromData(const QByteArray &bytes, Error *error)
{
    XML::initializeParser();
    if (bytes.size() > INT_MAX) {
        setError(error, xmlDocumentError(u"The document is too large."_s, 0));
        return {};
    }
    XMLDocumentProblem problem;
    xmlSetStructuredErrorFunc(&problem, xmlDocumentCollectProblem);
    // No network, no DTD loaded, no entity substituted, no default attributes from a DTD.
    xmlDocPtr parsed = xmlReadMemory(bytes.constData(), int(bytes.size()), "document.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!parsed) {
        setError(error,
                 xmlDocumentError(problem.message.isEmpty() ? u"The document is not well-formed."_s
                                                            : problem.message,
                                  problem.line));
        return {};
    }
    if (parsed->intSubset || parsed->extSubset) {
        xmlFreeDoc(parsed);
        setError(error, xmlDocumentError(u"Document type declarations are not read."_s, 0));
        return {};
    }
    auto document = std::make_unique<XMLDocument>();
    xmlFreeDoc(document->d->document);
    document->d->document = parsed;
    return document;
}

bool XMLDocument::hasRootElement() const
{
    return d->root() != nullptr;
}

QString XMLDocument::rootName() const
{
    xmlNodePtr node = d->root();
    if (!node)
        return {};
    const QString local = QString::fromUtf8(reinterpret_cast<const char *>(node->name));
    if (node->ns && node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char *>(node->ns->prefix)) + u':' + local;
    return local;
}

QString XMLDocument::rootAttribute(const QString &qualifiedName) const
{
    xmlAttrPtr attribute = d->attribute(qualifiedName);
    if (!attribute)
        return {};
    xmlChar *value = xmlNodeListGetString(d->document, attribute->children, 1);
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : u""_s;
    xmlFree(value);
    return text;
}

void XMLDocument::removeRootAttribute(const QString &qualifiedName)
{
    while (xmlAttrPtr attribute = d->attribute(qualifiedName))
        xmlRemoveProp(attribute);
}

void XMLDocument::setRootAttribute(const QString &qualifiedName, const QString &value)
{
    xmlNodePtr node = d->root();
    if (!node)
        return;
    removeRootAttribute(qualifiedName);
    const QByteArray name = qualifiedName.toUtf8();
    const QByteArray text = value.toUtf8();
    const qsizetype colon = name.indexOf(':');
    if (colon > 0) {
        const QByteArray prefix = name.left(colon);
        xmlNsPtr ns = xmlSearchNs(d->document, node, BAD_CAST prefix.constData());
        // The schema-instance prefix is declared where a document lacks it, so that the
        // serialised document stays namespace-well-formed.
        if (!ns && prefix == "xsi")
            ns = xmlNewNs(node, BAD_CAST "http://www.w3.org/2001/XMLSchema-instance",
                          BAD_CAST "xsi");
        if (ns) {
            xmlSetNsProp(node, ns, BAD_CAST name.mid(colon + 1).constData(),
                         BAD_CAST text.constData());
            return;
        }
    }
    xmlSetProp(node, BAD_CAST name.constData(), BAD_CAST text.constData());
}

QByteArray XMLDocument::serialized() const
{
    xmlChar *memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(d->document, &memory, &size, "UTF-8");
    const QByteArray bytes(reinterpret_cast<const char *>(memory), size);
    xmlFree(memory);
    return bytes;
}

} // namespace Platform
