/*
 * Converts a spreadsheet of codes to an XML list and applies that list to the project while it is
 * being parsed. performImport sets up the run and processXMLFile then drives the element
 * callbacks, which share members for the text since the last end tag, the record number and the
 * current code. The name element chooses that code, so it has to come before the record's colour,
 * group and comment. The name tables from setProjectAndCopyTags must be filled before parsing and
 * grow as codes and groups are made.
 */
#include "DataImport/VKTImportCodelistAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTEntityCreator.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTPlainTextComment.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 codelistCodeGroupItemType = 8;
constexpr qint64 codelistFileErrorCode = 128;
constexpr qint64 codelistConvertErrorCode = 261;
constexpr qint64 codelistImportErrorCode = 262;
constexpr qint64 codelistNameTakenCode = 514;

VKTActionResultPtr codelistParseFailure()
{
    return VKTActionResult::failureWithError(Platform::Error::make(
        VKTErrorDomain, codelistImportErrorCode,
        VKTImportDataAction::localized(
            "Failed to import codebook. Import was cancelled and project remains "
            "unchanged.")));
}

} // namespace

// The importer passed to the base class is what makes the static_cast to VKTCodelistImporter in
// performImport valid.
VKTImportCodelistAction::VKTImportCodelistAction(VKTProject *project, const QUrl &URL)
    : VKTImportDataAction(project, URL, std::make_unique<VKTCodelistImporter>())
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
    kCode = u"code"_s;
}

VKTImportCodelistAction::~VKTImportCodelistAction() = default;

QString VKTImportCodelistAction::className() const
{
    return u"VKTImportCodelistAction"_s;
}

// Each return after the progress task has begun must end that task. From the conversion on, the
// outcome is collected in result instead, so the clean-up at the end runs for success, failure and
// cancel alike.
VKTActionResultPtr VKTImportCodelistAction::performImport(VKTActionContext &context)
{
    actionResult = VKTActionResult::unchanged();
    touched = false;
    m_importedCount = 0;
    clearReport();
    // Two units: the first is counted after the conversion, the reading runs in a nested task. The
    // pointer is null when there is no current monitor.
    VKTProgressMonitor *run = beginMonitoredRun(2, localized("Importing Code List…"));
    const auto endTask = [run] {
        if (run)
            run->endTask();
    };
    Platform::Error error;
    VKTProject *found = projectInContext(context, &error);
    if (!found) {
        endTask();
        return VKTActionResult::failureWithError(error);
    }
    // The parser callbacks receive no action context, so it is kept for createTag and the comment
    // methods.
    setActionContext(&context);
    setProjectAndCopyTags(found);

    const VKTActionResultPtr checked
        = checkOrCreateUser(context, found, codelistImportErrorCode,
                            localizedWithCode("Could not import code list. (Error code: %llu)",
                                              codelistImportErrorCode));
    if (checked->hasNotCompleted()) {
        endTask();
        return checked;
    }
    if (URL().isEmpty()) {
        endTask();
        QString text = localizedWithCode("Could not open file at %@. Maybe the file is damaged or "
                                         "does not exist. (Error code: %llu)",
                                         codelistFileErrorCode);
        text.replace(u"%@"_s, URL().toLocalFile());
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, codelistFileErrorCode, text));
    }

    auto *codelist = static_cast<VKTCodelistImporter *>(importer());
    QList<QUrl> files;
    Platform::Error conversionError;
    const bool converted = codelist->convert(
        URL(), &files, &conversionError, separator() ? QChar::fromLatin1(separator()) : QChar());
    const bool cancelled = run && run->isCancelled();
    if (run && !cancelled)
        run->updateTask(1);
    VKTActionResultPtr result;
    if (!converted) {
        result = conversionFailed(conversionError, u"code list"_s,
                                  VKTActionResult::failureWithError(Platform::Error::make(
                                      VKTErrorDomain, codelistConvertErrorCode,
                                      localizedWithCode("Could not convert code list. (Error "
                                                        "code: %llu)",
                                                        codelistConvertErrorCode))));
    } else {
        if (run)
            run->setTaskName(localized("Finalizing import… this may take a minute"));
        // True while the nested task is open. Either endElement or the code after the parse closes
        // it, and clearing the flag keeps it from being ended twice.
        m_nestedTask = run && codelist->amountItems() > 0;
        if (m_nestedTask)
            run->beginTask(codelist->amountItems());
        m_maxElements = 0;
        m_currentTagNumber = 0;
        m_currentNodeText.reset();
        Platform::Error readError;
        // Only the first converted file is read. No file at all is a conversion error, while a
        // path that converterResultFile refuses keeps that method's own error.
        const std::optional<QString> file = files.isEmpty()
            ? std::nullopt
            : converterResultFile(files.first().toLocalFile(), &readError);
        if (!file) {
            result = files.isEmpty() ? VKTActionResult::failureWithError(Platform::Error::make(
                         VKTErrorDomain, codelistConvertErrorCode,
                         localizedWithCode("Could not convert code list. (Error "
                                           "code: %llu)",
                                           codelistConvertErrorCode)))
                                     : VKTActionResult::failureWithError(readError);
        } else if (processXMLFile(*file, &readError)) {
            result = VKTActionResult::success();
        } else if (abortedByActionResult()->isFailure()) {
            result = codelistParseFailure();
        } else {
            // A cancel while reading keeps nothing of the half-read list.
            result = VKTActionResult::cancelled();
        }
        // Still open when the closing "codes" tag was not handled, as after a cancel or a
        // malformed list.
        if (m_nestedTask) {
            run->endTask();
            m_nestedTask = false;
        }
    }
    endConverterRun();
    endTask();
    context.setUndoActionName(localized("Import Code List"));
    return resultWithReport(result, touched, localized("Code list imported with warnings."));
}

bool VKTImportCodelistAction::processXMLFile(const QString &path, Platform::Error *error)
{
    return parseConverterXML(*this, path, error);
}

void VKTImportCodelistAction::startElement(Platform::XMLEventParser &parser, const QString &name,
                                           const Platform::XMLAttributes &)
{
    if (stopWhenCancelled(parser))
        return;
    // Counts from 1 and includes a header record, so with a header the first real code is reported
    // as row 2.
    if (isElement(name, "code")) {
        ++m_currentTagNumber;
        m_recordHasName = false;
    }
}

// Joins text that arrives in pieces. White space before an opening tag is collected too: a line
// break between the "code" and "name" opening tags ends up in front of the name, for the later
// cleaning to take off.
void VKTImportCodelistAction::characters(Platform::XMLEventParser &, QStringView text)
{
    if (!m_currentNodeText)
        m_currentNodeText = QString();
    m_currentNodeText->append(text);
}

void VKTImportCodelistAction::endElement(Platform::XMLEventParser &parser, const QString &name)
{
    if (stopWhenCancelled(parser))
        return;
    const QString text = m_currentNodeText.value_or(QString());
    // Dropped before the header test, so that text of a skipped header cannot run into the first
    // real record.
    m_currentNodeText.reset();
    // Skips the first record's own closing tag too, so a header gives no report row and no
    // progress. If it is the sole record, the number stays 1 and the closing "codes" tag is
    // skipped as well; performImport then ends the nested task.
    if (m_currentTagNumber == 1 && VKTApplicationState::sharedInstance().ignoreCodeListHeader())
        return;
    if (isElement(name, "name")) {
        m_currentTagName = VKTAdditions::vkt_stringByReplacingXMLEscapes(text);
        createTag();
        return;
    }
    if (isElement(name, "code")) {
        if (!m_recordHasName)
            addReportRow(2,
                         localized("Row %lu: no code name")
                             .replace(u"%lu"_s, QString::number(m_currentTagNumber)));
        // Without this, a next record with an empty name would put its colour, groups and comment
        // on this record's code.
        setCurrentTag(nullptr);
        // The nested task was begun with amountItems units, so no more than that are counted, even
        // if the list holds more records.
        if (m_nestedTask
            && m_maxElements < static_cast<VKTConverterImporter *>(importer())->amountItems()) {
            monitor()->updateTask(1);
            ++m_maxElements;
        }
        return;
    }
    if (isElement(name, "codes")) {
        if (m_nestedTask) {
            monitor()->endTask();
            m_nestedTask = false;
        }
        return;
    }
    // There is no current code when the name was empty, the known code is being kept or a new one
    // could not be made; the record's other elements are then ignored.
    VKTTag *code = currentTag();
    if (!code)
        return;
    if (isElement(name, "color")) {
        if (VKTColor *color = VKTColor::colorFromString(text, project()->managedObjectContext())) {
            code->setColor(color);
            touched = true;
        }
    } else if (isElement(name, "group")) {
        addCurrentTagToGroup(VKTAdditions::vkt_stringByReplacingXMLEscapes(text));
    } else if (isElement(name, "comment") && code->comments().isEmpty()) {
        const QString comment = VKTAdditions::vkt_stringByReplacingXMLEscapes(text).trimmed();
        if (comment.isEmpty())
            return;
        const VKTActionResultPtr stored = createContentHandleFrom(comment);
        if (!stored->isSuccess()) {
            // readingCompleted fails only for a result that has not completed. One that completed
            // without success is swapped for a failure, or the aborted read would pass as
            // finished.
            setAbortedByActionResult(stored->hasNotCompleted() ? stored : codelistParseFailure());
            parser.abort();
            return;
        }
        if (VKTComment *made = createComment()) {
            code->commentsSet().add(made);
            touched = true;
        }
    }
}

// Codes are keyed by exact name, groups by lower-case name: a code "Fear" does not match "fear",
// but a group "Mood" matches "MOOD". Of groups that differ only in case, the one visited last is
// used.
void VKTImportCodelistAction::setProjectAndCopyTags(VKTProject *project)
{
    setProject(project);
    tags().clear();
    m_groups.clear();
    if (!project)
        return;
    for (VKTTag *tag : project->tags())
        tags().insert(tag->name(), tag);
    for (VKTEntityGroup *group : project->entityGroups())
        if (group->itemEntityTypeValue() == codelistCodeGroupItemType)
            m_groups.insert(group->name().toLower(), group);
}

void VKTImportCodelistAction::createTag()
{
    const QString clean = enforceNamingRules(m_currentTagName);
    if (clean.isEmpty())
        return;
    // Set before the lookup, so that a known code that is kept is not also reported as a record
    // without a name.
    m_recordHasName = true;
    if (VKTTag *known = tags().value(clean)) {
        if (VKTApplicationState::sharedInstance().overwriteCodes()) {
            setCurrentTag(known);
            touched = true;
        } else {
            setCurrentTag(nullptr);
            addReportRow(0,
                         localized("Row %lu: code \"%@\" exists, kept")
                             .replace(u"%lu"_s, QString::number(m_currentTagNumber))
                             .replace(u"%@"_s, clean));
        }
        return;
    }
    const auto create = std::make_shared<VKTCreateTagsAction>(project(), QStringList { clean });
    const VKTActionResultPtr result = actionContext()->performAction(create);
    if (result->hasNotCompleted()) {
        setAbortedByActionResult(result);
        setCurrentTag(nullptr);
        return;
    }
    const QList<VKTTag *> made = create->tags();
    setCurrentTag(made.isEmpty() ? nullptr : made.first());
    if (currentTag()) {
        // Entered at once, so a repeated name counts as known: with "Fear" new in row 2 and again
        // in row 5, row 5 updates that code or is reported as kept, depending on the overwrite
        // setting.
        tags().insert(clean, currentTag());
        touched = true;
        ++m_importedCount;
    }
}

void VKTImportCodelistAction::addCurrentTagToGroup(const QString &name)
{
    if (!currentTag())
        return;
    QString clean = name;
    Platform::Error error;
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithItemEntityType(VKTEntityTypeTag), project()->managedObjectContext());
    if (!rule.validateName(clean, false, &error) && error.code() != codelistNameTakenCode) {
        // The row number goes in first; formatted then fills the two "%@" one after the other. A
        // plain replace would put the group name in both places.
        addReportRow(2,
                     formatted(localized("Row %lu: group \"%@\" skipped: %@")
                                   .replace(u"%lu"_s, QString::number(m_currentTagNumber)),
                               { name, error.localizedDescription() }));
        return;
    }
    VKTEntityGroup *group = m_groups.value(clean.toLower());
    if (!group)
        group = createGroupWithName(clean);
    if (group) {
        group->includedTagsSet().add(currentTag());
        touched = true;
    }
}

VKTEntityGroup *VKTImportCodelistAction::createGroupWithName(const QString &name)
{
    auto *group = VKTEntityGroup::insertInManagedObjectContext(project()->managedObjectContext());
    if (!group)
        return nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // setProjectAndCopyTags looks for this type, so a later import finds the group again.
    group->setItemEntityTypeValue(codelistCodeGroupItemType);
    group->setName(name);
    group->setProject(project());
    group->setCreatingUser(user());
    group->setModifyingUser(user());
    group->setOwner(user());
    group->setCreationDate(now);
    group->setModificationDate(now);
    m_groups.insert(name.toLower(), group);
    return group;
}

// Leaves the stored page's handle in m_currentContentHandle for createComment, which must run only
// after this succeeded. The fresh key ties the helper's transaction to the entry in
// contentHandles; the commit comes last, so a failure on the way leaves the transaction
// uncommitted.
VKTActionResultPtr VKTImportCodelistAction::createContentHandleFrom(const QString &text)
{
    const std::optional<QString> page = convertText(text);
    if (!page)
        return VKTEntityCreator::createFailureResult(text);
    const QByteArray data = page->toUtf8();
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    VKTTextImportHelper &helper = textImportHelper();
    helper.makeTransactionCurrentForKey(key);
    if (!helper.createTextLookupTableForContentData(data) || !helper.currentTextLookupTable())
        return VKTEntityCreator::createFailureResult(text);
    VKTContentHandle *handle = nullptr;
    const VKTActionResultPtr result
        = storeQHTML2Content(*actionContext(), data, &storedFiles(), &handle);
    if (result->hasNotCompleted())
        return result;
    handle->setOriginalPath(QString());
    contentHandles().insert(key, handle);
    m_currentContentHandle = handle;
    helper.commitCurrentTransactionForKey(key);
    return VKTActionResult::success();
}

// The plain text is read back from the stored page, not taken from the cell. If that fails, the
// comment stays and a report row is added.
VKTComment *VKTImportCodelistAction::createComment()
{
    Platform::Error error;
    VKTComment *comment = VKTPlainTextComment::insertComment(*actionContext(), user(),
                                                             m_currentContentHandle, &error);
    if (!comment)
        return nullptr;
    if (const std::optional<QString> plainText
        = VKTPlainTextComment::plainTextOfStoredPage(m_currentContentHandle))
        comment->setPlainText(*plainText);
    else
        addReportRow(2,
                     localized("Row %lu: Could not load comment.")
                         .replace(u"%lu"_s, QString::number(m_currentTagNumber)));
    return comment;
}
