#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/xmlstring.h>

#include <functional>
#include <memory>

namespace Platform::detail {

struct XMLIdentityConstraintsData;
class XMLIdentityCheckTables;

/*!
    \brief The identity constraints (xs:key, xs:unique, xs:keyref) of a schema, checked beside
    libxml2's validation instead of by it.

    libxml2 keeps a node-table entry of some 200 bytes for every key and every reference of a
    document until the element that declares them closes; for the root that is the whole
    document. Here a key value costs its bytes and a slot, and a reference is kept only when it
    points to a key not yet seen (a forward reference); the rest is resolved on sight.

    from() takes the constraints out of a schema when every one of them is of the form handled
    here, and hands back the schema's text without them, which libxml2 compiles for the rest of
    the validation:
    - declared on a global element that no other declaration refers to and that belongs to no
      substitution group, so that they apply where that element is the document's root (no
      xs:include, xs:import or xs:redefine);
    - selectors of child steps ("a/b", "*", "."), optionally after ".//", joined by "|";
    - fields of attributes ("@a", "attribute::a", "./@a"), joined by "|";
    - each field's attribute typed xs:string or a restriction of it that keeps whitespace
      (libxml2 compares such values as their text, which is what is compared here), without a
      default or an optional fixed value (libxml2 applies them); no
      wildcard (xs:any, xs:anyAttribute) and no element of the unrestricted type (by default,
      named xs:anyType or extending it), whose attributes would go untyped and whose content
      may hold the declaring element;
    - a keyref refers to a key or unique of the same element, with as many fields.
    Otherwise it answers null and libxml2 checks the constraints itself.

    The problems are worded as libxml2 words them ("Element 'b': No match found for
    key-sequence ['z'] of keyref 'bRef'.") and come in its order: a duplicate or missing key
    with the element's line, after the element's own problems; a reference without its key
    when the declaring element closes, with the line of the element that holds it.
*/
class XMLIdentityConstraints
{
public:
    ~XMLIdentityConstraints();
    XMLIdentityConstraints(const XMLIdentityConstraints &) = delete;
    XMLIdentityConstraints &operator=(const XMLIdentityConstraints &) = delete;

    // The constraints of the schema in \a schemaBytes and, in \a stripped, the schema's text
    // without them; null (and \a stripped untouched) when the schema has none or one that is
    // not handled here.
    static std::shared_ptr<const XMLIdentityConstraints> from(const QByteArray &schemaBytes,
                                                              QByteArray *stripped);

private:
    friend class XMLIdentityCheck;
    XMLIdentityConstraints();
    std::unique_ptr<XMLIdentityConstraintsData> d;
};

// The check of one document against the constraints, fed its elements in document order.
class XMLIdentityCheck
{
public:
    // Receives each problem: its message and line.
    using Report = std::function<void(const QString &message, int line)>;

    XMLIdentityCheck(const XMLIdentityConstraints &constraints, Report report);
    ~XMLIdentityCheck();
    XMLIdentityCheck(const XMLIdentityCheck &) = delete;
    XMLIdentityCheck &operator=(const XMLIdentityCheck &) = delete;

    // \a attributes in libxml2's SAX2 form: name, prefix, namespace, value, value end per
    // attribute.
    void startElement(const xmlChar *localName, const xmlChar *uri, int attributeCount,
                      const xmlChar **attributes, int line);
    void endElement();
    // Reports what startElement() held back so that the validator's own problems of that
    // element come first (every call does it first).
    void flush();

private:
    std::unique_ptr<XMLIdentityCheckTables> d;
};

} // namespace Platform::detail
