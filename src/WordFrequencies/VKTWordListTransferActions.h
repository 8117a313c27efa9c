#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "WordFrequencies/VKTStopList.h"
#include "WordFrequencies/VKTWordListSheet.h"

#include <QChar>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class VKTSpreadSheetRow;
class VKTWordList;

// The code of VKTErrorDomain for a spreadsheet without a usable word.
inline constexpr qint64 VKTErrorCodeWordListImportEmpty = 277;

// Reads the rows of the spreadsheet file at \a url (csv cells split at \a separator); false
// with \a error when it cannot. The default converts through the converter program.
using VKTWordListRowReader = std::function<bool(
    const QUrl &url, QChar separator, QList<VKTSpreadSheetRow> *rows, Platform::Error *error)>;

/*!
    \brief Writes one stored word list as a workbook sheet (VKTWordListSheet) for the
    spreadsheet export; changes nothing ("unchanged", or "cancelled").
*/
class VKTExportWordListAction : public VKTProjectAction
{
public:
    // \a wordList required.
    explicit VKTExportWordListAction(VKTWordList *wordList);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // After a run that completed: the sheet, its rows (4 and one per word) and columns (4).
    const std::optional<VKTWordListSheet::XML> &excelXML() const { return m_xml; }

private:
    Platform::ObjectID m_id;
    std::optional<VKTWordListSheet::XML> m_xml;
};

/*!
    \brief Makes a new stored word list from a spreadsheet file: its type, name and comment from
    the list row (else a stop list named after the file), its words from the word rows (each
    cleaned and checked by the word rule, a text met twice taken once). No usable word: the list
    is not made, and the action fails with 277 "Unable to import stop or go list" / "List is
    empty or corrupt". An empty sheet is "unchanged". One undo step, "Import Stop or Go List".
*/
class VKTImportWordListAction : public VKTProjectAction
{
public:
    VKTImportWordListAction(const QUrl &URL, QChar separator);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // After a successful run: the new list in the main context; null otherwise.
    VKTWordList *wordList() const { return m_output; }
    void setRowReader(VKTWordListRowReader reader) { m_reader = std::move(reader); }

private:
    QUrl m_url;
    QChar m_separator;
    VKTWordListRowReader m_reader;
    Platform::ObjectID m_created;
    VKTWordList *m_output = nullptr;
};

/*!
    \brief Merges a spreadsheet in the stop list's own layout (VKTStopList::XMLString: word,
    regex, enabled, comment) into a stop list: new entries are appended, entries found by word
    and regex flag get the file's flags and comment only while "VKTOverwriteStoplist" is on.

    The action works on a copy of the list's entries taken when it is made, and the list takes
    the merged entries in one step on the main thread when the run succeeded; a cancelled or
    failed run leaves the list as it was. Not undoable.
*/
class VKTImportStopListAction : public VKTProjectAction
{
public:
    // \a stopList required; the separator starts as none.
    VKTImportStopListAction(std::shared_ptr<VKTStopList> stopList, const QUrl &URL);
    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    void setSeparator(QChar separator) { m_separator = separator; }
    void setRowReader(VKTWordListRowReader reader) { m_reader = std::move(reader); }

private:
    std::shared_ptr<VKTStopList> m_stopList;
    QList<VKTStopWord> m_words;
    std::optional<QList<VKTStopWord>> m_merged;
    QUrl m_url;
    QChar m_separator;
    VKTWordListRowReader m_reader;
};
