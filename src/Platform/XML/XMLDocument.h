#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Platform {

class XMLDocumentPrivate;

/*!
    \brief An XML document held as a tree (libxml2), for input of outside origin that is read
    whole: parsed from bytes, its root element's attributes read, set and removed, serialised.

    Parsing never touches the network, never loads a DTD and never substitutes entities; a
    document that declares a document type is refused, so no entity of any kind is expanded.
    A failure is an Error of XMLErrorDomain, XMLNotWellFormedError, with the parser's first
    message and line (XMLErrorMessageKey, XMLErrorLineKey).

    \note One thread at a time.
*/
class XMLDocument
{
public:
    // An empty document: no root element.
    XMLDocument();
    ~XMLDocument();
    XMLDocument(const XMLDocument &) = delete;
    XMLDocument &operator=(const XMLDocument &) = delete;

    // The document of \a bytes; null with the error when they are not a well-formed document
    // or declare a document type.
    [[nodiscard]] static std::unique_ptr<XMLDocument> fromData(const QByteArray &bytes,
                                                               Error *error = nullptr);

    bool hasRootElement() const;
    // The root's name as written ("prefix:local" or "local"); empty without a root.
    QString rootName() const;
    // The value of the root's attribute \a qualifiedName ("xsi:schemaLocation" finds the
    // attribute of the namespace that the prefix names in scope); a null text without it.
    QString rootAttribute(const QString &qualifiedName) const;
    // Replaces the root's attribute \a qualifiedName: any attribute of that name is removed
    // first; the prefix "xsi" is declared (the schema-instance namespace) where it is not in
    // scope. Nothing happens without a root.
    void setRootAttribute(const QString &qualifiedName, const QString &value);
    void removeRootAttribute(const QString &qualifiedName);

    // The document as UTF-8 text, with its declaration.
    QByteArray serialized() const;

private:
    std::unique_ptr<XMLDocumentPrivate> d;
};

} // namespace Platform
