#pragma once

#include "Actions/VKTAction.h"
#include "Conversion/VKTSpreadsheetImporting.h"
#include "DataImport/VKTImportStoredFiles.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <thread>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class XMLEventHandler;
class XMLEventParser;
} // namespace Platform

class VKTContentHandle;
class VKTConverterImporter;
class VKTProgressMonitor;
class VKTProject;
class VKTTag;
class VKTTextImportHelper;
class VKTUser;

/*!
    \brief The base of the project actions that read outside data into the open project (surveys,
    code lists, document groups, reference-manager records, transcripts, tweets): the state every
    run shares and the services the concrete imports call.

    A concrete import sets the project, the source file and its converter importer in its
    constructor; the import commands hand it the encoding and separator they found
    (VKTSpreadsheetImporting, passed on to the importer; nothing happens without one); the
    pipeline validates (the project must be found in the run's project context) and performs it.

    Services: convertText() (plain text to a validated QHTML2 page, VKTPlainTextQHTML2's import
    form), SHA1() (40 lower-case hex digits), enforceNamingRules() (line breaks to one blank and
    trimmed, then control and the 13 invisible characters removed), textImportHelper() (made on
    first use), parseConverterXML() (a converter's XML read by the import's reader, whose
    callbacks stop the parse through stopWhenCancelled() or an abort result).

    What the converter wrote is outside data too. converterResultFile() takes a path named in
    its XML only when it is a regular file, not a link, whose canonical path lies in the run's
    request folder; anything else fails with 262 (dataFailure(), also the answer to every other
    fault of the data a reader finds: a reader never asserts on input). endConverterRun()
    removes the request folder with everything in it; every run calls it when it has read the
    converter's files. The folder leaves its place at once and its files go on a thread of their
    own while the run goes on (its syncs and saves); finishSuccessfully() and the action's end
    wait until they are gone.

    The content files a run places in the library (every content its library context inserted,
    and what the import notes itself) are noted in storedFiles(); when the run does not complete
    (a failure or a cancel), finishSuccessfully() removes them, so that a failed or cancelled
    import leaves the library's folder as it was; a content file that a content saved in the
    library's store names by then (another window's run of the same library) stays.

    \note Thread: performed on the project's background queue; the parser calls back on it.
*/
class VKTImportDataAction : public VKTProjectAction, public VKTSpreadsheetImporting
{
public:
    static constexpr qint64 DataErrorCode = 262;
    static constexpr qint64 ReportErrorCode = 261;

    ~VKTImportDataAction() override;

    // The project must be found in the run's project context (by its object identity).
    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    // The concrete import's run (performImport()), after which every content the run's library
    // context inserted (through any step: contents, lookup tables, pictures) is noted in
    // storedFiles().
    VKTActionResultPtr performWithContext(VKTActionContext &context) final;
    // A run that did not complete removes the content files it placed; the request folder goes
    // either way. Subclasses that override it call it.
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;

    // VKTSpreadsheetImporting: handed to the importer (none: nothing happens).
    void setEncodingToConverterEncoding(quint64 codePage) override;
    void setEncodingToStringEncoding(quint64 encoding) override;
    void setSeparator(char separator) override { m_separator = separator; }
    char separator() const { return m_separator; }

    // The validated QHTML2 page of a plain text; nothing with the validator's error.
    static std::optional<QString> convertText(const QString &text,
                                              Platform::Error *error = nullptr);
    static QString SHA1(const QByteArray &data);
    static QString enforceNamingRules(const QString &string);

    // The text of \a english in the user's language; with "%llu" replaced by \a code.
    static QString localized(const char *english);
    static QString localizedWithCode(const char *english, qint64 code);
    // Whether the element \a name is \a element, in any case.
    static bool isElement(const QString &name, const char *element);

    // \a format with each "%@" replaced by the next of \a values, in one pass (a value holding
    // "%@" stays as it is).
    static QString formatted(const QString &format, const QStringList &values);

    // A failure of the data read: VKTErrorDomain 262 with \a description.
    static Platform::Error dataError(const QString &description);
    static VKTActionResultPtr dataFailure(const QString &description);

    // Stores \a data as a QHTML2 content ("html") through the create-content-handles step run in
    // \a context: \a handle is the step's handle, its files noted in \a storedFiles (when given).
    // A step that does not complete gives its result as it is, with an Info line "create content
    // handles failed: …". The original path is the caller's to set.
    static VKTActionResultPtr storeQHTML2Content(VKTActionContext &context, const QByteArray &data,
                                                 VKTImportStoredFiles *storedFiles,
                                                 VKTContentHandle **handle);

    VKTTextImportHelper &textImportHelper();
    void setTextImportHelper(std::unique_ptr<VKTTextImportHelper> helper);

    VKTProject *project() const { return m_project; }
    void setProject(VKTProject *project);
    const QUrl &URL() const { return m_URL; }
    void setURL(const QUrl &URL) { m_URL = URL; }
    VKTProgressMonitor *monitor() const { return m_monitor; }
    void setMonitor(VKTProgressMonitor *monitor) { m_monitor = monitor; }
    VKTUser *user() const { return m_user; }
    void setUser(VKTUser *user) { m_user = user; }
    Platform::XMLEventParser *parser() const { return m_parser; }
    void setParser(Platform::XMLEventParser *parser) { m_parser = parser; }
    VKTActionContext *actionContext() const { return m_actionContext; }
    void setActionContext(VKTActionContext *context) { m_actionContext = context; }
    QHash<QString, VKTTag *> &tags() { return m_tags; }
    const QHash<QString, VKTTag *> &tags() const { return m_tags; }
    QHash<QString, VKTContentHandle *> &contentHandles() { return m_contentHandles; }
    VKTTag *currentTag() const { return m_currentTag; }
    void setCurrentTag(VKTTag *tag) { m_currentTag = tag; }
    const VKTActionResultPtr &abortedByActionResult() const { return m_abortedByActionResult; }
    void setAbortedByActionResult(VKTActionResultPtr result);
    VKTConverterImporter *importer() const { return m_importer.get(); }
    VKTImportStoredFiles &storedFiles() { return m_storedFiles; }

    // The file a converter's XML names at \a path (relative: in the request folder), canonical,
    // when it lies in the run's request folder as a regular file; else nothing with 262.
    std::optional<QString> converterResultFile(const QString &path,
                                               Platform::Error *error = nullptr) const;
    // Removes the importer's request folder (its files have been read).
    void endConverterRun();
    // Waits until the request folders endConverterRun() removes are gone.
    void waitForRequestFolderRemoval();

    // Reads the converter's XML file at \a path with \a handler (parser() while it reads). A
    // parse that fails without an abort result (not well-formed) fails with the parser's error;
    // false with the abort result's error when the reading failed or was cancelled.
    bool parseConverterXML(Platform::XMLEventHandler &handler, const QString &path,
                           Platform::Error *error);
    // False with the abort result's error when the reading failed or was cancelled.
    bool readingCompleted(Platform::Error *error) const;
    // From a reader's callback: when the run's monitor is cancelled, the abort result becomes
    // Cancelled and \a parser stops (true).
    bool stopWhenCancelled(Platform::XMLEventParser &parser);

    // The rows of what the run skipped or could not read in full (title: the source file's
    // name).
    const QList<VKTConversionResult> &report() const { return m_report; }
    // A row titled \a title (none: the source file's name).
    void addReportRow(int status, const QString &description, const QString &title = {});
    void clearReport() { m_report.clear(); }
    // A completed \a result of a run that made something and has rows becomes Mixed: 261 with
    // \a description and the rows under VKTConversionSummaryKey; any other result as it is.
    VKTActionResultPtr resultWithReport(const VKTActionResultPtr &result, bool madeSomething,
                                        const QString &description) const;

protected:
    // The reading of the concrete import.
    virtual VKTActionResultPtr performImport(VKTActionContext &context) = 0;

    // \a project of any context (the main one, as a command makes it).
    VKTImportDataAction(VKTProject *project, const QUrl &URL,
                        std::unique_ptr<VKTConverterImporter> importer = {});

    // The project of the run's project context; none with the lookup's error.
    VKTProject *projectInContext(VKTActionContext &context, Platform::Error *error) const;
    // The run's monitor (the current one, else none), its task of \a steps named \a taskName
    // begun.
    VKTProgressMonitor *beginMonitoredRun(quint64 steps, const QString &taskName);
    // The end of a run begun with beginMonitoredRun(): the request folder removed, the monitor's
    // task ended; \a result as it is.
    VKTActionResultPtr endMonitoredRun(VKTActionResultPtr result);
    // A conversion that failed: Cancelled (also the abort result) when the run's monitor is
    // cancelled, else \a failure, with an Info line "<what> conversion failed: <error>".
    VKTActionResultPtr conversionFailed(const Platform::Error &error, const QString &what,
                                        VKTActionResultPtr failure);
    // The start of a run over the files the user chose: the project of the run's project context
    // becomes project() (none: a failure with the lookup's error), the run's monitor begins
    // \a steps named \a taskName, the check-or-create-user step runs (its user becomes user(); a
    // step that does not complete ends the run with its result as it is), a cancel ends it, and
    // one step is done. Nothing when the run goes on, else the run's result.
    VKTActionResultPtr beginFileRun(VKTActionContext &context, quint64 steps,
                                    const QString &taskName);
    // Whether the run's monitor is cancelled (none: never).
    bool runCancelled() const;
    // One step of the run's task done.
    void advanceRun();
    // The name of what the file at \a url becomes: its file name, extension and all (not made
    // unique), else the unique name that the name rule of \a entityType gives in \a context.
    static QString nameOfFile(const QUrl &url, quint64 entityType,
                              Platform::ManagedObjectContext &context);
    // The finish of a run that made \a objects in its project context, after the base's own:
    // they become the same objects of the context the run finishes in (the main one), or none
    // when the run did not complete (Unchanged either way); a failure with the lookup's error,
    // the list empty, when one is missing there.
    template<class T>
    VKTActionResultPtr finishWithMadeObjects(bool successfully, VKTActionContext &context,
                                             QList<T *> &objects)
    {
        QList<Platform::ManagedObject *> made(objects.cbegin(), objects.cend());
        const VKTActionResultPtr result = finishWithMadeManagedObjects(successfully, context, made);
        objects.clear();
        for (Platform::ManagedObject *object : std::as_const(made))
            objects.append(static_cast<T *>(object));
        return result;
    }
    // The check-or-create-user step for \a project, run in \a context; its user becomes user().
    // A cancel is its result as it is; any other fault fails with \a code and \a description,
    // the step's error underneath.
    VKTActionResultPtr checkOrCreateUser(VKTActionContext &context, VKTProject *project,
                                         qint64 code, const QString &description);

    // The fields the concrete imports read and write directly.
    VKTActionResultPtr actionResult;
    bool touched = false;
    QString kCode;

private:
    // finishWithMadeObjects() over the objects as managed objects.
    VKTActionResultPtr finishWithMadeManagedObjects(bool successfully, VKTActionContext &context,
                                                    QList<Platform::ManagedObject *> &objects);

    std::unique_ptr<VKTConverterImporter> m_importer;
    char m_separator = 0;
    Platform::ObjectID m_projectID;
    VKTProject *m_project = nullptr;
    std::unique_ptr<VKTTextImportHelper> m_textImportHelper;
    VKTProgressMonitor *m_monitor = nullptr;
    VKTUser *m_user = nullptr;
    QUrl m_URL;
    Platform::XMLEventParser *m_parser = nullptr;
    QHash<QString, VKTTag *> m_tags;
    QHash<QString, VKTContentHandle *> m_contentHandles;
    VKTTag *m_currentTag = nullptr;
    VKTActionResultPtr m_abortedByActionResult;
    VKTActionContext *m_actionContext = nullptr;
    VKTImportStoredFiles m_storedFiles;
    std::thread m_requestFolderRemoval;
    QList<VKTConversionResult> m_report;
};
