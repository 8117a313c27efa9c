#pragma once

#include "Actions/VKTAction.h"

#include <QUrl>

class VKTActionProgressTask;

/*!
    \brief Converts a report file that exists (an XHTML report, the converter's report XML) into a
    word-processor document through the converter program's word writer (VKTWordWriter): format
    0 DOC, 1 DOCX, 2 PDF, 3 OpenDocument text, 4 HTML. Changes nothing in the project.

    A task of one unit, "Creating report…"; Unchanged when the document was written, Cancelled
    when the monitor was cancelled meanwhile, Failure with the writer's error. The converter
    writes beside the target under a name of its own, renamed onto the target only when it
    succeeded and no cancel came: a failed or cancelled export leaves the target as it was.
*/
class VKTWordExportAction : public VKTAction
{
public:
    // Both URLs are required.
    VKTWordExportAction(quint64 format, const QUrl &url, const QUrl &reportURL);
    ~VKTWordExportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    quint64 format() const { return m_format; }
    const QUrl &url() const { return m_url; }
    const QUrl &reportURL() const { return m_reportURL; }

    // The last step the report actions share: unless \a task is cancelled, one unit, the
    // conversion of \a reportURL into \a url, then one unit more; Cancelled, Failure with the
    // writer's error or Unchanged.
    static VKTActionResultPtr convertReport(VKTActionProgressTask &task, const QUrl &reportURL,
                                            const QUrl &url, quint64 format);

private:
    // The conversion into a file beside \a url, renamed onto it on success; Cancelled (the
    // file removed) when \a task is cancelled by then, whatever the converter answered.
    static VKTActionResultPtr convertIntoPlace(VKTActionProgressTask &task, const QUrl &reportURL,
                                               const QUrl &url, quint64 format);

    quint64 m_format;
    QUrl m_url;
    QUrl m_reportURL;
};
