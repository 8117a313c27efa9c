/*
 * Imports a list of files as memos of a project, one memo for each file. performImport() reads a
 * file, derives its plain text, stores its content and then makes the memo that ties these
 * together, asking after the storing and after the making whether the run was cancelled. The first
 * failure or cancel ends the whole run. The memos are published in m_memos once the last file is
 * through, and finishSuccessfully() hands that list on.
 */
#include "DataImport/VKTDirectMemoImportAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverterImporter.h"
#include "DataImport/VKTDirectTextDocumentImportAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

// value(0) gives an empty URL for an empty list, where an index would be out of range.
// performImport() asserts that there is at least one.
VKTDirectMemoImportAction::VKTDirectMemoImportAction(VKTProject *project, const QList<QUrl> &URLs)
    : VKTImportDataAction(project, URLs.value(0))
    , m_URLs(URLs)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
}

VKTDirectMemoImportAction::~VKTDirectMemoImportAction() = default;

QString VKTDirectMemoImportAction::className() const
{
    return u"VKTDirectMemoImportAction"_s;
}

// Takes the text from an HTML lookup table computed over the parsed bytes. Input that gives no
// page, body or table yields an empty string, and the import goes on with that as the memo's plain
// text.
QString VKTDirectMemoImportAction::plainTextOfHTML(const QByteArray &bytes)
{
    const std::unique_ptr<Platform::DOM::Document> page
        = Platform::DOM::HTMLParser::parseDocument(QString::fromUtf8(bytes));
    if (!page || !page->body())
        return {};
    const auto table
        = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*page));
    return table ? table->string() : QString();
}

VKTActionResultPtr VKTDirectMemoImportAction::performImport(VKTActionContext &context)
{
    TAVREL_ASSERT(!m_URLs.isEmpty(), u"No URLs given."_s);
    // Cleared first so that a run ending early leaves an empty list, not the memos of a run before
    // it.
    m_memos.clear();
    // Taken once, so the memos of one run carry the same creation date.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    // Two units for each file, one once its content is stored and one once its memo is made, and
    // one more for the run: three files give 7, of which the loop advances 6. A result returned
    // here is passed on directly; the later returns go through endMonitoredRun().
    if (const VKTActionResultPtr ended
        = beginFileRun(context, 2 * quint64(m_URLs.size()) + 1, localized("Importing memo(s)…")))
        return ended;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();

    QList<VKTMemo *> made;
    for (const QUrl &url : std::as_const(m_URLs)) {
        if (monitor())
            monitor()->setTaskName(formatted(localized("Import memo \"%@\""), { url.fileName() }));
        Platform::Error error;
        const std::optional<QByteArray> bytes
            = VKTDirectTextDocumentImportAction::readValidatedFile(url, &error);
        if (!bytes)
            return endMonitoredRun(VKTActionResult::failureWithError(error));
        const QString plainText = plainTextOfHTML(*bytes);
        VKTContentHandle *handle = nullptr;
        // The handle is filled in through the last argument, so the result is checked before the
        // handle is used.
        const VKTActionResultPtr stored
            = storeQHTML2Content(context, *bytes, &storedFiles(), &handle);
        if (stored->hasNotCompleted())
            return endMonitoredRun(stored);
        advanceRun();
        // Asked before the memo is inserted, so a cancel during the storing makes no memo for this
        // file.
        if (runCancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
        const QString name = nameOfFile(url, VKTEntityTypeMemo, projectContext);
        auto *memo = VKTMemo::insertInManagedObjectContext(&projectContext);
        memo->setName(name);
        memo->setPlainText(plainText);
        VKTProjectActionSupport::stampCreated(*memo, date, user());
        memo->setProject(project());
        memo->setContentHandle(handle);
        VKTProjectActionSupport::noteName(*memo);
        made.append(memo);
        advanceRun();
        if (runCancelled())
            return endMonitoredRun(VKTActionResult::cancelled());
    }
    // Reached only when each file has its memo. Until then the memos made so far are in the local
    // list alone.
    m_memos = made;
    context.setUndoActionName(localized("Import Memo(s)"));
    return endMonitoredRun(VKTActionResult::success());
}

VKTActionResultPtr VKTDirectMemoImportAction::finishSuccessfully(bool successfully,
                                                                 VKTActionContext &context)
{
    // After a performImport() that failed or was cancelled the list passed here is empty.
    return finishWithMadeObjects(successfully, context, m_memos);
}
