/*
 * Moves word lists between the project or a stop list and spreadsheet files, as three actions.
 * Each does its work in performWithContext() and reports progress and cancellation through a
 * VKTActionProgressTask; the two imports share readTransferRows() for loading the file. What a run
 * produces is kept in a member, and the imports hand it on in finishSuccessfully(), which has to
 * follow the run. The stored-list import creates objects in the project context, while the stop
 * list import merges into a private copy and replaces the list's entries at the end.
 */
#include "WordFrequencies/VKTWordListTransferActions.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequencies/VKTWordListNameRule.h"
#include "WordFrequencies/VKTWordTextRule.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The default row reader of both imports. *rows is written only after a successful conversion, so
// a failure leaves the caller's list as it was.
bool convertedRows(const QUrl &url, QChar separator, QList<VKTSpreadSheetRow> *rows,
                   Platform::Error *error)
{
    VKTSpreadSheetImporter importer;
    QList<QUrl> files;
    if (!importer.convert(url, &files, error, separator))
        return false;
    *rows = importer.rows();
    return true;
}

// Reads the file's rows in \a task (one unit): null when they were read, else the run's end
// ("cancelled" when the monitor was cancelled, else the reader's failure).
VKTActionResultPtr readTransferRows(const VKTWordListRowReader &reader, const QUrl &url,
                                    QChar separator, VKTActionProgressTask &task,
                                    QList<VKTSpreadSheetRow> *rows)
{
    Platform::Error error;
    const bool read = reader(url, separator, rows, &error);
    task.advance();
    // Cancellation is looked at before the read result, so a reader that failed after a cancel
    // ends as "cancelled" and not as an error.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    if (!read)
        return VKTActionResult::failureWithError(error);
    return nullptr;
}

} // namespace

// --- Export ---

VKTExportWordListAction::VKTExportWordListAction(VKTWordList *wordList)
    : m_id(wordList ? wordList->objectID() : Platform::ObjectID())
{
    // The initializer has already run by now, which is why it tests the pointer itself before
    // asking for the objectID.
    TAVREL_PARAMETER_ASSERT(wordList);
}

QString VKTExportWordListAction::className() const
{
    return u"VKTExportWordListAction"_s;
}

VKTActionResultPtr VKTExportWordListAction::performWithContext(VKTActionContext &context)
{
    Platform::Error error;
    // The action keeps only the ID and looks the list up again in the context of the run. A list
    // that is gone, or an object of another class, gives null and ends the run.
    auto *list
        = dynamic_cast<VKTWordList *>(context.projectContext()->existingObjectWithID(m_id, &error));
    if (!list)
        return VKTActionResult::failureWithError(error);
    VKTActionProgressTask task(VKTWordFrequenciesSupport::currentMonitor(), 2,
                               VKTWordFrequenciesSupport::localized("Exporting Wordlist…"));
    VKTWordListSheet::XML xml = VKTWordListSheet::xmlForWordList(*list);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    // Stored only after the first cancel check, so a run cancelled while the XML was being built
    // does not set m_xml.
    m_xml = std::move(xml);
    task.advance();
    return task.isCancelled() ? VKTActionResult::cancelled() : VKTActionResult::unchanged();
}

// --- Import into a stored list ---

VKTImportWordListAction::VKTImportWordListAction(const QUrl &URL, QChar separator)
    : m_url(URL)
    , m_separator(separator)
    , m_reader(convertedRows)
{
    TAVREL_PARAMETER_ASSERT(!URL.isEmpty());
}

QString VKTImportWordListAction::className() const
{
    return u"VKTImportWordListAction"_s;
}

VKTActionResultPtr VKTImportWordListAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTActionProgressTask task(VKTWordFrequenciesSupport::currentMonitor(), 3,
                               VKTWordFrequenciesSupport::localized("Importing Stop or Go List…"));
    QList<VKTSpreadSheetRow> rows;
    // A non-null result means the run is over; null means the rows are ready.
    if (VKTActionResultPtr end = readTransferRows(m_reader, m_url, m_separator, task, &rows))
        return end;
    task.advance();
    if (rows.isEmpty())
        return VKTActionResult::unchanged();

    // The list is inserted before its rows are read because VKTWordTextRule needs a list to check
    // against. It has no words yet, so repeats within the file are caught by readRows() and not by
    // the rule.
    VKTWordList *list = VKTWordList::insertInManagedObjectContext(&projectContext);
    VKTWordListSheet::Content content;
    {
        VKTActionProgressTask rowTask(VKTWordFrequenciesSupport::currentMonitor(),
                                      quint64(rows.size()));
        const VKTWordTextRule rule(list);
        // The rule cleans each text in place and its error is dropped: a row with an invalid word
        // is skipped and does not fail the import.
        content = VKTWordListSheet::readRows(
            rows, [&rule](QString &text) { return rule.validateText(text, nullptr); });
        rowTask.advance(quint64(rows.size()));
        if (rowTask.isCancelled())
            return VKTActionResult::cancelled();
    }
    if (content.words.isEmpty()) {
        // Takes back the list inserted above, so that a file without usable words leaves no empty
        // list behind.
        projectContext.deleteObject(list);
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, VKTErrorCodeWordListImportEmpty,
            VKTWordFrequenciesSupport::localized("Unable to import stop or go list"),
            { { Platform::LocalizedRecoverySuggestionErrorKey,
                VKTWordFrequenciesSupport::localized("List is empty or corrupt") } }));
    }
    // Built with the new list, so the list itself never counts as the owner of the name.
    const VKTWordListNameRule nameRule(list);
    // A missing name and one that cleans to nothing both end up empty here, and the file name
    // steps in without its last suffix: "german.v2.csv" gives "german.v2".
    QString base = content.name ? VKTWordListNameRule::cleanNameForName(*content.name) : QString();
    if (base.isEmpty())
        base = QFileInfo(m_url.path()).completeBaseName();
    list->setName(nameRule.newUnqiueNameWithBaseName(base));
    list->setTypeValue(content.type);
    list->setPlainTextComment(content.comment.value_or(QString()));
    // Word objects are made only now, when the content is known to have at least one word.
    for (const VKTWordListSheet::Word &entry : content.words) {
        VKTWord *word = VKTWord::insertInManagedObjectContext(&projectContext);
        word->setText(entry.text);
        word->setEnabledValue(entry.enabled);
        word->setRegularExpressionValue(entry.regularExpression);
        if (entry.comment)
            word->setPlainTextComment(*entry.comment);
        word->setWordList(list);
    }
    // Only the ID is kept for finishSuccessfully(), which fetches the list again from the context
    // it is given.
    m_created = list->objectID();
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(VKTWordFrequenciesSupport::localized("Import Stop or Go List"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTImportWordListAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &context)
{
    // Cleared first, so wordList() returns null after a failed run. An empty sheet also ends here
    // with null, since m_created was never set.
    m_output = nullptr;
    if (!successfully || m_created.isNull())
        return VKTActionResult::unchanged();
    Platform::Error error;
    m_output = dynamic_cast<VKTWordList *>(
        context.projectContext()->existingObjectWithID(m_created, &error));
    return m_output ? VKTActionResult::unchanged() : VKTActionResult::failureWithError(error);
}

// --- Import into a stop list ---

VKTImportStopListAction::VKTImportStopListAction(std::shared_ptr<VKTStopList> stopList,
                                                 const QUrl &URL)
    : m_stopList(std::move(stopList))
    , m_url(URL)
    , m_reader(convertedRows)
{
    TAVREL_PARAMETER_ASSERT(!URL.isEmpty());
    // Tests the member, because the parameter was moved from in the initializer and is empty by
    // now. The copy of the entries below needs this check first, so it is made in the body.
    TAVREL_PARAMETER_ASSERT(m_stopList);
    // The entries as they are now: the run never reads the list itself, which the main thread
    // may change meanwhile.
    m_words = m_stopList->words();
}

QString VKTImportStopListAction::className() const
{
    return u"VKTImportStopListAction"_s;
}

VKTActionResultPtr VKTImportStopListAction::performWithContext(VKTActionContext &context)
{
    // Drops the result of an earlier run, so that finishSuccessfully() can apply only what this
    // run merged.
    m_merged.reset();
    VKTActionProgressTask task(VKTWordFrequenciesSupport::currentMonitor(), 2,
                               VKTWordFrequenciesSupport::localized("Importing Stoplist…"));
    QList<VKTSpreadSheetRow> rows;
    if (VKTActionResultPtr end = readTransferRows(m_reader, m_url, m_separator, task, &rows))
        return end;
    if (rows.isEmpty())
        return VKTActionResult::unchanged();
    // Read once before the loop, so that all rows of a file are merged under the same setting.
    const bool overwrite = VKTApplicationState::sharedInstance().overwriteStoplist();
    const qsizetype f = VKTWordListSheet::detectFirstColumnIn(rows);
    QList<VKTStopWord> working = m_words;
    // The first entry of each word and regex flag, as wordWithWord() finds it: one look-up per
    // row however long the list grows.
    QHash<std::pair<QString, bool>, qsizetype> positions;
    positions.reserve(working.size() + rows.size());
    // Walks backwards so that the earliest entry is written last and wins: with the same word and
    // flag at 1 and 4, the position kept is 1.
    for (qsizetype index = working.size() - 1; index >= 0; --index)
        positions[{ working.at(index).word, working.at(index).regex }] = index;
    bool changed = false;
    VKTActionProgressTask rowTask(VKTWordFrequenciesSupport::currentMonitor(),
                                  quint64(rows.size()));
    for (const VKTSpreadSheetRow &row : rows) {
        const QStringList &c = row.columns;
        // The header is known by its second and third titles alone; the first cell is not
        // compared.
        const bool header = c.size() > f + 2 && c.at(f + 1) == VKTStoplistRegexKey
            && c.at(f + 2) == VKTStoplistEnabledKey;
        if (!c.isEmpty() && !row.frozen && !header && c.size() > f && !c.at(f).isEmpty()) {
            // Missing cells get defaults: a row with just "foo" becomes an enabled plain word with
            // an empty comment.
            const VKTStopWord read {
                c.at(f),
                c.size() > f + 1 && VKTSpreadSheetImporter::cellIsPositive(c.at(f + 1), false),
                c.size() <= f + 2 || VKTSpreadSheetImporter::cellIsPositive(c.at(f + 2), true),
                c.size() > f + 3 ? c.at(f + 3) : u""_s,
            };
            const auto found = positions.constFind({ read.word, read.regex });
            if (found == positions.cend()) {
                // The size before the append is the index of the new entry. Recording it lets a
                // later row with the same word and flag find this one instead of adding it twice.
                positions.insert({ read.word, read.regex }, working.size());
                working.append(read);
                changed = true;
            } else if (overwrite) {
                // The word and regex flag stay untouched, since they are the key under which
                // positions holds this entry.
                VKTStopWord &entry = working[*found];
                entry.enabled = read.enabled;
                entry.comment = read.comment;
                changed = true;
            }
        }
        // Skipped rows advance too, because the task was set up with the count of all rows.
        rowTask.advance();
        if (rowTask.isCancelled())
            return VKTActionResult::cancelled();
    }
    if (!changed)
        return VKTActionResult::unchanged();
    // Set only when every row was handled and something changed, so a cancelled run leaves
    // m_merged empty and the stop list is not touched.
    m_merged = std::move(working);
    return VKTActionResult::success();
}

VKTActionResultPtr VKTImportStopListAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &context)
{
    Q_UNUSED(context);
    // One step on the main thread, and only for a run that completed.
    if (successfully && m_merged)
        m_stopList->setWords(*m_merged);
    m_merged.reset();
    return VKTActionResult::unchanged();
}
