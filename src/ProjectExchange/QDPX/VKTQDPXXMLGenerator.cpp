/*
 * Streams the project document into a file, then checks that file against the schema resource
 * named by the session's definition. generateXML runs the stages in order: writeXML sends the
 * declaration and the element tree through a sink, the sink is closed, and validateFile reads the
 * same path back. One session accompanies the whole writing stage, so the elements share its
 * state. validateXML serves a document already parsed in memory: it needs no session and changes
 * the document's root before validating.
 */
#include "ProjectExchange/QDPX/VKTQDPXXMLGenerator.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/XML/XMLDocument.h"
#include "Platform/XML/XMLSchema.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXErrorGenerator.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTQDPXProjectElements.h"

#include <QCoreApplication>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

void qdpxGeneratorTaskName(const char *english)
{
    // Without a current monitor the name is simply dropped, so writing and validating also work
    // where no progress is shown.
    if (VKTProgressMonitor::hasCurrentProgressMonitor())
        VKTProgressMonitor::currentProgressMonitor()->setTaskName(
            QCoreApplication::translate("VKTQDPXXMLGenerator", english));
}

} // namespace

VKTQDPXXMLGenerator::VKTQDPXXMLGenerator(VKTQDPXExportSession &session)
    : m_session(session)
{ }

void VKTQDPXXMLGenerator::writeXML(VKTHPRXTextSink &sink)
{
    qdpxGeneratorTaskName("Writing project section");
    if (VKTActionProgressTask *task = m_session.progressTask())
        task->advance(100);
    sink.append(u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"_s);
    VKTQDPXProjectElement(m_session.project()).writeQDPXML(m_session, sink, 0);
    // The elements are handed this same session while they are written, so this call has to follow
    // the complete tree.
    m_session.noteCommentsWithoutPlace();
}

bool VKTQDPXXMLGenerator::generateXML(const QString &path, Platform::Error *error)
{
    {
        // The inner scope ends the sink's life before validation opens the same path. A failed
        // close fails the export even when the whole document was appended, because the file may
        // then be incomplete.
        const auto sink = VKTHPRXTextSink::toFile(path, error);
        if (!sink)
            return false;
        writeXML(*sink);
        if (!sink->close(error))
            return false;
    }
    qdpxGeneratorTaskName("Validating project file…");
    return validateFile(path, m_session.definition(), error);
}

bool VKTQDPXXMLGenerator::validateFile(const QString &path, const VKTQDPXDefinition &definition,
                                       Platform::Error *error)
{
    Platform::Error schemaError;
    const auto schema = Platform::XMLSchema::forResource(VKTQDPXDefinition::schemaFileFolder()
                                                             + u'/' + definition.schemaFileName(),
                                                         definition.schemaFileType(), &schemaError);
    if (!schema) {
        // An unusable schema keeps its own error, while any other load failure is reported as a
        // schema that was not found, with its file name.
        if (schemaError.hasDomainAndCode(Platform::XMLErrorDomain,
                                         Platform::XMLSchemaUnusableError))
            return Platform::setError(error, schemaError);
        return Platform::setError(error,
                                  VKTQDPXErrorGenerator::VKTErrorForVKTErrorCode(
                                      VKTQDPXErrorCodeSchemaNotFound, definition.schemaFileName()));
    }
    Platform::Error validationError;
    if (schema->validateFile(path, &validationError))
        return true;
    TAVREL_LOG(lcProjectExchange, Info).noquote()
        << u"XML did not validate.\n%1"_s.arg(validationError.localizedDescription());
    return Platform::setError(error, validationError);
}

QString VKTQDPXXMLGenerator::localSchemaLocation(const VKTQDPXDefinition &definition)
{
    const QString path = Platform::Bundle::mainBundle().pathForResource(
        VKTQDPXDefinition::schemaFileFolder() + u'/' + definition.schemaFileName(),
        definition.schemaFileType());
    // The slash is exempt from encoding so that the path keeps its separators: "/a b/c" becomes
    // "/a%20b/c". Both values go in through one arg call, so a percent sign in either is not read
    // as a placeholder.
    return u"%1 file://%2"_s.arg(definition.xmlNameSpaceValue(),
                                 QString::fromLatin1(QUrl::toPercentEncoding(path, "/")));
}

bool VKTQDPXXMLGenerator::validateXML(Platform::XMLDocument &document,
                                      const VKTQDPXDefinition &definition, Platform::Error *error)
{
    if (!document.hasRootElement())
        return false;
    // The attribute is set before the schema is loaded, so the document stays changed even when
    // loading or validation fails.
    document.setRootAttribute(u"xsi:schemaLocation"_s, localSchemaLocation(definition));
    Platform::Error schemaError;
    const auto schema = Platform::XMLSchema::forResource(VKTQDPXDefinition::schemaFileFolder()
                                                             + u'/' + definition.schemaFileName(),
                                                         definition.schemaFileType(), &schemaError);
    // A missing schema resource is not told apart: nothing validates then.
    if (!schema)
        return Platform::setError(error, schemaError);
    return schema->validateDocument(document, u"project.qde"_s, error);
}
