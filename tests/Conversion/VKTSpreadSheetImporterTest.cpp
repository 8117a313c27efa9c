// The sheet importer's reading of the converter's row file (cells as the text since the last end
// tag, names in any case, the frozen header, faults that fail the read) and its yes-or-no
// reading of a cell.

#include "Conversion/VKTSpreadSheetImporter.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Writes small row files, lets the importer read them and compares the rows it collected; a second
// group checks how single cells are read as yes or no. A row case gives the XML, the expected
// cells, the frozen flags and whether the read should succeed. The cells and flags are parallel
// lists with one entry per row. Failed and cancelled reads are checked for what they leave behind
// as well as for their result.
struct RowFileCase
{
    const char *name;
    QByteArray xml;
    QList<QStringList> rows;
    QList<bool> frozen;
    bool succeeds = true;
};

TEST(VKTSpreadSheetImporterRows, AreReadFromTheRowFile)
{
    // Text gathers across start tags and is cleared at end tags. In the indented file the first
    // cell therefore holds the line breaks before the row and before the col as well as "a", and
    // the second only the one after the first cell's end tag. In the case with other elements, the
    // end of b throws "lostx" away, leaving "kept". A row counts once its end tag is reached: the
    // malformed file keeps "a", but its unfinished second row is missing. A row without cells
    // still counts.
    const QList<RowFileCase> cases {
        { "cells without white space between the tags",
          "<?xml version=\"1.0\"?><root><row freeze=\"true\"><col>Name</col><col>Stop</col></row>"
          "<row><col>and</col><col>yes</col></row></root>",
          { { u"Name"_s, u"Stop"_s }, { u"and"_s, u"yes"_s } },
          { true, false } },
        { "indentation belongs to the next cell",
          "<root>\n  <row>\n    <col>a</col>\n    <col>b</col>\n  </row>\n</root>",
          { { u"\n  \n    a"_s, u"\n    b"_s } },
          { false } },
        { "names in capitals or mixed case",
          "<ROOT><Row><COL>a</COL><cOl>b</cOl></Row><ROW><col>c</col></ROW></ROOT>",
          { { u"a"_s, u"b"_s }, { u"c"_s } },
          { false, false } },
        { "an empty cell adds an empty text",
          "<root><row><col/><col></col><col>x</col></row></root>",
          { { QString(), QString(), u"x"_s } },
          { false } },
        { "freeze in capitals does not freeze",
          "<root><row freeze=\"TRUE\"><col>a</col></row><row freeze=\"true\"/></root>",
          { { u"a"_s }, {} },
          { false, true } },
        { "other elements are ignored but end the gathered text",
          "<root><row>lost<b>x</b><col>kept</col></row></root>",
          { { u"kept"_s } },
          { false } },
        { "not well-formed: the rows before the fault stay, the read fails",
          "<root><row><col>a</col></row><row><col>b</row></root>",
          { { u"a"_s } },
          { false },
          false },
        { "a document type is refused",
          "<!DOCTYPE root [<!ENTITY e \"x\">]><root><row><col>&e;</col></row></root>",
          {},
          {},
          false },
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const RowFileCase &row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(u"rows.xml"_s);
        QFile file(path);
        // Every case reuses the same path, so the earlier contents must be cut off; otherwise a
        // shorter file would keep the tail of a longer one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.xml);
        // Closed before the importer opens the path, so that no data is still waiting in this
        // object's buffer.
        file.close();
        VKTSpreadSheetImporter importer;
        Platform::Error error;
        EXPECT_EQ(importer.processXMLFile(QUrl::fromLocalFile(path), &error), row.succeeds);
        QList<QStringList> cells;
        QList<bool> frozen;
        for (const VKTSpreadSheetRow &read : importer.rows()) {
            cells << read.columns;
            frozen << read.frozen;
        }
        EXPECT_EQ(cells, row.rows);
        EXPECT_EQ(frozen, row.frozen);
        // Holds after failed reads as well: the parser is let go whatever the outcome.
        EXPECT_EQ(importer.parser(), nullptr);
        if (!row.succeeds) {
            EXPECT_EQ(error.domain(), VKTErrorDomain);
            EXPECT_EQ(error.code(), 128);
            EXPECT_FALSE(error.localizedDescription().isEmpty());
        }
    }
}

TEST(VKTSpreadSheetImporterRows, AnUnreadableFileFailsAndACancelKeepsTheRowsRead)
{
    VKTSpreadSheetImporter importer;
    Platform::Error error;
    // A file that cannot be opened gives the same code as one that is not well-formed, so the code
    // alone does not tell the two apart.
    EXPECT_FALSE(importer.processXMLFile(QUrl::fromLocalFile(u"/nonexistent/rows.xml"_s), &error));
    EXPECT_EQ(error.code(), 128);
    EXPECT_TRUE(importer.rows().isEmpty());

    QTemporaryDir folder;
    const QString path = folder.filePath(u"rows.xml"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<root><row><col>a</col></row><row><col>b</col></row></root>");
    file.close();
    // Cancelled before the read: the first tag stops it, the read itself did not fail.
    VKTProgressMonitor monitor;
    // The importer is not handed the monitor; it finds the one that is current when the read
    // starts. This must therefore come before the read, and the monitor has to resign before the
    // later read that is meant to run without one.
    monitor.becomeCurrent();
    monitor.beginTask(2);
    monitor.cancel();
    VKTSpreadSheetImporter cancelled;
    // A cancelled read returns true with no rows, so a caller cannot tell it from a file without
    // rows by the result alone. The null pointer shows that the error argument may be left out.
    EXPECT_TRUE(cancelled.processXMLFile(QUrl::fromLocalFile(path), nullptr));
    EXPECT_TRUE(cancelled.rows().isEmpty());
    monitor.resignCurrent();
    // The monitor of that read is not kept: a later read without one reads every row.
    EXPECT_TRUE(cancelled.processXMLFile(QUrl::fromLocalFile(path), nullptr));
    EXPECT_EQ(cancelled.rows().size(), 2);
}

TEST(VKTSpreadSheetImporterCells, ReadAsYesOrNo)
{
    // The fallback is the answer for a cell that is not recognized. For the recognized ones it is
    // set to the opposite of the expected result, so a right answer cannot come from it. "ja" is
    // listed with both fallbacks and follows each, so it is not recognized although "j" is. Case
    // does not matter, but blanks do: " yes" is not trimmed. U+2611 is the checked box and U+2610
    // the empty one.
    const struct
    {
        QString cell;
        bool fallback;
        bool expected;
    } cases[] = {
        { u"yes"_s, false, true },    { u"Y"_s, false, true },      { u"j"_s, false, true },
        { u"\u2611"_s, false, true }, { u"1"_s, false, true },      { u"TRUE"_s, false, true },
        { u"WAHR"_s, false, true },   { u"no"_s, true, false },     { u"0"_s, true, false },
        { u"N"_s, true, false },      { u"\u2610"_s, true, false }, { u"False"_s, true, false },
        { u"falsch"_s, true, false }, { u"ja"_s, false, false },    { u"ja"_s, true, true },
        { u" yes"_s, false, false },  { QString(), true, true },    { u"2"_s, false, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.cell.toStdString());
        EXPECT_EQ(VKTSpreadSheetImporter::cellIsPositive(row.cell, row.fallback), row.expected);
    }
}

} // namespace
