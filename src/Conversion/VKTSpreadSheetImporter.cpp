/*
 * Imports tables through the converter program, with a mode name that tells it which kind of table
 * to expect. For a spreadsheet, the first file that comes back is XML, which processXMLFile()
 * reads through parser callbacks: text gathers into a cell, cells into a row, and closed rows into
 * m_rows. The monitor is shared by the conversion and the read, so Cancel also stops the parser.
 * The code list, document group and survey importers stop after the conversion and leave the files
 * to the caller.
 */
#include "Conversion/VKTSpreadSheetImporter.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

QString localizedText(const char *text)
{
    return VKTLocalization::VKTLocalizedString(text, QString::fromUtf8(text));
}

} // namespace

VKTSpreadSheetImporter::VKTSpreadSheetImporter()
    : kRow(u"row"_s)
    , kColumn(u"col"_s)
{
    // The constant is in seconds, the setter takes milliseconds.
    setDefaultTimeLimitMilliseconds(SheetTimeLimitSeconds * 1000);
}

VKTSpreadSheetImporter::~VKTSpreadSheetImporter() = default;

bool VKTSpreadSheetImporter::convert(const QUrl &fileURL, QList<QUrl> *files,
                                     Platform::Error *error, QChar separator)
{
    // The base lets go of its monitor when the run ends; the read of the rows goes on with it.
    m_rowMonitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    const bool converted
        = VKTConverterImporter::convert(fileURL, files, error, separator, u"importExcel"_s,
                                        localizedText("Could not convert spreadsheet."));
    // Emptied even after a failed conversion, so rows of an earlier import never remain.
    // processXMLFile() itself only appends.
    m_rows.clear();
    bool result = converted;
    // Without a list, or with an empty one, there is nothing to read and the result of the
    // conversion stands.
    if (files && converted && !files->isEmpty())
        result = processXMLFile(files->first(), error);
    m_rowMonitor = nullptr;
    return result;
}

bool VKTSpreadSheetImporter::processXMLFile(const QUrl &fileURL, Platform::Error *error)
{
    // A read stopped in the middle of a row leaves half a row and some text behind, which must not
    // leak into this one.
    m_currentRow = {};
    m_currentCellText.clear();
    // A read on its own follows the current monitor for as long as it lasts, and no longer.
    const bool ownMonitor = !m_rowMonitor && VKTProgressMonitor::hasCurrentProgressMonitor();
    if (ownMonitor)
        m_rowMonitor = VKTProgressMonitor::currentProgressMonitor();
    Platform::XMLEventParser parser(*this);
    m_parser = &parser;
    Platform::Error parseError;
    const bool parsed = parser.parseFile(fileURL.toLocalFile(), &parseError);
    // The parser is a local object, so the pointer must not outlive this call.
    m_parser = nullptr;
    // Asked before the monitor is let go below, as the answer is needed after that.
    const bool cancelled = m_rowMonitor && m_rowMonitor->isCancelled();
    if (ownMonitor)
        m_rowMonitor = nullptr;
    if (parsed)
        return true;
    // A stop for Cancel keeps the rows read so far; the caller sees the cancelled monitor.
    if (cancelled && parseError.code() == Platform::XMLEventParserStoppedError)
        return true;
    return Platform::setError(
        error,
        Platform::Error::make(VKTErrorDomain, ImportFailedCode, parseError.localizedDescription()));
}

bool VKTSpreadSheetImporter::stopWhenCancelled(Platform::XMLEventParser &parser)
{
    if (!m_rowMonitor || !m_rowMonitor->isCancelled())
        return false;
    // The callers return at once on true, so the element at which the stop is noticed changes
    // nothing.
    parser.abort();
    return true;
}

void VKTSpreadSheetImporter::startElement(Platform::XMLEventParser &parser, const QString &name,
                                          const Platform::XMLAttributes &attributes)
{
    if (stopWhenCancelled(parser))
        return;
    if (name.compare(kRow, Qt::CaseInsensitive) == 0) {
        m_currentRow = {};
        // Unlike the element names, the value is compared with case: "TRUE" does not freeze the
        // row.
        m_currentRow.frozen = attributes.value(u"freeze") == u"true"_s;
    }
}

void VKTSpreadSheetImporter::endElement(Platform::XMLEventParser &parser, const QString &name)
{
    if (stopWhenCancelled(parser))
        return;
    if (name.compare(kColumn, Qt::CaseInsensitive) == 0) {
        // An empty cell is added too, so the cells after it keep their column index.
        m_currentRow.columns << m_currentCellText;
    } else if (name.compare(kRow, Qt::CaseInsensitive) == 0) {
        // A row counts only once it is closed, so a cancelled read keeps whole rows and drops the
        // one it was in.
        m_rows << m_currentRow;
        m_currentRow = {};
        if (m_rowMonitor)
            m_rowMonitor->updateTask(1);
    }
    m_currentCellText.clear();
}

void VKTSpreadSheetImporter::characters(Platform::XMLEventParser &, QStringView text)
{
    // Appends because a parser may deliver the text of one cell in several pieces.
    m_currentCellText += text;
}

bool VKTSpreadSheetImporter::cellIsPositive(const QString &cell, bool fallback)
{
    static const QStringList yes { u"yes"_s, u"y"_s,    u"j"_s,   u"\u2611"_s,
                                   u"1"_s,   u"true"_s, u"wahr"_s };
    static const QStringList no { u"no"_s, u"0"_s, u"n"_s, u"\u2610"_s, u"false"_s, u"falsch"_s };
    // The whole cell must match, ignoring case but not spaces: "WAHR" is true, while " yes" gives
    // the fallback. The positive words are tested first and win if a localized word is in both
    // groups.
    const QString text = cell.toLower();
    if (yes.contains(text) || text == localizedText("yes").toLower()
        || text == localizedText("true").toLower())
        return true;
    if (no.contains(text) || text == localizedText("no").toLower()
        || text == localizedText("false").toLower())
        return false;
    return fallback;
}

bool VKTCodelistImporter::convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error,
                                  QChar separator)
{
    // Set before the base starts, so that the limit already holds for this run.
    setDefaultTimeLimitMilliseconds(SheetTimeLimitSeconds * 1000);
    return VKTConverterImporter::convert(fileURL, files, error, separator, u"importCodeBook"_s,
                                         localizedText("Could not convert code list."));
}

bool VKTDocumentGroupsImporter::convert(const QUrl &fileURL, QList<QUrl> *files,
                                        Platform::Error *error, QChar separator)
{
    setDefaultTimeLimitMilliseconds(SheetTimeLimitSeconds * 1000);
    return VKTConverterImporter::convert(fileURL, files, error, separator,
                                         u"importDocumentGroups"_s,
                                         localizedText("Could not convert document groups file."));
}

bool VKTSurveyImporter::convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error,
                                QChar separator)
{
    setDefaultTimeLimitMilliseconds(SheetTimeLimitSeconds * 1000);
    return VKTConverterImporter::convert(fileURL, files, error, separator, u"survey"_s,
                                         localizedText("Could not convert survey."));
}
