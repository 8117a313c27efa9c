#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace Platform {

// Errors of the XML layer.
inline const QString XMLErrorDomain = QStringLiteral("TavrelXMLErrorDomain");
enum XMLErrorCode : qint64 {
    // The document is not well-formed XML (or not XML at all).
    XMLNotWellFormedError = 1,
    // The document is well-formed but breaks the schema.
    XMLSchemaInvalidError = 2,
    // The schema itself cannot be read or compiled.
    XMLSchemaUnusableError = 3,
};
// User-info keys of those errors: the first problem's message (text), its line (int, 0 when
// unknown) and the number of problems found (int).
inline const QString XMLErrorMessageKey = QStringLiteral("TavrelXMLErrorMessage");
inline const QString XMLErrorLineKey = QStringLiteral("TavrelXMLErrorLine");
inline const QString XMLErrorCountKey = QStringLiteral("TavrelXMLErrorCount");
// True in the error of a document refused for its document type declaration.
inline const QString XMLDocumentTypeRefusedKey = QStringLiteral("TavrelXMLDocumentTypeRefused");
// The first five problems of a validation, each "line: message" (a QStringList).
inline const QString XMLErrorMessagesKey = QStringLiteral("TavrelXMLErrorMessages");

class XMLDocument;
class XMLSchemaPrivate;

/*!
    \brief A compiled W3C XML Schema (libxml2) and the streaming validation of documents
    against it.

        Platform::Error error;
        const auto schema = Platform::XMLSchema::forResource(u"Schemas/Export"_s, u"xsd"_s, &error);
        if (!schema || !schema->validateFile(path, &error)) ...

    A schema is compiled from its bytes, read through QFile, so resource paths (":/Resources/…")
    work; forResource() compiles each bundle resource once and hands every caller the same
    compiled schema, which is read-only from then on and may validate on several threads at
    once. Each validation makes its own validation context and parses the document in one
    streaming pass (SAX, never a tree), in blocks, so a document of any size costs little memory.

    Documents and schemas are parsed without network access and without loading DTDs or
    substituting entities: an external entity is never read, whatever the document declares.

    A failure is an Error of XMLErrorDomain: XMLNotWellFormedError when the bytes are not
    well-formed XML (a parse error stops the pass), XMLSchemaInvalidError when the document
    breaks the schema, XMLSchemaUnusableError for a schema that cannot be compiled; each carries
    the first problem's message and line and the number of problems. A file that cannot be read
    gives the file layer's error.
*/
class XMLSchema
{
public:
    ~XMLSchema();
    XMLSchema(const XMLSchema &) = delete;
    XMLSchema &operator=(const XMLSchema &) = delete;

    // The compiled schema of the bundle resource \a name of \a type (Bundle::pathForResource),
    // compiled on first request and shared; null with the error when it is missing or unusable
    // (a failure is not kept: a later request tries again).
    [[nodiscard]] static std::shared_ptr<const XMLSchema>
    forResource(const QString &name, const QString &type, Error *error = nullptr);
    // A schema compiled from \a bytes, not shared; \a label names it in errors.
    [[nodiscard]] static std::shared_ptr<const XMLSchema>
    fromData(const QByteArray &bytes, const QString &label, Error *error = nullptr);

    // Validates the document in the file at \a path (a resource path too).
    bool validateFile(const QString &path, Error *error = nullptr) const;
    // Validates the document read from \a device (open for reading) up to its end; \a label
    // names it in errors.
    bool validateStream(QIODevice *device, const QString &label, Error *error = nullptr) const;
    bool validateData(const QByteArray &bytes, const QString &label, Error *error = nullptr) const;
    // Validates the file at \a path as validateFile() does, on a thread of its own, while the
    // calling thread asks \a cancelled every few milliseconds. Once it answers true the call
    // returns at once with Error::userCancelled(): the validation stops reading at its next
    // block and releases what it holds (libxml2 keeps every key value of a large document)
    // after the call has returned, keeping \a schema alive until then. Without \a cancelled
    // it is validateFile().
    static bool validateFileUnlessCancelled(const std::shared_ptr<const XMLSchema> &schema,
                                            const QString &path,
                                            const std::function<bool()> &cancelled,
                                            Error *error = nullptr);
    // Validates a parsed document as it is (a fresh validation context each call); its
    // "xsi:schemaLocation" is never followed.
    bool validateDocument(const XMLDocument &document, const QString &label,
                          Error *error = nullptr) const;

    QString label() const;

private:
    explicit XMLSchema(std::unique_ptr<XMLSchemaPrivate> d);
    std::unique_ptr<XMLSchemaPrivate> d;
};

class XMLValidationRunPrivate;

/*!
    \brief The validation of one file against a schema on a thread of its own, started at once
    and waited for when its answer is needed, so that other work (the packing of an archive) runs
    beside it.

    wait() answers as XMLSchema::validateFile() would. It asks \a cancelled (when given) before it
    waits and every 5 ms while it does; once that answers true, wait() returns
    Error::userCancelled() at once. Cancelled, or dropped without a wait(), the run's file fails
    its next read, which ends the parse, and the thread frees libxml2's state (identity-constraint
    tables hold every key value of the document) and its reference to the schema by itself.
*/
class XMLValidationRun
{
public:
    [[nodiscard]] static std::unique_ptr<XMLValidationRun>
    start(std::shared_ptr<const XMLSchema> schema, const QString &path);
    ~XMLValidationRun();
    XMLValidationRun(const XMLValidationRun &) = delete;
    XMLValidationRun &operator=(const XMLValidationRun &) = delete;

    // Once per run.
    bool wait(const std::function<bool()> &cancelled, Error *error = nullptr);

private:
    XMLValidationRun();
    std::unique_ptr<XMLValidationRunPrivate> d;
};

namespace XML {
// Sets libxml2 up for the process; the start-up calls it before any thread runs, and every user
// of libxml2 in the platform calls it before its first use. Safe to call again. libxml2 is never
// torn down while the process runs.
void initializeParser();
} // namespace XML

} // namespace Platform
