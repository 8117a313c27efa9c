#pragma once

#include "Actions/VKTAction.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <optional>

namespace Platform {
class ZipArchive;
}
class VKTActionProgressTask;

/*!
    \brief Writes the failure report of failed conversions to QHTML2: one zip archive with the
    source files of the failures, under "QHTML/" (failed in the QHTML step) and "generic/"
    (failed otherwise), and "DetailedErrors.txt", the text form of the detailed errors, which is
    also left in the folder.

    Files that no longer exist are skipped without a unit; a file of zero bytes gives no entry;
    links are never followed. The archive takes its name only when complete. Within one set the
    files come in path order. A backslash in a file name becomes "_" in its entry name (some
    unpackers take it for a folder separator, and the archive refuses it).

    Unchanged once written; Cancelled, or a failure with the file system's or the zip writer's
    error, otherwise.

    \note Needs neither a library nor a project context. Any thread (the pipeline's worker).
*/
class VKTCreateQHTMLConverterFeedbackMailAction : public VKTAction
{
public:
    // With an empty \a tempDirectory a new folder in the temporary folder, named by a new UUID
    // (readable by the user alone). No \a detailedErrors: no "DetailedErrors.txt".
    VKTCreateQHTMLConverterFeedbackMailAction(const QUrl &tempDirectory,
                                              const QSet<QUrl> &qhtmlFailureURLs,
                                              const QSet<QUrl> &genericFailureURLs,
                                              const std::optional<QVariantList> &detailedErrors,
                                              const QString &zipFileName);
    ~VKTCreateQHTMLConverterFeedbackMailAction() override;

    QUrl tempDirectory() const { return m_tempDirectory; }
    QUrl zipFile() const { return m_zipFile; }
    QSet<QUrl> qhtmlURLs() const { return m_qhtmlURLs; }
    QSet<QUrl> genericURLs() const { return m_genericURLs; }
    std::optional<QVariantList> detailedErrors() const { return m_detailedErrors; }

    bool requiresLibrary() const override;
    bool requiresProject() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    VKTActionResultPtr generateZipFile();

    // The platform's text form of a list ("(\n    a,\n    b\n)") with its backslash escapes
    // replaced, as "DetailedErrors.txt" holds it.
    static QString detailedErrorsText(const QVariantList &errors);

private:
    VKTActionResultPtr addFile(Platform::ZipArchive &zip, const QUrl &url, const QString &folder);

    QUrl m_tempDirectory;
    QUrl m_zipFile;
    QSet<QUrl> m_qhtmlURLs;
    QSet<QUrl> m_genericURLs;
    std::optional<QVariantList> m_detailedErrors;
    bool m_ownsTempDirectory = false;
    VKTActionProgressTask *m_task = nullptr;
};
