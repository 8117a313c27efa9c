#pragma once

// An export of the test stores as the user gets it: the workbook written to a file by the
// spreadsheet export action (through the converter program), in a folder of the test's own, and
// that file read back by the system's Python (openpyxl, whose package it serves).

#include "ProjectDataFixture.h"

#include "Conversion/VKTConverter.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTExcelExportAction.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <string>

namespace ExportsTest {

class ExportFileFixture : public ProjectDataFixture
{
protected:
    // \a workbook written as the file \a name (\a format 0: XLSX, 1: CSV with ';' between the
    // fields) by the spreadsheet export action, with the built converter unless one is set; the
    // file's path, empty (and the test failed) when the action did not complete.
    QString writeSpreadsheet(const std::shared_ptr<VKTExcelExport> &workbook, quint64 format,
                             const QString &name)
    {
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        const QString target = m_files.filePath(name);
        const VKTActionResultPtr written = perform(std::make_shared<VKTExcelExportAction>(
            workbook, format, ';', QUrl::fromLocalFile(target)));
        const bool completed = written && written->hasCompleted();
        EXPECT_TRUE(completed) << (written ? written->error().debugDescription().toStdString()
                                           : std::string("no result"));
        return completed ? target : QString();
    }

    // What the system's Python prints, trimmed, running \a script with \a file as its argument;
    // a script that fails fails the test with what it wrote to its error output.
    static QString python(const QString &script, const QString &file)
    {
        QProcess process;
        process.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, file });
        EXPECT_TRUE(process.waitForFinished(60000));
        const QString printed = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return printed;
    }

private:
    QTemporaryDir m_files;
};

} // namespace ExportsTest
