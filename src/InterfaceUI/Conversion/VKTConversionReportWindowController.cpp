/*
 * Turns conversion records into coloured rows and shows them in a window, returns them as plain
 * strings or exports them as RTF. The window, the strings and the export all read a record through
 * conversionReportRowOfEntry(), so they agree on which lines a record has. The setters store their
 * value and call updateWindow(), which does nothing until loadWindow() has made the widgets, so a
 * report can be filled before its window exists. Done closes the window, offers the issue report
 * and removes the copied files, in that order.
 */
#include "InterfaceUI/Conversion/VKTConversionReportWindowController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "Common/VKTPreConversionCopies.h"
#include "InterfaceUI/Conversion/VKTConversionIssueReporting.h"
#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/RTF.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The background of a record's row by its status: 0 none yet, 1 converted, 2 converted with a
// warning, 3 not converted. Any other status has no colour.
std::optional<QColor> conversionReportStatusColor(int status)
{
    // A status such as 4 or -1 falls to the default branch; the callers then set no background at
    // all instead of painting white.
    switch (status) {
    case 0:
        return QColor::fromRgbF(1.0, 1.0, 1.0);
    case 1:
        return QColor::fromRgbF(0.72, 1.0, 0.727);
    case 2:
        return QColor::fromRgbF(0.986, 0.937, 0.663);
    case 3:
        return QColor::fromRgbF(0.985, 0.8, 0.8);
    default:
        return std::nullopt;
    }
}

// A record's title and its further lines (descriptions, processing time), empty ones left out.
struct ConversionReportRow
{
    // May be empty; summaryLines(), formatString() and updateWindow() each leave the title line
    // out then.
    QString title;
    QStringList details;
    std::optional<QColor> background;
};

// The details keep a fixed order: user-facing description, error description, processing time. A
// value that is not a map reads as an empty one and gives a row without texts on the white of
// status 0.
ConversionReportRow conversionReportRowOfEntry(const QVariant &entry)
{
    ConversionReportRow row;
    const QVariantMap map = entry.toMap();
    row.title = map.value(u"title"_s).toString();
    for (const char *key : { "userFacingDescription", "errorDescription" }) {
        const QString text = map.value(QString::fromLatin1(key)).toString();
        if (!text.isEmpty())
            row.details.append(text);
    }
    // A missing time reads as 0 and adds no line. A time of 1.234 gives "1.23s", and one of 0.004
    // still passes the test and gives "0.00s".
    const double time = map.value(u"time"_s).toDouble();
    if (time > 0)
        row.details.append(QCoreApplication::translate("VKTConversionReportWindowController",
                                                       "Processing time: %1s")
                               .arg(time, 0, 'f', 2));
    // A record without a status has the status of a fresh one, 0.
    row.background = conversionReportStatusColor(map.value(u"status"_s, 0).toInt());
    return row;
}

// The attributes of a row's title and of its further lines.
Platform::TextAttributes conversionReportAttributes(bool title,
                                                    const std::optional<QColor> &background)
{
    const double size = Platform::systemFontSizeForControlSize(Platform::ControlSize::Regular);
    Platform::Font font = Platform::Font::systemFont(size);
    Platform::ParagraphStyle paragraph;
    if (title) {
        font = font.withTraits(Platform::Font::BoldTrait);
        paragraph.setLineBreakMode(Platform::LineBreakMode::ByWordWrapping);
    } else {
        // Both indents are needed: one moves the first line of the paragraph, the other the lines
        // after it.
        paragraph.setHeadIndent(14);
        paragraph.setFirstLineHeadIndent(14);
        paragraph.setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    }
    Platform::TextAttributes attributes {
        { Platform::FontAttributeName, QVariant::fromValue(font) },
        { Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraph) },
        { Platform::ForegroundColorAttributeName, VKTInterfaceColor::text() },
    };
    // Without a colour the attribute is left out, so the text keeps whatever lies behind it.
    if (background)
        attributes.insert(Platform::BackgroundColorAttributeName, *background);
    return attributes;
}

// The records of the report: a list, or a single record on its own.
QVariantList conversionReportRecords(const QVariant &data)
{
    // Only a QVariantList is taken apart. Any other valid value, such as a single map, becomes a
    // list of one record, and an invalid variant gives no records.
    if (data.typeId() == QMetaType::QVariantList)
        return data.toList();
    return data.isValid() ? QVariantList { data } : QVariantList();
}

QList<ConversionReportRow> conversionReportRows(const QVariant &data)
{
    QList<ConversionReportRow> rows;
    for (const QVariant &entry : conversionReportRecords(data))
        rows.append(conversionReportRowOfEntry(entry));
    return rows;
}

// Whether a record keeps a copy of its file from before the conversion.
bool conversionReportRecordKeepsFile(const QVariant &record)
{
    // A record without the key gives an empty URL and so counts as keeping no file.
    return !record.toMap().value(u"preConversionURL"_s).toUrl().isEmpty();
}

} // namespace

VKTConversionIssueReporting::~VKTConversionIssueReporting() = default;

// The cast picks the base constructor that takes a window. Null stands for no window yet;
// loadWindow() builds it later.
VKTConversionReportWindowController::VKTConversionReportWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{ }

VKTConversionReportWindowController::~VKTConversionReportWindowController()
{
    // The report window belongs to the application and may still show at the end.
    if (isWindowLoaded())
        window()->hide();
}

void VKTConversionReportWindowController::setReportTitle(const QString &title)
{
    m_reportTitle = title;
    updateWindow();
}

void VKTConversionReportWindowController::setReportDescription(const QString &description)
{
    m_reportDescription = description;
    updateWindow();
}

void VKTConversionReportWindowController::setReportData(const QVariant &data)
{
    m_reportData = data;
    updateWindow();
}

// The errors do not appear in the window; errorLines() and offerIssueReport() use them.
void VKTConversionReportWindowController::setDetailedErrors(const QList<Platform::Error> &errors)
{
    m_detailedErrors = errors;
    updateWindow();
}

// Gives one string per record in the order of the records, even an empty one for a record without
// texts, so an index here matches the index in the report data. Title "A" with the details "b" and
// "c" becomes "A\nb\nc".
QStringList VKTConversionReportWindowController::summaryLines() const
{
    QStringList lines;
    for (const ConversionReportRow &row : conversionReportRows(m_reportData)) {
        QStringList parts = row.details;
        if (!row.title.isEmpty())
            parts.prepend(row.title);
        lines.append(parts.join(u'\n'));
    }
    return lines;
}

std::optional<QColor>
VKTConversionReportWindowController::backgroundColorForConversionResultStatus(int status)
{
    return conversionReportStatusColor(status);
}

// The order matters. The window has gone before the modal alert of offerIssueReport() runs, and
// the copies are removed last because the records handed to the reporter point into them.
void VKTConversionReportWindowController::done()
{
    // A report whose window was never loaded has nothing to close, but its issue report is still
    // offered and its copies are still removed.
    if (isWindowLoaded()) {
        Platform::Window *reportWindow = window();
        // A window shown as a sheet has to be ended through its parent, which passes on the return
        // code; only a free-standing one is closed directly.
        if (Platform::Window *parent = reportWindow->sheetParent())
            parent->endSheet(reportWindow, 1);
        else
            reportWindow->close();
    }
    // Copies: preparing the report may refill this window.
    const QVariantList records = conversionReportRecords(m_reportData);
    offerIssueReport(records, m_detailedErrors);
    // The copies hold the user's texts: once the report has been offered, whether it was made
    // or not, they have served.
    VKTPreConversionCopies::removeCopiesOfRecords(records);
}

void VKTConversionReportWindowController::offerIssueReport(const QVariantList &records,
                                                           const QList<Platform::Error> &errors)
{
    // none_of() is true for an empty list, so a report without records ends here as well.
    if (std::none_of(records.cbegin(), records.cend(), conversionReportRecordKeepsFile))
        return;
    // The cast gives null both when there is no delegate and when the delegate does not implement
    // the interface, so one test covers both cases.
    auto *reporter
        = dynamic_cast<VKTConversionIssueReporting *>(Platform::Application::shared().delegate());
    if (!reporter) {
        // No alert that promises a report nobody prepares.
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"No application delegate prepares the conversion issue report."_s;
        return;
    }
    Platform::Alert alert;
    alert.setMessageText(QCoreApplication::translate("VKTConversionReportWindowController",
                                                     "Please report these conversion issues."));
    alert.setInformativeText(VKTLocalization::VKTLocalizedString(
        "VKTConversionReportWindowController.done.reportIssuesAlert.informativeText",
        u"Please help us fix these issues quickly by reporting them.\n\nTavrel will prepare an "
        u"e-mail containing the files that could not be converted.\n\nPlease accept our "
        u"apologies for this inconvenience."_s));
    alert.addButton(
        QCoreApplication::translate("VKTConversionReportWindowController", "Create Report"));
    // The alert has a single button, so its response is not looked at: the report is made whenever
    // the alert ends.
    alert.runModal();
    // done() removes the copies as soon as this call has returned, so an implementation must have
    // finished reading them by then.
    reporter->createQHTML2ConverterFeedbackMailWithConversionResults(records, errors);
}

// Builds the row from the record alone, without the window, so that exportReport() can join the
// rows of any number of records.
Platform::AttributedString VKTConversionReportWindowController::formatString(const QVariant &record)
{
    const ConversionReportRow row = conversionReportRowOfEntry(record);
    Platform::AttributedString text;
    if (!row.title.isEmpty())
        text.append(Platform::AttributedString(row.title,
                                               conversionReportAttributes(true, row.background)));
    const Platform::TextAttributes detail = conversionReportAttributes(false, row.background);
    // The line break goes in front of each detail, not after it, so the row never ends in one.
    // Title "A" with details "b" and "c" is built as "A", "\nb", "\nc"; without a title the text
    // is still empty at the first detail, which then gets no break.
    for (const QString &line : row.details)
        text.append(Platform::AttributedString(text.isEmpty() ? line : u"\n"_s + line, detail));
    return text;
}

// Works from the stored records, not from the text in the window, so the report's own title and
// description are not part of the file.
QString VKTConversionReportWindowController::exportReport()
{
    Platform::AttributedString report;
    const QVariantList records = conversionReportRecords(m_reportData);
    for (qsizetype index = 0; index < records.size(); ++index) {
        // The separator comes before every record except the first: three records get two breaks.
        // It carries no attributes, so no row's colour or font extends over it.
        if (index > 0)
            report.append(Platform::AttributedString(u"\n"_s));
        report.append(formatString(records.at(index)));
    }
    const QString folder
        = Platform::FileSystem::userFolder(Platform::FileSystem::UserFolder::Temporary);
    // A new UUID for each export keeps it from writing over an earlier one that may still be open.
    // Only the UUID is put in upper case, not the extension.
    const QString path = QDir(folder).filePath(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".rtf"_s);
    Platform::Error error;
    if (!Platform::FileSystem::writeDataAtomically(Platform::RTF::dataFromAttributedString(report),
                                                   path, &error)) {
        auto alert = std::make_shared<Platform::Alert>();
        alert->setMessageText(
            VKTLocalization::VKTLocalizedString("Could not create conversion error report",
                                                u"Could not create conversion error report"_s));
        alert->setInformativeText(QString());
        alert->setAlertStyle(Platform::AlertStyle::Warning);
        alert->addButton(QCoreApplication::translate("VKTConversionReportWindowController", "OK"));
        // The handler keeps the alert until its sheet has ended.
        alert->beginSheetModalForWindow(window(), [alert](Platform::ModalResponse) {});
        // The sheet may still be showing when this returns; the empty path is what tells the
        // caller about the failure.
        return {};
    }
    // The returned path says that the file was written, not that an application has opened it.
    Platform::Workspace::sharedWorkspace().openFile(path);
    return path;
}

QStringList VKTConversionReportWindowController::errorLines() const
{
    QStringList lines;
    for (const Platform::Error &error : m_detailedErrors)
        lines.append(error.localizedDescription());
    return lines;
}

// The level is set before the base class shows the window, so it comes up above the others from
// the start. The focus is set last, when the window is on screen.
void VKTConversionReportWindowController::showWindow(QObject *sender)
{
    Platform::Window *reportWindow = window();
    if (!reportWindow)
        return;
    // Above the normal windows of the program.
    reportWindow->setLevel(Platform::WindowLevel::Floating);
    VKTWindowController::showWindow(sender);
    if (m_doneButton)
        m_doneButton->setFocus();
}

// Builds the widgets as children of the content view, which owns them. The members are QPointers,
// so they turn null by themselves when the window's widgets are deleted.
void VKTConversionReportWindowController::loadWindow()
{
    auto *reportWindow = new Platform::Window;
    reportWindow->setObjectName(u"VKTConversionReportWindow"_s);
    reportWindow->resize(520, 420);
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    m_titleLabel = new QLabel(content);
    // Starts from the label's own font, so that only the weight changes and family and size stay
    // as they are.
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_titleLabel->setWordWrap(true);
    // The texts name the converted files: shown as written, never read as markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel = new QLabel(content);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_rowsView = new QTextEdit(content);
    m_rowsView->setObjectName(u"VKTConversionReportRows"_s);
    m_rowsView->setReadOnly(true);
    // The keys go to the Done button.
    m_rowsView->setFocusPolicy(Qt::NoFocus);
    auto *buttons = new QHBoxLayout;
    m_exportButton = new QPushButton(
        QCoreApplication::translate("VKTConversionReportWindowController", "Export"), content);
    m_exportButton->setObjectName(u"VKTConversionReportExportButton"_s);
    m_exportButton->setAutoDefault(false);
    // The path that exportReport() returns is dropped here, since the method reports a failure
    // itself. Naming this object as the context ends the connection when the controller is
    // deleted.
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportReport(); });
    buttons->addWidget(m_exportButton);
    buttons->addStretch(1);
    m_doneButton = new QPushButton(
        QCoreApplication::translate("VKTConversionReportWindowController", "Done"), content);
    m_doneButton->setObjectName(u"VKTConversionReportDoneButton"_s);
    m_doneButton->setAutoDefault(true);
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(m_doneButton);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_descriptionLabel);
    // The stretch of 1 gives the rows all the extra height when the window grows.
    layout->addWidget(m_rowsView, 1);
    layout->addLayout(buttons);
    // Return and Enter are the Done button's key equivalents wherever the focus is in the window.
    auto *doneAction = new QAction(reportWindow);
    // Qt tells the two keys apart: Key_Return is the one on the main keyboard, Key_Enter the one
    // on the keypad.
    doneAction->setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    doneAction->setShortcutContext(Qt::WindowShortcut);
    connect(doneAction, &QAction::triggered, this, [this] { done(); });
    // The shortcuts work only once the action has been added to a widget; being its child is not
    // enough.
    reportWindow->addAction(doneAction);
    reportWindow->setContentView(content);
    // Has to come before updateWindow(), which sets the title through window(). The labels already
    // exist at this point, so the guard in updateWindow() lets the call pass.
    setWindow(reportWindow);
    updateWindow();
}

// Rebuilds the whole content from the stored properties on each call, so it can be called in any
// state and as often as needed.
void VKTConversionReportWindowController::updateWindow()
{
    // The title label stands for all the widgets, as loadWindow() makes them together; null means
    // there is nothing to fill yet.
    if (!m_titleLabel)
        return;
    // The fallback is for the window's title bar only. With an empty report title the bar reads
    // "Conversion Report" while the label stays blank.
    const QString title = m_reportTitle.isEmpty()
        ? QCoreApplication::translate("VKTConversionReportWindowController", "Conversion Report")
        : m_reportTitle;
    window()->setWindowTitle(title);
    m_titleLabel->setText(m_reportTitle);
    m_descriptionLabel->setText(m_reportDescription);
    // Hidden when empty, so that the layout keeps no gap for it.
    m_descriptionLabel->setHidden(m_reportDescription.isEmpty());
    // One block per record: the title in bold, then its descriptions and time indented, all on
    // the colour of the record's status.
    auto *document = m_rowsView->document();
    document->clear();
    QTextCursor cursor(document);
    QTextCharFormat titleFormat;
    titleFormat.setFontWeight(QFont::Bold);
    // Passed explicitly with each detail, because text inserted without a format would take over
    // the bold of the title before it.
    const QTextCharFormat detailFormat;
    // A cleared document still holds one empty block. The first line reuses it by setting its
    // format; inserting a block there would leave a blank line at the top.
    bool first = true;
    for (const ConversionReportRow &row : conversionReportRows(m_reportData)) {
        QTextBlockFormat block;
        if (row.background)
            block.setBackground(*row.background);
        // A copy of the title's block format, so the details stand on the same status colour and
        // differ only in their margin.
        QTextBlockFormat detailBlock = block;
        detailBlock.setLeftMargin(14);
        // Tells whether this record has produced a block yet, whereas "first" covers the whole
        // document.
        bool blockStarted = false;
        const auto startBlock = [&](const QTextBlockFormat &format) {
            if (first) {
                cursor.setBlockFormat(format);
                first = false;
            } else {
                cursor.insertBlock(format);
            }
            blockStarted = true;
        };
        if (!row.title.isEmpty()) {
            startBlock(block);
            cursor.insertText(row.title, titleFormat);
        }
        for (const QString &detail : row.details) {
            startBlock(detailBlock);
            cursor.insertText(detail, detailFormat);
        }
        // A record without title and details still gets one empty block in its colour, so no
        // record vanishes from the list. A record "A" with two details followed by an empty record
        // gives four blocks: the existing one reused, then three inserted.
        if (!blockStarted)
            startBlock(block);
    }
}
