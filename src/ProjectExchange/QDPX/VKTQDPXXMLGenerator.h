#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace Platform {
class XMLDocument;
}

class VKTHPRXTextSink;
class VKTQDPXDefinition;
class VKTQDPXExportSession;

/*!
    \brief The document writer of the REFI-QDA export: the declaration and the project element,
    streamed as UTF-8 into a file, then validated against the format's schema resource in one
    streaming pass. The document is never held whole, neither as text nor as a tree.

    The root names the public schema location of the standard after the namespace; the local
    schema is only what the validator compiles. A document the schema refuses is a failure (the
    log line "XML did not validate.\n%@" at Info), a missing schema resource is VKTErrorDomain
    175 naming the schema file.

    \note The export's thread; one writer serves one export.
*/
class VKTQDPXXMLGenerator
{
public:
    explicit VKTQDPXXMLGenerator(VKTQDPXExportSession &session);

    // Writes and validates the document at \a path (created or truncated).
    bool generateXML(const QString &path, Platform::Error *error);
    // Writes the document into \a sink, without validating it.
    void writeXML(VKTHPRXTextSink &sink);

    // Validates the file at \a path against the schema resource of \a definition.
    static bool validateFile(const QString &path, const VKTQDPXDefinition &definition,
                             Platform::Error *error);

    // The import's check of a parsed project file: sets the root's "xsi:schemaLocation" to the
    // namespace and the local schema resource ("%@ file://%@", the path percent-encoded),
    // replacing what the file named (the attribute stays), and validates the document against
    // that schema. False without touching \a error for a document without a root element;
    // false with the validator's error otherwise.
    static bool validateXML(Platform::XMLDocument &document, const VKTQDPXDefinition &definition,
                            Platform::Error *error);
    // "%@ file://%@": the namespace and the schema resource's percent-encoded path; the
    // namespace and "file://" alone when the resource is missing.
    static QString localSchemaLocation(const VKTQDPXDefinition &definition);

private:
    VKTQDPXExportSession &m_session;
};
