#pragma once

#include "Actions/VKTAction.h"

#include <QUrl>

#include <chrono>

class VKTProject;

/*!
    \brief A stylesheet report: writes the project as legacy project XML (VKTXMLExportAction,
    with the option bits as given) into a temporary file, applies the XSLT stylesheet at
    stylesheetURL() to it (Platform::XSLTransform: EXSLT, no file writes, no network, reads only
    beside the stylesheet, bounded recursion, a time limit) and writes the result where URL()
    says. Changes nothing in the project; the undo name is "Export Report".

    The stylesheet URL is a file URL or a "qrc:" URL of the program's resources; it is read
    through QFile. The page is written to a temporary file beside the target and renamed onto
    it, so the target is either the new page or as it was.

    Results: Success once the page is written; the XML export's own result when it did not
    complete; Cancelled when the progress monitor was cancelled (during the transform the
    watchdog stops it and nothing is written); Failure with the error of whatever failed
    otherwise: a stylesheet that cannot be read or compiled, an input that cannot be parsed, a
    transform that fails, is refused something or runs over the time limit, a page that is empty
    or cannot be written, no URL. The temporary XML is removed in every case.

    \note Thread: the action's context's queue.
*/
class VKTReportExportAction : public VKTProjectAction
{
public:
    // \a project and \a stylesheetURL are required.
    VKTReportExportAction(const QUrl &URL, VKTProject *project, const QUrl &stylesheetURL,
                          quint64 options);
    ~VKTReportExportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const QUrl &URL() const { return m_URL; }
    VKTProject *project() const { return m_project; }
    const QUrl &stylesheetURL() const { return m_stylesheetURL; }
    quint64 options() const { return m_options; }

    // The path QFile reads \a url from: a local file's path, ":/…" for a "qrc:" URL; empty for
    // any other URL.
    static QString pathOfURL(const QUrl &url);

    // How long a transform may run (tests shorten it).
    static std::chrono::milliseconds transformTimeLimit();
    static void setTransformTimeLimit(std::chrono::milliseconds limit);

private:
    QUrl m_URL;
    VKTProject *m_project;
    QUrl m_stylesheetURL;
    quint64 m_options;
};
