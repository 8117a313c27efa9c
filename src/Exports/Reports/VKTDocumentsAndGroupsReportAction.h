#pragma once

#include "Actions/VKTAction.h"

#include <QByteArray>
#include <QUrl>

namespace Platform {
class Error;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief A list of the project's documents (by number, then name) in the converter's report
    XML, converted by the word writer into a document at url() (formats as VKTWordExportAction).
    Changes nothing in the project.

    The XML is US-ASCII: every other character is one numeric character reference, and a
    character XML cannot hold is U+FFFD. It goes into a new owner-only temporary file that is
    handed to the converter only when wholly written and synced, and removed after the
    conversion. A task of two units, "Generating report…", as the hierarchical report action.
*/
class VKTDocumentsAndGroupsReportAction : public VKTProjectAction
{
public:
    // The URL is required.
    VKTDocumentsAndGroupsReportAction(quint64 format, const QUrl &url);
    ~VKTDocumentsAndGroupsReportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    quint64 format() const { return m_format; }
    const QUrl &url() const { return m_url; }

    // The report XML of the documents of \a context; empty with \a error when the XML writer
    // failed.
    static QByteArray reportXML(Platform::ManagedObjectContext &context, Platform::Error *error);

private:
    quint64 m_format;
    QUrl m_url;
};
