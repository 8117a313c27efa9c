// The spreadsheet open panel of the survey, code-list and stop-list imports: the file, the
// import options, and for a CSV file its separator and text encoding; the import commands and
// the project merge with its report.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTMergeReportPanel.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"
#include "Shell/VKTApplicationState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// The English text serves as both the lookup key and the fallback, so changing a label here also
// changes its key.
QString spreadsheetText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The encoding the bytes announce with a byte-order mark, or 0.
quint64 byteOrderMarkEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return VKTWindowedProjectController::spreadsheetEncodingUTF8;
    // The four-byte marks must be tested before the two-byte ones: FF FE 00 00 also begins with FF
    // FE and would pass for UTF-16. The explicit length is needed because a plain C string would
    // end at the first zero byte.
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))
        || bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return VKTWindowedProjectController::spreadsheetEncodingUTF32;
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return VKTWindowedProjectController::spreadsheetEncodingUTF16;
    return 0;
}

// A byte-order mark, else UTF-8 when the whole text is valid UTF-8; else 0. Nothing else is
// guessed: a wrong guess would import the text garbled without a word.
quint64 detectedEncoding(const QByteArray &bytes)
{
    if (const quint64 marked = byteOrderMarkEncoding(bytes))
        return marked;
    // Stateless makes the decoder count a sequence cut off at the end of the bytes as an error,
    // instead of keeping it for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens only when the result is turned into a QString, so this variable is needed
    // although its text is not: without it hasError() would have nothing to report.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    // Plain ASCII and an empty file are valid UTF-8 and count as such. A lone byte E9 before a
    // comma, as Latin-1 writes an accented e, is not, so the answer is 0 and the user is asked.
    return decoder.hasError() ? 0 : VKTWindowedProjectController::spreadsheetEncodingUTF8;
}

// The controls that openSpreadsheet reads back after the panel closes. The button pointers are
// borrowed from view, whose owner is the caller; a null one means that the question was not asked.
struct OptionsView
{
    QWidget *view = nullptr;
    QCheckBox *ignoreHeader = nullptr;
    QRadioButton *overwrite = nullptr;
    QRadioButton *keep = nullptr;
    // Tells which pair overwrite and keep stand for: codes if true, stop words if false. It means
    // something only if overwrite is set.
    bool codePair = false;
};

// Builds the extra controls for the open panel, preset from the answers kept in the application
// state. With no question to ask, view stays null. If both codes and stopWords were true, the code
// pair would be built, since there is room for one pair only.
OptionsView makeOptionsView(bool header, bool codes, bool stopWords)
{
    OptionsView options;
    if (!header && !codes && !stopWords)
        return options;
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    options.view = new QWidget;
    auto *layout = new QHBoxLayout(options.view);
    layout->setSpacing(8);
    if (header) {
        options.ignoreHeader
            = new QCheckBox(spreadsheetText("Ignore header (first row) during import"));
        options.ignoreHeader->setObjectName(u"ignoreHeaderButton"_s);
        options.ignoreHeader->setChecked(state.ignoreCodeListHeader());
        layout->addWidget(options.ignoreHeader);
    }
    if (codes || stopWords) {
        options.codePair = codes;
        const bool overwrite = codes ? state.overwriteCodes() : state.overwriteStoplist();
        options.overwrite = new QRadioButton(codes ? spreadsheetText("Update existing codes")
                                                   : spreadsheetText("Update existing stop words"));
        options.keep = new QRadioButton(codes ? spreadsheetText("Keep existing codes")
                                              : spreadsheetText("Keep existing stop words"));
        options.overwrite->setObjectName(codes ? u"overwriteCodelistButton"_s
                                               : u"overwriteStoplistButton"_s);
        options.keep->setObjectName(codes ? u"keepCodelistButton"_s : u"keepStoplistButton"_s);
        // One group: the two buttons answer each other.
        auto *group = new QButtonGroup(options.view);
        group->addButton(options.overwrite);
        group->addButton(options.keep);
        options.overwrite->setChecked(overwrite);
        options.keep->setChecked(!overwrite);
        // Stretch on both sides centres the pair when it stands alone; beside the header box it
        // follows without extra space.
        if (!header)
            layout->addStretch();
        layout->addWidget(options.overwrite);
        layout->addWidget(options.keep);
        if (!header)
            layout->addStretch();
    }
    options.view->adjustSize();
    return options;
}

} // namespace

// The choices offered when the encoding cannot be told from the bytes, as title and code page.
// openSpreadsheet finds the code page by the position of the title in the combo box, so both must
// keep one order, and the first entry must stay the one that means no choice.
const QList<std::pair<QString, quint64>> &
VKTWindowedProjectController::spreadsheetFallbackEncodings()
{
    static const QList<std::pair<QString, quint64>> encodings {
        { u"Automatic"_s, 0 },
        { u"System"_s, 2 },
        { u"ASCII"_s, 20127 },
        { u"Western (ISO)"_s, 28591 },
        { u"Western (Windows)"_s, 1252 },
        { u"UTF7"_s, 65000 },
        { u"UTF8"_s, 65001 },
        { u"UTF16"_s, 1200 },
        { u"UTF32"_s, 12000 },
        { u"Big Endian 16 Unicode"_s, 1201 },
        { u"Big Endian 32 Unicode"_s, 12001 },
        { u"Hebrew (ISO-Visual)"_s, 28598 },
        { u"Hebrew (ISO-Logical)"_s, 38598 },
        { u"ISCII Devanagari"_s, 57002 },
        { u"ISCII Bengali"_s, 57003 },
        { u"ISCII Tamil"_s, 57004 },
        { u"ISCII Telugu"_s, 57005 },
        { u"ISCII Assamese"_s, 57006 },
        { u"ISCII Oriya"_s, 57007 },
        { u"ISCII Kannada"_s, 57008 },
        { u"ISCII Malayalam"_s, 57009 },
        { u"ISCII Gujarati"_s, 57010 },
        { u"ISCII Punjabi"_s, 57011 },
        { u"Japanese (JIS)"_s, 50220 },
        { u"Japanese (JIS-Allow 1 byte Kana)"_s, 50221 },
        { u"Japanese (JIS-Allow 1 byte Kana - SO/SI)"_s, 50222 },
        { u"Japanese (EUC)"_s, 51932 },
        { u"Korean (Mac)"_s, 10003 },
        { u"Korean (ISO)"_s, 50225 },
        { u"Korean Wansung"_s, 20949 },
        { u"Korean (EUC)"_s, 51949 },
        { u"Simplified Chinese"_s, 936 },
        { u"Simplified Chinese (Mac)"_s, 10008 },
        { u"Simplified Chinese (ISO)"_s, 50227 },
        { u"Simplified Chinese (EUC)"_s, 51936 },
        { u"Simplified Chinese (HZ)"_s, 52936 },
        { u"Simplified Chinese (GB)"_s, 54936 },
    };
    return encodings;
}

// Asks up to three questions in turn: the file, then for a CSV its separator, then its encoding if
// detection fails. Each output pointer may be null. At most one of encoding and converterEncoding
// ends up non-zero: a UTF-8 file sets the first, a hand-picked code page the second, an xlsx file
// or Automatic neither. separator is written for CSV files only, so the caller must set it
// beforehand. On false the outputs must not be used, since url and separator may already be
// filled.
bool VKTWindowedProjectController::openSpreadsheet(QUrl *url, char *separator, quint64 *encoding,
                                                   quint64 *converterEncoding,
                                                   const QString &windowTitle,
                                                   bool askForCodelistHeader,
                                                   bool askForCodelistOverwrite,
                                                   bool askForStoplistOverwrite)
{
    if (encoding)
        *encoding = 0;
    if (converterEncoding)
        *converterEncoding = 0;

    Platform::OpenPanel panel;
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    panel.setAllowedFileTypes({ u"xlsx"_s, u"xls"_s, u"ods"_s, u"csv"_s });
    panel.setTitle(windowTitle);
    panel.setPrompt(spreadsheetText("Import"));
    // The code pair wins over the stop-word pair.
    const OptionsView options
        = makeOptionsView(askForCodelistHeader, askForCodelistOverwrite,
                          askForStoplistOverwrite && !askForCodelistOverwrite);
    const std::unique_ptr<QWidget> optionsView(options.view);
    panel.setAccessoryView(options.view);
    if (panel.runModal() != Platform::ModalResponseOK)
        return false;

    // The answers are stored only after the panel was confirmed, and only for questions that were
    // asked; a cancel leaves the settings alone.
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    if (options.ignoreHeader)
        state.setIgnoreCodeListHeader(options.ignoreHeader->isChecked());
    if (options.overwrite && options.codePair)
        state.setOverwriteCodes(options.overwrite->isChecked());
    else if (options.overwrite)
        state.setOverwriteStoplist(options.overwrite->isChecked());

    const QString path = panel.path();
    if (url)
        *url = QUrl::fromLocalFile(path);
    // Lower-cased so that DATA.CSV is treated as csv too; only the part after the last dot counts.
    const QString extension = QFileInfo(path).suffix().toLower();
    TAVREL_LOG(lcProjectControllerUI, Info).noquote() << extension;
    if (extension != u"csv")
        return true;

    {
        Platform::Alert alert;
        alert.setMessageText(spreadsheetText("CSV Import"));
        alert.setInformativeText(spreadsheetText("Please choose separator used in your CSV file"));
        // Declared after the alert and so destroyed before it: a widget on the stack must be gone
        // before a parent that would delete it.
        QComboBox separators;
        separators.setObjectName(u"separatorButton"_s);
        // The label is translated, while the number is the character itself: 44 is a comma, 59 a
        // semicolon and 9 a tab.
        separators.addItem(spreadsheetText(","), 44);
        separators.addItem(spreadsheetText(";"), 59);
        separators.addItem(spreadsheetText("tab"), 9);
        // The semicolon is preselected. The alert has a single button, so its answer is not looked
        // at and whatever is selected counts.
        separators.setCurrentIndex(1);
        alert.setAccessoryView(&separators);
        alert.addButton(spreadsheetText("OK"));
        alert.runModal();
        if (separator)
            *separator = char(separators.currentData().toInt());
    }

    // A file that cannot be read is treated like one whose encoding is unknown: the user is asked
    // for the encoding and sees no error here.
    const std::optional<QByteArray> bytes = Platform::FileSystem::readFile(path);
    if (const quint64 detected = bytes ? detectedEncoding(*bytes) : 0) {
        if (encoding)
            *encoding = detected;
        return true;
    }

    Platform::Alert alert;
    alert.setMessageText(spreadsheetText("CSV Import"));
    alert.setInformativeText(spreadsheetText("Could not determine encoding, please choose one:"));
    QComboBox choices;
    choices.setObjectName(u"encodingComboBox"_s);
    choices.setEditable(true);
    choices.setFixedSize(300, 24);
    const QList<std::pair<QString, quint64>> &fallback = spreadsheetFallbackEncodings();
    for (const auto &[title, codePage] : fallback)
        choices.addItem(title);
    choices.setCurrentIndex(0);
    alert.setAccessoryView(&choices);
    alert.addButton(spreadsheetText("Continue"));
    alert.addButton(spreadsheetText("Cancel"));
    // Buttons are counted from 0, so 1 is Cancel. The whole import then ends, although the file
    // and separator were already chosen.
    if (alert.runModal() == Platform::Alert::responseForButton(1))
        return false;
    // Change the number together with the table when an encoding is added or removed.
    TAVREL_SOFT_ASSERT_MSG(fallback.size() == 37, u"encoding choices and actual encodings differ"_s,
                           (void)0);
    // Typed text that names no entry counts as "Automatic".
    const int position = choices.findText(choices.currentText(), Qt::MatchFixedString);
    // The match ignores case, so a typed utf8 is found at position 6 and gives 65001. An unknown
    // text gives -1 and Automatic 0; both leave the converter encoding at 0, and the import is
    // then told no encoding.
    if (position > 0 && converterEncoding)
        *converterEncoding = fallback.at(position).second;
    return true;
}

// --- The import commands and the project merge ---

namespace VKTProjectImportActions {

namespace {

// A function-local static is built on first use, so makers can be registered while other static
// objects are still being constructed. The other registries here work the same way.
QHash<QString, Maker> &makers()
{
    static QHash<QString, Maker> registered;
    return registered;
}

ReportMaker &registeredReportMaker()
{
    static ReportMaker registered;
    return registered;
}

TranscriptMaker &registeredTranscriptMaker()
{
    static TranscriptMaker registered;
    return registered;
}

QHash<QString, Command> &registeredCommands()
{
    static QHash<QString, Command> registered;
    return registered;
}

} // namespace

// A second registration under the same selector replaces the first.
void registerMaker(const QString &selector, Maker maker)
{
    makers().insert(selector, std::move(maker));
}

void unregisterMaker(const QString &selector)
{
    makers().remove(selector);
}

// Returns a copy, which goes on working if the entry is replaced meanwhile. An unknown selector
// gives an empty maker, so test it before calling.
Maker maker(const QString &selector)
{
    return makers().value(selector);
}

// There is one report maker for all, unlike the makers kept by selector; setting an empty one
// takes it away.
void setReportMaker(ReportMaker maker)
{
    registeredReportMaker() = std::move(maker);
}

ReportMaker reportMaker()
{
    return registeredReportMaker();
}

void setTranscriptMaker(TranscriptMaker maker)
{
    registeredTranscriptMaker() = std::move(maker);
}

TranscriptMaker transcriptMaker()
{
    return registeredTranscriptMaker();
}

void registerCommand(const QString &selector, Command command)
{
    registeredCommands().insert(selector, std::move(command));
}

void unregisterCommand(const QString &selector)
{
    registeredCommands().remove(selector);
}

Command command(const QString &selector)
{
    return registeredCommands().value(selector);
}

namespace {

TranscriptSynchroListReader &registeredTranscriptSynchroListReader()
{
    static TranscriptSynchroListReader reader;
    return reader;
}

} // namespace

void setTranscriptSynchroListReader(TranscriptSynchroListReader reader)
{
    registeredTranscriptSynchroListReader() = std::move(reader);
}

TranscriptSynchroListReader transcriptSynchroListReader()
{
    return registeredTranscriptSynchroListReader();
}

} // namespace VKTProjectImportActions

namespace {

const QString urlErrorDomain = u"NSURLErrorDomain"_s;
constexpr qint64 urlErrorFileIsDirectory = -1101;

// The reading the spreadsheet panel found out, handed to an import that reads spreadsheets:
// the converter's code page wins over the detected encoding; the separator always goes.
void applySpreadsheetReading(const VKTActionPtr &action, char separator, quint64 encoding,
                             quint64 converterEncoding)
{
    auto *importing = dynamic_cast<VKTSpreadsheetImporting *>(action.get());
    if (!importing)
        return;
    // If both are 0, neither setter is called and the action keeps its own encoding. With a picked
    // code page of 1252 and no detected encoding, the first branch runs.
    if (converterEncoding != 0)
        importing->setEncodingToConverterEncoding(converterEncoding);
    else if (encoding != 0)
        importing->setEncodingToStringEncoding(encoding);
    importing->setSeparator(separator);
}

} // namespace

// Binds the import selectors to their methods. The survey asks no extra questions; the code list
// asks about the header row and about existing codes. Whether an import can run is decided later,
// when its maker is looked up.
void VKTWindowedProjectController::registerImportCommands()
{
    addActionHandler(u"importSurvey:"_s, [this](QObject *sender) {
        importSpreadsheet(u"importSurvey:"_s, spreadsheetText("Import a survey"), false, false,
                          sender);
    });
    addActionHandler(u"importCodelist:"_s, [this](QObject *sender) {
        importSpreadsheet(u"importCodelist:"_s, spreadsheetText("Import a code list"), true, true,
                          sender);
    });
    addActionHandler(u"importCodebook:"_s, [this](QObject *sender) { importCodebook(sender); });
    addActionHandler(u"importDocumentGroups:"_s,
                     [this](QObject *sender) { importDocumentGroups(sender); });
    addActionHandler(u"mergeProject:"_s, [this](QObject *sender) { mergeProject(sender); });
    addActionHandler(u"importTranscript:"_s, [this](QObject *sender) { importTranscript(sender); });
}

// Answers from the registries, in this order: the transcript has its own maker, a registered
// command is enough alone, and a maker counts only if importCommands() lists its selector.
bool VKTWindowedProjectController::importActionIsAvailable(const QString &selector)
{
    if (selector == u"importTranscript:")
        return bool(VKTProjectImportActions::transcriptMaker());
    if (VKTProjectImportActions::command(selector))
        return true;
    return importCommands().contains(selector) && VKTProjectImportActions::maker(selector);
}

void VKTWindowedProjectController::importTranscript(QObject *sender)
{
    // The transcript belongs to the first active document: without one there is nothing to
    // import it for.
    const QList<VKTDocument *> documents = activeDocuments();
    if (documents.isEmpty() || !documents.first())
        return Platform::Application::shared().beep();
    importTranscriptForDocument(documents.first(), sender, {});
}

// Lets the user pick transcript files and imports them for the given document. imported may be
// empty and is called only after the action has completed, so a cancel, a vanished document or a
// missing maker goes unreported to the caller.
void VKTWindowedProjectController::importTranscriptForDocument(VKTDocument *multimediaDocument,
                                                               QObject *sender,
                                                               TranscriptImported imported)
{
    if (!multimediaDocument)
        return Platform::Application::shared().beep();
    // Found again by its ID when the panel has ended: the document may be gone by then.
    const Platform::ObjectID multimediaID = multimediaDocument->objectID();
    Platform::ManagedObjectContext *documentContext = multimediaDocument->managedObjectContext();
    // Held weakly so that an open panel does not keep the context alive. A document without a
    // context gives an empty pointer, and the handler then stops.
    const std::weak_ptr<Platform::ManagedObjectContext> weakContext = documentContext
        ? documentContext->weak_from_this()
        : std::weak_ptr<Platform::ManagedObjectContext>();
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(true);
    panel->setTitle(spreadsheetText("Import Transcript"));
    panel->setAllowedFileTypes({ u"rtf"_s, u"docx"_s, u"doc"_s, u"txt"_s });
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    auto chosen = [this, guard, from, panel, multimediaID, weakContext,
                   imported = std::move(imported)](Platform::ModalResponse response) {
        if (!guard || response != Platform::ModalResponseOK)
            return;
        // The lock holds the context until the handler returns, so it cannot go away during the
        // import.
        const std::shared_ptr<Platform::ManagedObjectContext> context = weakContext.lock();
        auto *multimedia = context
            ? dynamic_cast<VKTDocument *>(context->objectRegisteredForID(multimediaID))
            : nullptr;
        if (!multimedia || multimedia->isDeleted())
            return;
        QList<QUrl> urls;
        for (const QString &path : panel->paths())
            urls.append(QUrl::fromLocalFile(path));
        const VKTProjectImportActions::TranscriptMaker maker
            = VKTProjectImportActions::transcriptMaker();
        if (!maker) {
            TAVREL_LOG(lcProjectControllerUI, Info) << "No transcript import in this build";
            return;
        }
        if (const VKTActionPtr action = maker(project(), urls, multimedia)) {
            const VKTActionResultPtr result = performImportAction(action, from);
            if (imported && result && result->hasCompleted())
                imported(action);
        }
    };
    // The same handler serves both ways: as a sheet on the project's window, or modally at once
    // when there is no window.
    if (Platform::Window *window = windowForSheet())
        WZBlocks::wz_beginSheetApplicationModalForWindow(*panel, window, std::move(chosen));
    else
        chosen(panel->runModal());
}

VKTActionResultPtr
VKTWindowedProjectController::performRegisteredCommandAction(const VKTActionPtr &action,
                                                             QObject *sender)
{
    return performImportAction(action, sender);
}

// Null means that no maker is registered or that the maker returned none, so callers must test it
// before use. Only the first case is logged.
VKTActionPtr VKTWindowedProjectController::makeImportAction(const QString &selector,
                                                            const QUrl &url)
{
    const VKTProjectImportActions::Maker maker = VKTProjectImportActions::maker(selector);
    if (!maker) {
        TAVREL_LOG(lcProjectControllerUI, Info).noquote()
            << u"No import action for %1 in this build"_s.arg(selector);
        return nullptr;
    }
    // A merge gets null in place of the project; the other imports get the open project.
    return maker(selector == u"mergeProject:" ? nullptr : project(), url);
}

// Asks for the file, makes the action, passes on how the file is to be read and runs it, in that
// order. A cancel or a missing action ends it without a message to the user. The answers about the
// header and existing codes are in the application state by then and are not passed on here.
void VKTWindowedProjectController::importSpreadsheet(const QString &selector, const QString &title,
                                                     bool askForHeader, bool askForCodes,
                                                     QObject *sender)
{
    QUrl url;
    char separator = 0;
    quint64 encoding = 0;
    quint64 converterEncoding = 0;
    if (!openSpreadsheet(&url, &separator, &encoding, &converterEncoding, title, askForHeader,
                         askForCodes, false))
        return;
    const VKTActionPtr action = makeImportAction(selector, url);
    if (!action)
        return;
    applySpreadsheetReading(action, separator, encoding, converterEncoding);
    const bool timed = selector == u"importCodelist:";
    // The log names the command.
    const QString &method = selector;
    QElapsedTimer timer;
    if (timed) {
        TAVREL_LOG(lcProjectControllerUI, Info).noquote() << u"%1  START"_s.arg(method);
        timer.start();
    }
    performImportAction(action, sender);
    // Nanoseconds are turned into seconds with six decimals: 1500000000 is logged as 1.500000.
    // Only the code list import is timed.
    if (timed)
        TAVREL_LOG(lcProjectControllerUI, Info).noquote()
            << u"%1  END, elapsed: %2"_s.arg(method).arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f',
                                                         6);
}

// The imports here, the merge and its report all run through this one method, which makes it the
// place to change how they are performed.
VKTActionResultPtr VKTWindowedProjectController::performImportAction(const VKTActionPtr &action,
                                                                     QObject *sender)
{
    return performCommandAction(action, sender);
}

// Shows the open panel and calls chosen only with an existing path that is not a directory. A
// cancel is silent, while a missing file and a folder are each presented as an error. Without a
// window it runs modally and so may call chosen before it returns.
void VKTWindowedProjectController::chooseImportFile(const QString &title, const QStringList &types,
                                                    const QString &folderSuggestion,
                                                    std::function<void(const QUrl &)> chosen)
{
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setCanCreateDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setTitle(title);
    panel->setAllowedFileTypes(types);
    const QPointer<QObject> guard(this);
    auto done = [this, guard, panel, folderSuggestion,
                 chosen = std::move(chosen)](Platform::ModalResponse response) {
        if (!guard || response != Platform::ModalResponseOK || panel->path().isEmpty())
            return;
        const QString path = panel->path();
        // A file is imported, never a folder: the choice comes from outside, and a folder may
        // have been typed or dropped onto the panel.
        Platform::Error error;
        // Asked first, so that a path that does not exist gets the file system's own error and not
        // the one about folders.
        if (!Platform::FileSystem::attributes(path, &error)) {
            presentError(error);
            return;
        }
        if (Platform::FileSystem::isDirectory(path)) {
            const QString suggestion
                = VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
                    folderSuggestion, error, true);
            // Built by hand, because a folder is no failure for the file system; the text, the
            // suggestion and the URL go in under their own keys.
            QVariantMap info;
            info.insert(Platform::LocalizedDescriptionKey,
                        spreadsheetText("Can't import directory."));
            info.insert(Platform::LocalizedRecoverySuggestionErrorKey, suggestion);
            info.insert(Platform::URLErrorKey, QUrl::fromLocalFile(path));
            presentError(Platform::Error(urlErrorDomain, urlErrorFileIsDirectory, info));
            return;
        }
        chosen(QUrl::fromLocalFile(path));
    };
    if (Platform::Window *window = windowForSheet())
        WZBlocks::wz_beginSheetApplicationModalForWindow(*panel, window, std::move(done));
    else
        done(panel->runModal());
}

void VKTWindowedProjectController::importCodebook(QObject *sender)
{
    const QPointer<QObject> from(sender);
    chooseImportFile(spreadsheetText("Import a Codebook"), { u"qdc"_s },
                     spreadsheetText("Please choose a file for Codebook import, not a directory."),
                     [this, from](const QUrl &url) {
                         if (const VKTActionPtr action
                             = makeImportAction(u"importCodebook:"_s, url))
                             performImportAction(action, from);
                     });
}

// Unlike the codebook import this needs a window for its sheet and beeps without one. The
// separator is set between making the action and running it, and only on an action that reads
// spreadsheets.
void VKTWindowedProjectController::importDocumentGroups(QObject *sender)
{
    Platform::Window *window = windowForSheet();
    if (!window)
        return Platform::Application::shared().beep();
    auto panel = std::make_shared<Platform::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setMessage(spreadsheetText("Import Document Groups"));
    panel->setAllowedFileTypes({ u"xlsx"_s });
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    WZBlocks::wz_beginSheetModalForWindow(
        *panel, window, [this, guard, from, panel](Platform::ModalResponse response) {
            if (!guard || response != Platform::ModalResponseOK || panel->path().isEmpty())
                return;
            const VKTActionPtr action
                = makeImportAction(u"importDocumentGroups:"_s, QUrl::fromLocalFile(panel->path()));
            if (!action)
                return;
            // The groups' workbook is read with ';' whatever the file holds.
            if (auto *importing = dynamic_cast<VKTSpreadsheetImporting *>(action.get()))
                importing->setSeparator(';');
            performImportAction(action, from);
        });
}

// Merges another project file and offers a report afterwards. The action is passed on to
// offerMergeReport because the report is made from what it holds.
void VKTWindowedProjectController::mergeProject(QObject *sender)
{
    const QPointer<QObject> from(sender);
    chooseImportFile(spreadsheetText("Import a Tavrel project"),
                     { u"vrqpac"_s, u"vrqproj"_s, u"hprm"_s },
                     spreadsheetText("Please choose a file for import, not a directory."),
                     [this, from](const QUrl &url) {
                         // The archive format cannot be merged (only exactly this extension).
                         if (QFileInfo(url.toLocalFile()).suffix() == u"hprx") {
                             Platform::Application::shared().beep();
                             return;
                         }
                         const VKTActionPtr action = makeImportAction(u"mergeProject:"_s, url);
                         if (!action)
                             return;
                         const VKTActionResultPtr result = performImportAction(action, from);
                         // isSuccess() is asked here, where the transcript import asks
                         // hasCompleted(): the message that follows says the merge was successful.
                         if (result && result->isSuccess())
                             offerMergeReport(action, from);
                     });
}

// Tells of the success and lets the user save a report. Without a window it returns at once; the
// merge itself is done by then and is not affected.
void VKTWindowedProjectController::offerMergeReport(const VKTActionPtr &merge, QObject *sender)
{
    Platform::Window *window = windowForSheet();
    if (!window)
        return;
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Informational);
    alert.setMessageText(spreadsheetText("Merge Successful"));
    alert.setInformativeText(spreadsheetText("Succesfully incorporated the changes."));
    alert.addButton(spreadsheetText("OK"));
    alert.addButton(spreadsheetText("Report"));
    if (Blocks::vkt_runSheetModalForWindow(alert, window) != Platform::Alert::responseForButton(1))
        return;

    const VKTMergeReportPanel asked = VKTMergeReportPanel::make();
    const std::shared_ptr<Platform::SavePanel> panel = asked.panel;
    const auto accessory = asked.accessory;
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    // The window may go while the save panel is up; the pointer is then null, and writeMergeReport
    // presents an error without a window.
    const QPointer<Platform::Window> sheetWindow(window);
    WZBlocks::wz_beginSheetModalForWindow(
        *panel, window,
        [this, guard, from, panel, accessory, merge,
         sheetWindow](Platform::ModalResponse response) {
            // Taken over first, so the accessory view is deleted whatever the answer was.
            const std::unique_ptr<VKTWordExportAccessoryView> owned(accessory->data());
            if (!guard || response != Platform::ModalResponseOK || !owned)
                return;
            writeMergeReport(merge, QUrl::fromLocalFile(panel->path()), owned->format(),
                             owned->openExternally(), sheetWindow, from);
        });
}

// Writes the merge's change report as HTML to a temporary page and gives the report maker that
// page, the format and the target url. It needs both an action that is a VKTProjectMerging and a
// registered maker; otherwise it logs and leaves.
void VKTWindowedProjectController::writeMergeReport(const VKTActionPtr &merge, const QUrl &url,
                                                    quint64 format, bool openAfterwards,
                                                    Platform::Window *window, QObject *sender)
{
    const auto *merging = dynamic_cast<const VKTProjectMerging *>(merge.get());
    const VKTProjectImportActions::ReportMaker reportMaker = VKTProjectImportActions::reportMaker();
    if (!merging || !reportMaker) {
        TAVREL_LOG(lcProjectControllerUI, Info) << "No merge report writer in this build";
        return;
    }
    // The page lives in a temporary file as long as the writing runs.
    Platform::TemporaryFile page;
    page.setSuffix(u".html"_s);
    Platform::Error error;
    // If creating fails, writing is not tried; either failure is reported through the same error.
    if (!page.create(&error)
        || !Platform::FileSystem::writeDataAtomically(merging->changeReportHTML().toUtf8(),
                                                      page.path(), &error)) {
        if (window)
            VKTErrorPresentation::presentError(Platform::Application::shared(), error, window,
                                               nullptr);
        else
            presentError(error);
        return;
    }
    const VKTActionPtr writing = reportMaker(format, url, QUrl::fromLocalFile(page.path()));
    if (!writing)
        return;
    // The page lasts only until this function returns, so the action must be done reading it when
    // performImportAction comes back.
    const VKTActionResultPtr result = performImportAction(writing, sender);
    if (result && result->hasCompleted() && openAfterwards)
        Platform::Workspace::sharedWorkspace().openURL(url);
}
