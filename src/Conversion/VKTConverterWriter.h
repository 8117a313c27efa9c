#pragma once

#include "Conversion/VKTConverter.h"

#include <QUrl>

#include <functional>

/*!
    \brief The run the writers share (the spreadsheet writer, the report writer and the
    HTML-to-DOCX exporter): one child per file, its replies read with the writer's markers, and
    the outcome.

    A run answers true once the program has written the target: it replied "return: 0", nothing
    of a failure ("exceptionInfo:", the description of an "exception:", a launch that failed,
    the time limit) was recorded, and the target exists and is not empty. The program writes the
    file whole in the request folder and moves it beside the target when complete, so the
    target is never a half file and a failure keeps what was there.

    Cancel on the monitor ends the program (its group) and fails the run (error 262, "Import
    cancelled by user. (Error code: 262)"); the caller checks the monitor afterwards.

    A failure always has a description for the alert: the program's "exceptionInfo:" words with
    the code when nothing else described it, "Could not convert document." when it ended
    without a conclusive reply.

    \note One run at a time; the calling thread waits for the program's end.
*/
class VKTConverterWriter : public VKTConverter
{
public:
    ~VKTConverterWriter() override;

    // The file of the program's last accepted "url:" reply, else empty.
    QUrl outputFile() const;
    void setOutputFile(const QUrl &url);

protected:
    // The replies a writer reads, in the order it tests them.
    enum class Reply { Done, Exception, ExceptionInfo, URL, Return, Max };

    struct WriterRun
    {
        // Builds the arguments once the request folder is known.
        std::function<QStringList(const QString &requestFolder)> arguments;
        QUrl targetURL;
        // The warning a launch failure and an "exceptionInfo:" text are logged with ("%1").
        QString exceptionLogFormat;
        // The task name shown before the font-cache wait is put back after it.
        bool restoresTaskName = false;
    };

    VKTConverterWriter();

    // The whole run of one file; false with \a error filled. The target path of the run is
    // targetPath() meanwhile.
    bool runWriter(const WriterRun &run, Platform::Error *error);
    QString targetPath() const { return m_targetPath; }

    // The writer's markers in test order.
    virtual QList<Reply> replies() const = 0;
    // The description an "exception:" reply of \a number stores, or empty for none.
    virtual QString exceptionDescription(quint64 number) const;
    // Where the text of an "exceptionInfo:" reply starts after its marker (0: at once).
    virtual qsizetype exceptionInfoOffset() const { return 0; }
    // A "url:" reply that was accepted (outputFile() is set already).
    virtual void outputFileTaken(const QUrl &) { }
    // After the run, with the lock not held: \a written and the error handed back.
    virtual void runEnded(bool written, const Platform::Error &error, const QStringList &arguments);
    // Whether the writer keeps the child's output in completeOutput.
    virtual bool collectsOutput() const { return false; }

    void processOutput(const QString &text) override;
    void processErrorOutput(const QString &text) override;

private:
    void handleLine(const QString &line);
    // Whether the path of a "url:" reply names the target: no other file is one of this run.
    bool acceptsOutputFile(const QString &path) const;

    QUrl m_outputFile;
    QString m_targetPath;
    QString m_exceptionLogFormat;
};
