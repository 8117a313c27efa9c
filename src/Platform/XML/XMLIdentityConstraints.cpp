/*
 * Checks the key, unique and keyref constraints of an XML schema while a document's elements go
 * by, holding no document tree. XMLIdentityConstraints::from turns a schema's constraints into
 * tables and returns the schema text without them, or null when their form is not handled.
 * XMLIdentityCheck then takes startElement and endElement calls in document order, matches the
 * open elements against the selector paths and stores attribute values as key-sequences in one
 * arena. The two halves depend on each other: the reader accepts only schemas where the declaring
 * element must be the root and fields are attributes, so a start tag decides everything but
 * forward references.
 */
#include "Platform/XML/XMLIdentityConstraints_p.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace Platform::detail {

namespace {

const xmlChar *const xsNamespace = BAD_CAST "http://www.w3.org/2001/XMLSchema";
// A step or field that stands for any name.
constexpr int anyName = -1;
// A name no constraint mentions.
constexpr int otherName = -2;

// Goes by the namespace, not the prefix, so xs:key and xsd:key are both recognised. A null node is
// answered with false, which lets read() pass on the root of a document that has none.
bool isSchemaElement(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && node->ns
        && xmlStrEqual(node->ns->href, xsNamespace) && xmlStrEqual(node->name, BAD_CAST name);
}

bool isSchemaElement(const xmlNode *node)
{
    return node && node->type == XML_ELEMENT_NODE && node->ns
        && xmlStrEqual(node->ns->href, xsNamespace);
}

// An attribute of a schema element; null when it is absent.
std::optional<QByteArray> schemaAttribute(xmlNode *node, const char *name)
{
    // Reads only attributes that are in no namespace, as a schema's own are. An attribute written
    // with an empty value gives an empty text, not nullopt, and callers tell the two apart.
    xmlChar *value = xmlGetNoNsProp(node, BAD_CAST name);
    if (!value)
        return std::nullopt;
    // The text is copied first because xmlGetNoNsProp allocates its result and the caller must
    // free it.
    QByteArray text(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

// The spelling under which names are interned: "{urn:a}item" for item in urn:a, plain "item"
// without a namespace. XMLIdentityCheckTables::expandedName must build exactly the same text, or
// the document's names would not be found in the table.
std::string expandedName(const QByteArray &uri, const QByteArray &local)
{
    if (uri.isEmpty())
        return local.toStdString();
    return '{' + uri.toStdString() + '}' + local.toStdString();
}

// The namespace of \a prefix where \a node stands; \a ok false when the prefix is unknown.
QByteArray namespaceOf(xmlNode *node, const QByteArray &prefix, bool *ok)
{
    *ok = true;
    // libxml2 looks for the default namespace when the prefix is null, and searches from the node
    // up through its ancestors.
    xmlNs *ns
        = xmlSearchNs(node->doc, node, prefix.isEmpty() ? nullptr : BAD_CAST prefix.constData());
    // A missing default namespace is no failure: the name is then in no namespace. Only a written
    // prefix has to be declared.
    if (!ns) {
        *ok = prefix.isEmpty();
        return {};
    }
    return QByteArray(reinterpret_cast<const char *>(ns->href));
}

// A QName-valued schema attribute (type, base, ref, refer): unprefixed names take the default
// namespace.
bool resolveQName(xmlNode *node, const QByteArray &qname, QByteArray *uri, QByteArray *local)
{
    const qsizetype colon = qname.indexOf(':');
    bool ok = false;
    *uri = namespaceOf(node, colon < 0 ? QByteArray() : qname.left(colon), &ok);
    *local = colon < 0 ? qname.trimmed() : qname.mid(colon + 1).trimmed();
    // Callers take false as a reason to decline the schema or type, so an unknown prefix is never
    // treated as an empty namespace.
    return ok && !local->isEmpty();
}

// A name test of an XPath of the constraints: unprefixed names have no namespace.
bool resolveXPathName(xmlNode *node, const QByteArray &qname, QByteArray *uri, QByteArray *local)
{
    const qsizetype colon = qname.indexOf(':');
    // XPath 1.0 does not apply the default namespace to element names, so "item" in a selector
    // means item in no namespace even where the schema declares xmlns="urn:a". This is the
    // difference from resolveQName.
    if (colon < 0) {
        uri->clear();
        *local = qname;
        // xmlValidateNCName returns 0 for a valid name. This also turns away whatever the small
        // path grammar does not cover, such as an empty step, "@id" in a selector or a function
        // call.
        return xmlValidateNCName(BAD_CAST qname.constData(), 0) == 0;
    }
    bool ok = false;
    const QByteArray prefix = qname.left(colon);
    *local = qname.mid(colon + 1);
    if (prefix.isEmpty() || xmlValidateNCName(BAD_CAST local->constData(), 0) != 0)
        return false;
    *uri = namespaceOf(node, prefix, &ok);
    return ok && !uri->isEmpty();
}

} // namespace

// What the reader found, in the form the check needs. It is filled once while the schema is read
// and used as const afterwards; every name in it is an index into names, and every constraint an
// index into definitions.
struct XMLIdentityConstraintsData
{
    enum Kind { Key, Unique, KeyRef };
    struct Path
    {
        // Set for a path that begins with ".//": its steps may then end at any depth below the
        // declaring element, instead of exactly as deep as there are steps.
        bool descendants = false;
        // The names of the steps below the declaring element, anyName for "*"; empty: the
        // element itself.
        std::vector<int> steps;
    };
    struct Field
    {
        // The path as the schema writes it, kept for messages only; matching goes by the attribute
        // names.
        QString xpath;
        std::vector<int> attributes; // anyName: any attribute
    };
    struct Definition
    {
        Kind kind = Key;
        QString name; // as messages show it
        // The name of the element that declares the constraint. The check compares it with the
        // root's name to tell whether the constraint applies.
        int scope = otherName;
        std::vector<Path> selector;
        std::vector<Field> fields;
        int refer = -1; // a keyref's key, an index into definitions
    };
    std::vector<Definition> definitions;
    std::unordered_map<std::string, int> names;
    // Per last step's name, the selector paths that end with it: (definition, path).
    std::unordered_map<int, std::vector<std::pair<int, int>>> pathsByLastStep;
    // Paths ending in "*" can match an element of any name, so they are tried for every element
    // below the root, besides those found by its name.
    std::vector<std::pair<int, int>> pathsEndingInAnyName;
    std::vector<std::pair<int, int>> pathsOfTheElementItself;

    // Indexes run from 0 without gaps, so they serve as positions in displayNames and never meet
    // the negative anyName and otherName.
    int intern(const std::string &name)
    {
        const auto found = names.find(name);
        if (found != names.end())
            return found->second;
        const int index = int(names.size());
        names.emplace(name, index);
        return index;
    }
};

namespace {

// Reads the schema document: whether every constraint is of the handled form, and which.
class XMLIdentitySchemaReader
{
public:
    XMLIdentitySchemaReader(xmlDoc *document, XMLIdentityConstraintsData *data)
        : m_document(document)
        , m_data(data)
    { }

    // The constraint elements, to be taken out; empty when there is none or one that is not
    // handled here.
    std::vector<xmlNode *> read()
    {
        // An empty result may come after the data has been partly filled, so a caller must drop
        // the data along with it.
        xmlNode *schema = xmlDocGetRootElement(m_document);
        if (!isSchemaElement(schema, "schema"))
            return {};
        m_targetNamespace = schemaAttribute(schema, "targetNamespace").value_or(QByteArray());
        collect(schema);
        if (m_constraints.empty() || m_unhandled)
            return {};
        // Global elements that declare constraints, and references to them.
        for (xmlNode *constraint : m_constraints) {
            xmlNode *element = constraint->parent;
            // Only a constraint on a global element is taken. A local declaration could occur many
            // times in one document, each occurrence with its own set of keys, while the check
            // keeps one set per constraint.
            if (!isSchemaElement(element, "element") || element->parent != schema)
                return {};
            // A member of a substitution group stands wherever its head may, below the root.
            if (xmlHasProp(element, BAD_CAST "substitutionGroup"))
                return {};
            const auto name = schemaAttribute(element, "name");
            if (!name)
                return {};
            // Together with the refusal of references below and of wildcards in collect(), this
            // leaves the root as the only place where a declaring element can stand.
            m_scopes.insert(QByteArray::fromStdString(expandedName(m_targetNamespace, *name)));
        }
        for (xmlNode *reference : m_elementReferences) {
            QByteArray uri, local;
            if (!resolveQName(reference, *schemaAttribute(reference, "ref"), &uri, &local)
                || m_scopes.contains(QByteArray::fromStdString(expandedName(uri, local))))
                return {};
        }
        // The order matters: readDefinitions() fills m_fieldAttributes through readField(), and
        // the second call tests the attribute declarations against that set.
        if (!readDefinitions() || !fieldAttributesKeepTheirText())
            return {};
        return m_constraints;
    }

private:
    // Walks the schema's elements depth first and sorts out what the later steps need. It sets
    // m_unhandled instead of returning early, so read() decides after the whole walk.
    void collect(xmlNode *node)
    {
        for (xmlNode *child = node->children; child; child = child->next) {
            if (!isSchemaElement(child))
                continue;
            const char *name = reinterpret_cast<const char *>(child->name);
            // The walk does not go into a constraint, so no node in m_constraints lies inside
            // another. The caller frees each one with its subtree and relies on that.
            if (!strcmp(name, "key") || !strcmp(name, "unique") || !strcmp(name, "keyref")) {
                m_constraints.push_back(child);
                continue;
            }
            // The first three bring in declarations that this document does not show; the
            // wildcards admit elements or attributes that no declaration here places. Either could
            // put a declaring element below the root.
            if (!strcmp(name, "include") || !strcmp(name, "import") || !strcmp(name, "redefine")
                || !strcmp(name, "any") || !strcmp(name, "anyAttribute"))
                m_unhandled = true;
            if (!strcmp(name, "element")) {
                // A reference has no type of its own, so it is only remembered here and checked
                // once all the declaring elements are known.
                if (xmlHasProp(child, BAD_CAST "ref"))
                    m_elementReferences.push_back(child);
                else if (!xmlHasProp(child, BAD_CAST "type") && !hasTypeChild(child))
                    m_unhandled = true; // of the unrestricted type
                else if (namesTheUnrestrictedType(child, "type"))
                    m_unhandled = true;
            }
            // Content of the unrestricted type takes any element, validated where a global
            // declaration has its name, and attributes no declaration types.
            if (!strcmp(name, "extension") && namesTheUnrestrictedType(child, "base"))
                m_unhandled = true;
            // Global and local declarations as well as references are kept, since any of them may
            // describe an attribute that a field reads.
            if (!strcmp(name, "attribute"))
                m_attributes.push_back(child);
            // Only the global simple types have a name others can refer to; anonymous ones are
            // reached through their parent in keepsText().
            if (!strcmp(name, "simpleType") && isSchemaElement(node, "schema")) {
                if (const auto typeName = schemaAttribute(child, "name"))
                    m_simpleTypes.insert(*typeName, child);
            }
            collect(child);
        }
    }

    static bool namesTheUnrestrictedType(xmlNode *node, const char *attribute)
    {
        // The prefix is resolved, so the type is recognised whichever prefix the schema binds to
        // the XML Schema namespace.
        const auto qname = schemaAttribute(node, attribute);
        QByteArray uri, local;
        return qname && resolveQName(node, *qname, &uri, &local)
            && uri == reinterpret_cast<const char *>(xsNamespace) && local == "anyType";
    }

    static bool hasTypeChild(xmlNode *element)
    {
        // Only direct children count: a type found deeper belongs to a nested declaration.
        for (xmlNode *child = element->children; child; child = child->next)
            if (isSchemaElement(child, "complexType") || isSchemaElement(child, "simpleType"))
                return true;
        return false;
    }

    QString displayName(const QByteArray &local) const
    {
        return QString::fromStdString(expandedName(m_targetNamespace, local));
    }

    // Works in three passes: each constraint is read, then keyrefs are linked to their keys, then
    // the selector paths are indexed by last step. False means that some constraint is not of the
    // handled form, and then the whole schema is declined.
    bool readDefinitions()
    {
        std::unordered_map<std::string, int> byName;
        for (xmlNode *constraint : m_constraints) {
            XMLIdentityConstraintsData::Definition definition;
            const char *kind = reinterpret_cast<const char *>(constraint->name);
            definition.kind = !strcmp(kind, "key") ? XMLIdentityConstraintsData::Key
                : !strcmp(kind, "unique")          ? XMLIdentityConstraintsData::Unique
                                                   : XMLIdentityConstraintsData::KeyRef;
            const auto name = schemaAttribute(constraint, "name");
            const auto scopeName = schemaAttribute(constraint->parent, "name");
            if (!name || !scopeName)
                return false;
            definition.name = displayName(*name);
            definition.scope = m_data->intern(expandedName(m_targetNamespace, *scopeName));
            // Counts selectors only. A second selector, or a field before the selector, ends the
            // reading, so an accepted constraint has exactly one selector, followed by its fields.
            int parts = 0;
            for (xmlNode *child = constraint->children; child; child = child->next) {
                if (isSchemaElement(child, "selector")) {
                    if (++parts != 1 || !readSelector(child, &definition))
                        return false;
                } else if (isSchemaElement(child, "field")) {
                    if (parts == 0 || !readField(child, &definition))
                        return false;
                } else if (isSchemaElement(child) && !isSchemaElement(child, "annotation")) {
                    // Any other schema element here is unknown to this reader, so it is refused
                    // rather than ignored; annotations carry no rule.
                    return false;
                }
            }
            if (definition.selector.empty() || definition.fields.empty())
                return false;
            byName.emplace(expandedName(m_targetNamespace, *name), int(m_data->definitions.size()));
            m_data->definitions.push_back(std::move(definition));
        }
        // A separate pass, because a keyref may stand before the key it names. Definition i was
        // made from constraint i, which is what lets the two lists be walked together.
        for (size_t i = 0; i < m_constraints.size(); ++i) {
            auto &definition = m_data->definitions[i];
            if (definition.kind != XMLIdentityConstraintsData::KeyRef)
                continue;
            const auto refer = schemaAttribute(m_constraints[i], "refer");
            QByteArray uri, local;
            if (!refer || !resolveQName(m_constraints[i], *refer, &uri, &local))
                return false;
            const auto found = byName.find(expandedName(uri, local));
            if (found == byName.end())
                return false;
            const auto &key = m_data->definitions[size_t(found->second)];
            // The referred constraint must hold keys, belong to the same element, so that one root
            // closes both, and have as many fields, because the byte form of a key-sequence
            // depends on their number.
            if (key.kind == XMLIdentityConstraintsData::KeyRef || key.scope != definition.scope
                || key.fields.size() != definition.fields.size())
                return false;
            definition.refer = found->second;
        }
        for (int i = 0; i < int(m_data->definitions.size()); ++i) {
            const auto &selector = m_data->definitions[size_t(i)].selector;
            for (int p = 0; p < int(selector.size()); ++p) {
                const auto &steps = selector[size_t(p)].steps;
                if (steps.empty())
                    m_data->pathsOfTheElementItself.emplace_back(i, p);
                else if (steps.back() == anyName)
                    m_data->pathsEndingInAnyName.emplace_back(i, p);
                else
                    m_data->pathsByLastStep[steps.back()].emplace_back(i, p);
            }
        }
        return true;
    }

    // Splits at every "|" and trims blanks. An empty alternative stays in the list as an empty
    // text, which the readers of selectors and fields then refuse.
    static QList<QByteArray> alternatives(const QByteArray &xpath)
    {
        QList<QByteArray> parts;
        for (const QByteArray &part : xpath.split('|'))
            parts.append(part.trimmed());
        return parts;
    }

    bool readSelector(xmlNode *selector, XMLIdentityConstraintsData::Definition *definition)
    {
        const auto xpath = schemaAttribute(selector, "xpath");
        if (!xpath)
            return false;
        for (QByteArray text : alternatives(*xpath)) {
            XMLIdentityConstraintsData::Path path;
            // The prefix is recognised only at the start of an alternative. Elsewhere, as in
            // "a//b", the split at "/" yields an empty step, which fails as a name.
            if (text.startsWith(".//")) {
                path.descendants = true;
                text = text.mid(3);
            }
            for (QByteArray step : text.split('/')) {
                step = step.trimmed();
                if (step.startsWith("child::"))
                    step = step.mid(7).trimmed();
                // "." stays on the same element and adds no step: "./a" becomes the one step a,
                // and "." alone becomes an empty path.
                if (step == ".")
                    continue;
                if (step == "*") {
                    path.steps.push_back(anyName);
                    continue;
                }
                QByteArray uri, local;
                if (!resolveXPathName(selector, step, &uri, &local))
                    return false;
                path.steps.push_back(m_data->intern(expandedName(uri, local)));
            }
            // A path such as ".//." would select the declaring element and everything below it; an
            // empty step list can only stand for the element itself.
            if (path.descendants && path.steps.empty())
                return false;
            definition->selector.push_back(std::move(path));
        }
        return true;
    }

    // Accepts attributes of the selected element alone, as "@id", "./@id" or "attribute::id", with
    // alternatives joined by "|". A field that reads a child element could not be evaluated at the
    // start tag, where the check does its work.
    bool readField(xmlNode *fieldNode, XMLIdentityConstraintsData::Definition *definition)
    {
        const auto xpath = schemaAttribute(fieldNode, "xpath");
        if (!xpath)
            return false;
        XMLIdentityConstraintsData::Field field;
        field.xpath = QString::fromUtf8(*xpath);
        for (QByteArray text : alternatives(*xpath)) {
            // Only "./" is removed, so ".//@id" leaves "/@id", which is refused below.
            if (text.startsWith("./"))
                text = text.mid(2).trimmed();
            if (text.startsWith('@'))
                text = text.mid(1).trimmed();
            else if (text.startsWith("attribute::"))
                text = text.mid(11).trimmed();
            else
                return false;
            if (text == "*")
                return false; // any attribute: its type is not known here
            QByteArray uri, local;
            if (!resolveXPathName(fieldNode, text, &uri, &local))
                return false;
            // Kept without the namespace, so an attribute of the same local name elsewhere in the
            // schema is examined too. That may decline a schema needlessly, but does not overlook
            // a declaration.
            m_fieldAttributes.insert(local);
            field.attributes.push_back(m_data->intern(expandedName(uri, local)));
        }
        definition->fields.push_back(std::move(field));
        return true;
    }

    // Whether every declaration of an attribute named as a field's has a type whose values
    // libxml2 compares as their text.
    bool fieldAttributesKeepTheirText()
    {
        for (xmlNode *attribute : m_attributes) {
            const auto name = schemaAttribute(attribute, "name");
            const auto reference = schemaAttribute(attribute, "ref");
            QByteArray uri, local;
            // A reference is tested only for a default or fixed value that it adds itself; the
            // type stands at the global declaration, which is in m_attributes under its name.
            if (reference && resolveQName(attribute, *reference, &uri, &local)
                && m_fieldAttributes.contains(local) && takesAValueOfItsOwn(attribute))
                return false;
            if (!name || !m_fieldAttributes.contains(*name))
                continue;
            if (takesAValueOfItsOwn(attribute) || !keepsText(attribute, 0))
                return false;
        }
        return true;
    }

    // Whether an attribute the element lacks would get a value from its declaration or use
    // (libxml2's validator applies it, and so its identity constraints see it).
    static bool takesAValueOfItsOwn(xmlNode *attribute)
    {
        // With default="x", an element written without the attribute still has the value x for a
        // validator, while the check sees only what the start tag holds. A fixed value with
        // use="required" is harmless, since the attribute then has to be written.
        return xmlHasProp(attribute, BAD_CAST "default")
            || (xmlHasProp(attribute, BAD_CAST "fixed")
                && schemaAttribute(attribute, "use").value_or(QByteArray()) != "required");
    }

    // \a node: an attribute declaration or a simple type.
    bool keepsText(xmlNode *node, int depth)
    {
        // Types may refer to each other in a circle in a faulty schema. The limit ends such a
        // walk, and the answer false declines the schema.
        if (depth > 32)
            return false;
        if (const auto type = schemaAttribute(node, "type"))
            return typeKeepsText(node, *type, depth);
        // A simple type, or a declaration without a type attribute: the first simpleType,
        // restriction, list or union child decides, and others such as an annotation are passed
        // over.
        for (xmlNode *child = node->children; child; child = child->next) {
            if (isSchemaElement(child, "simpleType"))
                return keepsText(child, depth + 1);
            if (isSchemaElement(child, "restriction")) {
                // Facets are looked at before the base: a restriction of xs:string with whiteSpace
                // "collapse" makes " a" and "a" equal, which a comparison of bytes would keep
                // apart.
                for (xmlNode *facet = child->children; facet; facet = facet->next)
                    if (isSchemaElement(facet, "whiteSpace")
                        && schemaAttribute(facet, "value").value_or(QByteArray()) != "preserve")
                        return false;
                if (const auto base = schemaAttribute(child, "base"))
                    return typeKeepsText(child, *base, depth);
                return keepsText(child, depth + 1);
            }
            if (isSchemaElement(child, "list") || isSchemaElement(child, "union"))
                return false;
        }
        return false; // untyped
    }

    bool typeKeepsText(xmlNode *node, const QByteArray &qname, int depth)
    {
        QByteArray uri, local;
        if (!resolveQName(node, qname, &uri, &local))
            return false;
        // Of the built-in types only xs:string compares by its plain text. With xs:integer, "1"
        // and "01" are one value, and xs:token drops outer blanks.
        if (uri == reinterpret_cast<const char *>(xsNamespace))
            return local == "string";
        if (uri != m_targetNamespace)
            return false;
        const auto found = m_simpleTypes.find(local);
        // A name that is not among the global simple types answers false, so an unresolved type
        // declines the schema.
        return found != m_simpleTypes.end() && keepsText(found.value(), depth + 1);
    }

    xmlDoc *m_document;
    // Not owned: from() holds the data, and the reader is gone once read() has returned.
    XMLIdentityConstraintsData *m_data;
    QByteArray m_targetNamespace;
    bool m_unhandled = false;
    std::vector<xmlNode *> m_constraints;
    std::vector<xmlNode *> m_elementReferences;
    std::vector<xmlNode *> m_attributes;
    QHash<QByteArray, xmlNode *> m_simpleTypes;
    QSet<QByteArray> m_scopes;
    QSet<QByteArray> m_fieldAttributes;
};

// The bytes of every key-sequence of one check, in blocks that never move; an entry is its
// length (7 bits a byte) and its bytes, named by its block and offset.
class XMLIdentityArena
{
public:
    static constexpr quint32 blockSize = 64 * 1024;
    static constexpr quint32 noEntry = 0xFFFFFFFFu;

    // The entry's name, noEntry when the arena is full (4 GiB).
    quint32 add(const char *data, size_t size)
    {
        // Ten bytes hold any 64-bit length at seven bits each.
        unsigned char prefix[10];
        int prefixSize = 0;
        // Lowest bits first, the high bit set on all but the last byte. A size of 300 is written
        // as 0xAC 0x02: 300 & 0x7F is 0x2C, marked with 0x80, and 300 >> 7 is 2. A size of 0 still
        // takes one byte.
        for (size_t n = size;; n >>= 7) {
            prefix[prefixSize++] = static_cast<unsigned char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
            if (n <= 0x7F)
                break;
        }
        const size_t needed = size_t(prefixSize) + size;
        // An entry is never split: if it does not fit in what is left, the rest of the block stays
        // unused.
        if (m_blocks.empty() || m_used + needed > m_blockCapacity) {
            // Keeps block indexes at 0xFFFE or below, so no name equals noEntry and the key set
            // can add 1 to a name without overflow.
            if (m_blocks.size() >= 0xFFFF)
                return noEntry;
            m_blockCapacity = std::max<size_t>(blockSize, needed);
            m_blocks.emplace_back(new char[m_blockCapacity]);
            m_used = 0;
        }
        // An entry larger than a block has a block of its own, at offset 0.
        char *at = m_blocks.back().get() + m_used;
        memcpy(at, prefix, size_t(prefixSize));
        memcpy(at + prefixSize, data, size);
        // The block is in the upper 16 bits, the offset in the lower: offset 0x10 in block 2 is
        // 0x00020010. An entry starts below 64 KiB in its block, so 16 bits are enough.
        const quint32 name = (quint32(m_blocks.size() - 1) << 16) | quint32(m_used & 0xFFFF);
        m_used += needed;
        if (m_blockCapacity > blockSize)
            m_used = m_blockCapacity; // nothing after a large entry
        return name;
    }

    // The view points into the arena and stays valid as long as the arena does, since blocks are
    // neither moved nor freed before. The name must come from add() of this same arena.
    QByteArrayView entry(quint32 name) const
    {
        const auto *at
            = reinterpret_cast<const unsigned char *>(m_blocks[name >> 16].get() + (name & 0xFFFF));
        size_t size = 0;
        int shift = 0;
        for (;; shift += 7) {
            const unsigned char byte = *at++;
            // Undoes the prefix of add(): 0xAC 0x02 gives 0x2C | (2 << 7), which is 300.
            size |= size_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        return QByteArrayView(reinterpret_cast<const char *>(at), qsizetype(size));
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0;
    size_t m_blockCapacity = 0;
};

// A set of key-sequences: open addressing over the arena's entry names.
class XMLIdentityKeySet
{
public:
    explicit XMLIdentityKeySet(XMLIdentityArena *arena)
        : m_arena(arena)
    { }

    // The hash must be qHash of the value with the seed that insert() is given; with another one,
    // the search would start at the wrong slot and miss entries.
    bool contains(QByteArrayView value, size_t hash) const
    {
        if (m_slots.empty())
            return false;
        const size_t mask = m_slots.size() - 1;
        // Ends because insert() keeps at least a quarter of the slots empty, so a probe meets
        // either the value or a free slot.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 slot = m_slots[i];
            if (slot == 0)
                return false;
            // Slots hold the name plus one, which leaves 0 free to mean empty.
            if (m_arena->entry(slot - 1) == value)
                return true;
        }
    }

    enum Outcome { Added, Present, Full };
    Outcome insert(QByteArrayView value, size_t hash, size_t seed)
    {
        if (contains(value, hash))
            return Present;
        // Keeps the table at most three quarters full. With 16 slots, the twelfth entry still fits
        // (48 > 48 is false) and the thirteenth doubles the table to 32; the very first insert
        // creates the 16.
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow(seed);
        const quint32 name = m_arena->add(value.data(), size_t(value.size()));
        // Nothing has been placed or counted yet, so the set remains usable and simply lacks this
        // value.
        if (name == XMLIdentityArena::noEntry)
            return Full;
        place(name + 1, hash);
        ++m_count;
        return Added;
    }

private:
    // For a value known to be absent, with a free slot ensured by the caller: it compares nothing
    // and takes the first empty slot.
    void place(quint32 slotValue, size_t hash)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slotValue;
    }

    void grow(size_t seed)
    {
        std::vector<quint32> old = std::move(m_slots);
        // The size stays a power of two, which the masks in contains() and place() require.
        m_slots.assign(old.empty() ? 16 : old.size() * 2, 0);
        // Hashes are not stored, so each is computed again from the arena's bytes; the seed must
        // therefore be the same in every call.
        for (const quint32 slot : old)
            if (slot != 0)
                place(slot, qHash(m_arena->entry(slot - 1), seed));
    }

    XMLIdentityArena *m_arena;
    std::vector<quint32> m_slots;
    size_t m_count = 0;
};

} // namespace

// The running state of one document's check. Nothing clears the keys, the arena or the active flag
// when the root closes, so a further document needs a new object.
class XMLIdentityCheckTables
{
public:
    using Data = XMLIdentityConstraintsData;

    // A keyref value whose key has not been seen yet: its name in the arena, the line to report
    // and the element's index into displayNames.
    struct Pending
    {
        quint32 value;
        int line;
        int element;
    };
    struct State
    {
        // The serial of the element this constraint last selected. Serials begin at 1, so 0
        // matches no element.
        quint64 selectedAt = 0;
        // Set for key and unique only. A keyref has none and looks into the set of the constraint
        // it refers to.
        std::unique_ptr<XMLIdentityKeySet> keys;
        std::vector<Pending> pending;
    };

    XMLIdentityCheckTables(const Data &data, XMLIdentityCheck::Report report)
        : constraints(data)
        , report(std::move(report))
        , seed(QHashSeed::globalSeed())
    {
        // Interned indexes have no gaps, so every position gets its text here; keptName() appends
        // further ones behind them.
        displayNames.resize(data.names.size());
        for (const auto &[name, index] : data.names)
            displayNames[size_t(index)] = QString::fromStdString(name);
        states.resize(data.definitions.size());
        for (size_t i = 0; i < states.size(); ++i)
            if (data.definitions[i].kind != Data::KeyRef)
                states[i].keys = std::make_unique<XMLIdentityKeySet>(&arena);
    }

    static std::string expandedName(const xmlChar *local, const xmlChar *uri)
    {
        return uri && *uri ? '{' + std::string(reinterpret_cast<const char *>(uri)) + '}'
                + reinterpret_cast<const char *>(local)
                           : std::string(reinterpret_cast<const char *>(local));
    }

    // The index of a name the constraints mention, otherName for any other: the document's
    // names are not kept, however many it has.
    int nameIndex(const xmlChar *local, const xmlChar *uri)
    {
        // libxml2 hands out the names of a document from its dictionary, so the same name
        // mostly comes as the same pointers.
        const auto key = std::make_pair(local, uri);
        if (const auto found = nameCache.find(key); found != nameCache.end())
            return found->second;
        // Bounds the memory for a document with many different names. An entry lost here costs
        // only another lookup in the table.
        if (nameCache.size() > 4096)
            nameCache.clear();
        const auto found = constraints.names.find(expandedName(local, uri));
        const int index = found == constraints.names.end() ? otherName : found->second;
        nameCache.emplace(key, index);
        return index;
    }

    QString displayName(int name, const xmlChar *local, const xmlChar *uri) const
    {
        // otherName has no entry in displayNames, so the text is built from the document's own
        // name.
        return name == otherName ? QString::fromStdString(expandedName(local, uri))
                                 : displayNames[size_t(name)];
    }

    // An index into displayNames for the name of an element whose reference waits for its
    // key; names the constraints do not mention are kept once each.
    int keptName(int name, const QString &shown)
    {
        if (name != otherName)
            return name;
        // Many references from elements of one name share one entry, so a pending reference stores
        // an int instead of a string.
        if (const auto found = otherNames.constFind(shown); found != otherNames.constEnd())
            return found.value();
        const int index = int(displayNames.size());
        otherNames.insert(shown, index);
        displayNames.push_back(shown);
        return index;
    }

    // Compares a path with the stack of open elements from the innermost outwards. For ".//a/b"
    // with root, x, a, b open, the depth is 3 and there are 2 steps: b meets stack[3], a meets
    // stack[2], and x does not matter. Without ".//" the depth would have to be exactly 2. The
    // stack must not be empty.
    bool matches(const Data::Path &path) const
    {
        const size_t depth = stack.size() - 1;
        const size_t k = path.steps.size();
        if (path.descendants ? depth < k : depth != k)
            return false;
        for (size_t i = 0; i < k; ++i) {
            const int step = path.steps[k - 1 - i];
            if (step != anyName && step != stack[depth - i])
                return false;
        }
        return true;
    }

    // Reads back the form that select() writes and gives, for example, ['a', 'bc'].
    QString keySequenceText(const Data::Definition &definition, QByteArrayView value) const
    {
        QStringList parts;
        if (definition.fields.size() == 1) {
            parts.append(u'\'' + QString::fromUtf8(value) + u'\'');
        } else {
            qsizetype at = 0;
            while (at + 4 <= value.size()) {
                quint32 size;
                // Copied out because a length behind a text of any size need not be aligned.
                memcpy(&size, value.data() + at, 4);
                parts.append(u'\''
                             + QString::fromUtf8(
                                 value.sliced(at + 4, qMin(qsizetype(size), value.size() - at - 4)))
                             + u'\'');
                at += 4 + qsizetype(size);
            }
        }
        return u'[' + parts.join(u", "_s) + u']';
    }

    // Evaluates the fields of one constraint for an element its selector chose, then adds the
    // key-sequence to the keys or looks it up. Messages go to held, not straight to the report.
    void select(int index, int element, const QString &elementName, int attributeCount,
                const xmlChar **attributes, int line)
    {
        const Data::Definition &definition = constraints.definitions[size_t(index)];
        const QString designation = definition.kind == Data::KeyRef
            ? u"keyref identity-constraint '%1'"_s.arg(definition.name)
            : (definition.kind == Data::Key ? u"key identity-constraint '%1'"_s
                                            : u"unique identity-constraint '%1'"_s)
                  .arg(definition.name);
        sequence.clear();
        bool complete = true;
        for (const Data::Field &field : definition.fields) {
            const xmlChar **found = nullptr;
            for (int a = 0; a < attributeCount; ++a) {
                // libxml2 passes five pointers per attribute: local name, prefix, namespace, and
                // the start and end of the value, which is not null-terminated.
                const xmlChar **attribute = attributes + 5 * a;
                const int name = nameIndex(attribute[0], attribute[2]);
                if (std::find(field.attributes.begin(), field.attributes.end(), name)
                    == field.attributes.end())
                    continue;
                // Possible when a field has alternatives, as "@a|@b" on an element with both. This
                // is reported, and the first match still gives the value.
                if (found) {
                    held.emplace_back(
                        u"Element '%1', attribute '%2': The XPath '%3' of a field of %4 evaluates "
                        "to a node-set with more than one member."_s.arg(
                            elementName, displayNames[size_t(name)], field.xpath, designation),
                        line);
                    continue;
                }
                found = attribute;
            }
            if (!found) {
                complete = false;
                // The remaining fields are still examined, so their own messages are not lost.
                continue;
            }
            const auto size = size_t(found[4] - found[3]);
            // Each part is preceded by its length, otherwise ("a", "bc") and ("ab", "c") would
            // both become "abc". A single field needs none, and keySequenceText() makes the same
            // distinction.
            if (definition.fields.size() > 1) {
                const auto length = quint32(size);
                sequence.append(reinterpret_cast<const char *>(&length), 4);
            }
            sequence.append(reinterpret_cast<const char *>(found[3]), qsizetype(size));
        }
        // A key demands all its fields. For unique and keyref, an element that lacks one is simply
        // not subject to the constraint.
        if (!complete) {
            if (definition.kind == Data::Key)
                held.emplace_back(u"Element '%1': Not all fields of %2 evaluate to a node."_s.arg(
                                      elementName, designation),
                                  line);
            return;
        }
        const size_t hash = qHash(QByteArrayView(sequence), seed);
        State &state = states[size_t(index)];
        if (definition.kind != Data::KeyRef) {
            switch (state.keys->insert(QByteArrayView(sequence), hash, seed)) {
            case XMLIdentityKeySet::Added:
                return;
            case XMLIdentityKeySet::Present:
                held.emplace_back(
                    u"Element '%1': Duplicate key-sequence %2 in %3."_s.arg(
                        elementName, keySequenceText(definition, sequence), designation),
                    line);
                return;
            case XMLIdentityKeySet::Full:
                reportFull(elementName, line);
                return;
            }
        }
        if (states[size_t(definition.refer)].keys->contains(QByteArrayView(sequence), hash))
            return;
        // A forward reference: the key may still come before the declaring element closes.
        const quint32 value = arena.add(sequence.constData(), size_t(sequence.size()));
        if (value == XMLIdentityArena::noEntry) {
            reportFull(elementName, line);
            return;
        }
        // The line and the element are stored now, since the element is long closed when the
        // reference is resolved.
        state.pending.push_back({ value, line, keptName(element, elementName) });
    }

    void reportFull(const QString &elementName, int line)
    {
        // Once the arena is full, later values would fail one after another; a single message
        // stands for them all.
        if (full)
            return;
        full = true;
        held.emplace_back(u"Element '%1': The document holds more identity-constraint values "
                          "than can be checked."_s.arg(elementName),
                          line);
    }

    // Runs when the root closes and every key is known. It calls the report directly, as
    // endElement() has flushed the held messages just before, so these come after them.
    void resolvePending()
    {
        for (size_t i = 0; i < states.size(); ++i) {
            const Data::Definition &definition = constraints.definitions[i];
            if (definition.kind != Data::KeyRef)
                continue;
            const XMLIdentityKeySet &keys = *states[size_t(definition.refer)].keys;
            for (const Pending &pending : states[i].pending) {
                const QByteArrayView value = arena.entry(pending.value);
                if (keys.contains(value, qHash(value, seed)))
                    continue;
                report(u"Element '%1': No match found for key-sequence %2 of keyref '%3'."_s.arg(
                           displayNames[size_t(pending.element)],
                           keySequenceText(definition, value), definition.name),
                       pending.line);
            }
            // Assigning an empty list keeps a reference from being reported twice.
            states[i].pending = {};
        }
    }

    struct PointerPairHash
    {
        size_t operator()(const std::pair<const xmlChar *, const xmlChar *> &key) const
        {
            return std::hash<const void *>()(key.first) * 31
                + std::hash<const void *>()(key.second);
        }
    };

    const Data &constraints;
    XMLIdentityCheck::Report report;
    // The names the constraints mention, then those of elements with a forward reference.
    std::vector<QString> displayNames;
    QHash<QString, int> otherNames;
    std::unordered_map<std::pair<const xmlChar *, const xmlChar *>, int, PointerPairHash> nameCache;
    size_t seed;
    XMLIdentityArena arena;
    std::vector<State> states;
    // The names of the open elements, the root first.
    std::vector<int> stack;
    // Whether the root declares constraints.
    bool active = false;
    int root = otherName;
    // Numbers the started elements, so that state.selectedAt can tell whether a constraint has
    // already taken the current one.
    quint64 serial = 0;
    bool full = false;
    QByteArray sequence;
    // Messages with their lines, in the order found, waiting for the next flush().
    std::vector<std::pair<QString, int>> held;
};

XMLIdentityConstraints::XMLIdentityConstraints()
    : d(std::make_unique<XMLIdentityConstraintsData>())
{ }

XMLIdentityConstraints::~XMLIdentityConstraints() = default;

std::shared_ptr<const XMLIdentityConstraints>
XMLIdentityConstraints::from(const QByteArray &schemaBytes, QByteArray *stripped)
{
    xmlDoc *document
        = xmlReadMemory(schemaBytes.constData(), int(schemaBytes.size()), "schema.xsd", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return nullptr;
    // Made with new because std::make_shared needs a constructor it can reach, and ownership
    // passes to the shared pointer at once.
    std::shared_ptr<XMLIdentityConstraints> constraints(new XMLIdentityConstraints);
    const std::vector<xmlNode *> taken
        = XMLIdentitySchemaReader(document, constraints->d.get()).read();
    // No constraints and constraints that are not handled look alike here: the result is null and
    // *stripped is left as it was.
    if (taken.empty()) {
        xmlFreeDoc(document);
        return nullptr;
    }
    // xmlFreeNode does not detach a node, so it is unlinked first; otherwise the tree would keep a
    // pointer to freed memory. The definitions hold copies of names and paths and do not need the
    // nodes any more.
    for (xmlNode *node : taken) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    }
    xmlChar *text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(document, &text, &size, "UTF-8");
    xmlFreeDoc(document);
    if (!text)
        return nullptr;
    *stripped = QByteArray(reinterpret_cast<const char *>(text), size);
    xmlFree(text);
    return constraints;
}

// The tables keep a reference to the constraints' data, so the XMLIdentityConstraints object must
// outlive the check.
XMLIdentityCheck::XMLIdentityCheck(const XMLIdentityConstraints &constraints, Report report)
    : d(std::make_unique<XMLIdentityCheckTables>(*constraints.d, std::move(report)))
{ }

XMLIdentityCheck::~XMLIdentityCheck() = default;

// Messages found at an element's start are passed on with the next startElement or endElement
// call, which begins with this.
void XMLIdentityCheck::flush()
{
    for (const auto &[message, line] : d->held)
        d->report(message, line);
    d->held.clear();
}

// Every start must be reported and paired with an endElement() call, even where nothing is
// selected, because matching goes by the stack of open names.
void XMLIdentityCheck::startElement(const xmlChar *localName, const xmlChar *uri,
                                    int attributeCount, const xmlChar **attributes, int line)
{
    flush();
    const int name = d->nameIndex(localName, uri);
    d->stack.push_back(name);
    // The root's name decides for the whole document whether there is anything to check; a root
    // without constraints leaves only the stack to maintain.
    if (d->stack.size() == 1) {
        d->root = name;
        for (const auto &definition : d->constraints.definitions)
            d->active = d->active || definition.scope == name;
    }
    if (!d->active)
        return;
    ++d->serial;
    QString elementName;
    const auto consider = [&](const std::vector<std::pair<int, int>> &paths) {
        for (const auto &[index, path] : paths) {
            const auto &definition = d->constraints.definitions[size_t(index)];
            XMLIdentityCheckTables::State &state = d->states[size_t(index)];
            // An element counts once per constraint even if several alternatives match, as with
            // "a|*". Without the serial, the second match would report the element as a duplicate
            // of itself.
            if (definition.scope != d->root || state.selectedAt == d->serial
                || !d->matches(definition.selector[size_t(path)]))
                continue;
            state.selectedAt = d->serial;
            // The text is built only once a constraint selects the element, and then shared by all
            // that do.
            if (elementName.isNull())
                elementName = d->displayName(name, localName, uri);
            d->select(index, name, elementName, attributeCount, attributes, line);
        }
    };
    // Paths with steps need at least one element below the root, so only the empty ones can match
    // here.
    if (d->stack.size() == 1) {
        consider(d->constraints.pathsOfTheElementItself);
        return;
    }
    if (const auto found = d->constraints.pathsByLastStep.find(name);
        found != d->constraints.pathsByLastStep.end())
        consider(found->second);
    consider(d->constraints.pathsEndingInAnyName);
}

void XMLIdentityCheck::endElement()
{
    flush();
    // A surplus call is ignored, apart from the flush.
    if (d->stack.empty())
        return;
    d->stack.pop_back();
    // Only the root's end resolves the forward references: before that, a matching key could still
    // follow.
    if (d->stack.empty() && d->active)
        d->resolvePending();
}

} // namespace Platform::detail
