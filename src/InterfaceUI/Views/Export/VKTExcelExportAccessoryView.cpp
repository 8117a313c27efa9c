/*
 * Builds and runs the option panel for exporting a table as a spreadsheet. A user's choice goes
 * from a control through a setter into the application state, and observations of that state bring
 * it back to the controls, so the view keeps no field for the three choices. The table's row and
 * column counts, held here, help decide together with the stored format whether the warning shows.
 * Geometry is computed by hand in layOut(), so code that changes the visible rows or the check
 * box's title calls it afterwards. The change callback runs last, with the choice already stored.
 */
#include "InterfaceUI/Views/Export/VKTExcelExportAccessoryView.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Views/WZValidatedPopUpButton.h"
#include "InterfaceUI/Controls/NSControl+VKTBlocks.h"
#include "InterfaceUI/Controls/NSWorkspace+VKTAdditions.h"
#include "Platform/AppKit/Workspace.h"
#include "Shell/VKTApplicationState.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 excelExportMaximumRows = 65536;
constexpr quint64 excelExportMaximumColumns = 256;
constexpr quint64 excelExportFormatXLSX = 0;
constexpr quint64 excelExportFormatCSV = 1;

QString excelExportText(const char *text)
{
    return QCoreApplication::translate("VKTExcelExportAccessoryView", text);
}

// The filename extension of a spreadsheet format; empty for a value outside the table.
QString excelExportExtension(quint64 format)
{
    switch (format) {
    case 0:
        return u"xlsx"_s;
    case 1:
        return u"csv"_s;
    case 2:
        return u"ods"_s;
    default:
        return {};
    }
}

QLabel *excelExportLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false);
    label->setFrameShape(QFrame::NoFrame);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// Item data is stored as qint64, so the tag is looked up in that type; the delimiter ';' arrives
// here as 59.
int excelExportIndexOfTag(const WZValidatedPopUpButton *button, qint64 tag)
{
    return button->findData(QVariant::fromValue(tag));
}

} // namespace

VKTExcelExportAccessoryView::VKTExcelExportAccessoryView(const Platform::Rect &frame,
                                                         QWidget *parent,
                                                         VKTApplicationState *applicationState)
    : WZView(frame, parent)
    , m_applicationState(applicationState ? applicationState
                                          : &VKTApplicationState::sharedInstance())
{
    setFlipped(true);
    setFixedHeight(int(frame.size.height));

    m_formatLabel = excelExportLabel(excelExportText("Format:"), this);
    m_formatButton = new WZValidatedPopUpButton(this);
    m_formatButton->addItem(excelExportText("Microsoft Excel XML (XLSX)"), qint64(0));
    m_formatButton->addItem(excelExportText("Comma-separated values (CSV)"), qint64(1));
    m_formatButton->addItem(excelExportText("OpenOffice Calc (ODS)"), qint64(2));

    m_delimiterLabel = excelExportLabel(excelExportText("Delimiter:"), this);
    m_delimiterButton = new WZValidatedPopUpButton(this);
    m_delimiterButton->addItem(u","_s, qint64(44));
    m_delimiterButton->addItem(u";"_s, qint64(59));
    m_delimiterButton->addItem(excelExportText("tab"), qint64(9));
    m_delimiterButton->setCurrentIndex(excelExportIndexOfTag(m_delimiterButton, delimiter()));

    m_openButton = new QCheckBox(openButtonTitleForFormat(format()), this);
    m_openButton->resize(160, 18);
    m_openButton->setChecked(openExternally());

    m_warnLabel = new QLabel(excelExportText("This report exceeds row/column limits in Apple "
                                             "Numbers. It will be truncated when opened."),
                             this);
    QPalette palette = m_warnLabel->palette();
    palette.setColor(QPalette::WindowText, VKTInterfaceColor::red());
    m_warnLabel->setPalette(palette);
    m_warnLabel->setAlignment(Qt::AlignCenter);
    verifyFormatLimits();

    // The controls follow the stored choices, whoever changes them.
    const Platform::KeyValueObservingOptions options = Platform::KeyValueObservingOptionInitial
        | Platform::KeyValueObservingOptionNew | WZKeyValueObservingOptionEqualCheck;
    // The initial option asks for a call during registration, and formatDidChange() touches both
    // pop-ups, both labels and the check box, so these observations come after all controls have
    // been created.
    m_observations.append(WZBlockObservation::observationWithObject(
        m_applicationState, u"excelExportFormat"_s, options,
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            formatDidChange();
        }));
    m_observations.append(WZBlockObservation::observationWithObject(
        m_applicationState, u"excelExportDelimiter"_s, options,
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            m_delimiterButton->setCurrentIndex(
                excelExportIndexOfTag(m_delimiterButton, delimiter()));
        }));
    m_observations.append(WZBlockObservation::observationWithObject(
        m_applicationState, u"openExternally"_s, options,
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            m_openButton->setChecked(openExternally());
        }));

    VKTBlocks::setVkt_block(*m_formatButton, [this](WZValidatedControl &) { chooseFormat(); });
    VKTBlocks::setVkt_block(*m_delimiterButton, [this](WZValidatedControl &) {
        // The item data is the character code, so the tab item's 9 becomes the tab character.
        setDelimiter(char16_t(m_delimiterButton->currentData().toLongLong()));
        if (m_onChange)
            m_onChange(*this);
    });
    // clicked comes from user action and not from setChecked(), so the observation above that sets
    // the check mark does not lead back to a store or a callback.
    connect(m_openButton, &QCheckBox::clicked, this, [this](bool checked) {
        setOpenExternally(checked);
        if (m_onChange)
            m_onChange(*this);
    });
}

VKTExcelExportAccessoryView::~VKTExcelExportAccessoryView()
{
    // The handlers capture this, and the application state outlives the view, so they are
    // cancelled before the view's fields go.
    for (const auto &observation : std::as_const(m_observations))
        observation->cancel();
}

quint64 VKTExcelExportAccessoryView::format() const
{
    return m_applicationState->excelExportFormat();
}

void VKTExcelExportAccessoryView::setFormat(quint64 format)
{
    m_applicationState->setExcelExportFormat(format);
}

char16_t VKTExcelExportAccessoryView::delimiter() const
{
    return m_applicationState->excelExportDelimiter();
}

void VKTExcelExportAccessoryView::setDelimiter(char16_t delimiter)
{
    m_applicationState->setExcelExportDelimiter(delimiter);
}

bool VKTExcelExportAccessoryView::openExternally() const
{
    return m_applicationState->openExternally();
}

void VKTExcelExportAccessoryView::setOpenExternally(bool openExternally)
{
    m_applicationState->setOpenExternally(openExternally);
}

// Each count is checked with the other's current value, so the two setters may be called in either
// order.
void VKTExcelExportAccessoryView::setNumberOfRows(quint64 rows)
{
    m_numberOfRows = rows;
    verifyFormatLimits();
}

void VKTExcelExportAccessoryView::setNumberOfColumns(quint64 columns)
{
    m_numberOfColumns = columns;
    verifyFormatLimits();
}

void VKTExcelExportAccessoryView::verifyFormatLimits()
{
    // Hidden first, so each early return below leaves the warning off.
    m_warnLabel->setHidden(true);
    // Both limits are inclusive: 65536 rows by 256 columns passes, while 65537 rows or 257 columns
    // alone goes on to the next tests.
    if (m_numberOfRows <= excelExportMaximumRows && m_numberOfColumns <= excelExportMaximumColumns)
        return;
    if (format() != excelExportFormatXLSX)
        return;
    if (VKTAdditions::defaultEditorNameForFilenameExtension(Platform::Workspace::sharedWorkspace(),
                                                            u"xlsx"_s)
        == u"Numbers"_s)
        m_warnLabel->setHidden(false);
}

QString VKTExcelExportAccessoryView::openButtonTitleForFormat(quint64 format) const
{
    const QString extension = excelExportExtension(format);
    const QString editor = VKTAdditions::defaultEditorNameForFilenameExtension(
        Platform::Workspace::sharedWorkspace(), extension);
    if (editor.isEmpty())
        return excelExportText("Open after saving");
    return excelExportText("Open in %1").arg(editor);
}

// Runs both from the format observation and from chooseFormat(). It reads the stored format again
// instead of taking an argument, so repeated calls give the same result.
void VKTExcelExportAccessoryView::formatDidChange()
{
    const quint64 stored = format();
    m_formatButton->setCurrentIndex(excelExportIndexOfTag(m_formatButton, qint64(stored)));
    const bool csv = stored == excelExportFormatCSV;
    m_delimiterLabel->setHidden(!csv);
    m_delimiterButton->setHidden(!csv);
    // Set before layOut(), which reads it to place the check box; with one fixed anchor the check
    // box would leave a gap under XLSX or cover the delimiter row under CSV.
    m_openButtonConstraint
        = { csv ? static_cast<QWidget *>(m_delimiterButton) : m_formatButton, 10 };
    layOut();
}

// The order matters: verifyFormatLimits() reads the stored format, so the choice is stored first.
// formatDidChange() lays out with the old title, so a second layOut() follows the new text, whose
// length changes the check box's size.
void VKTExcelExportAccessoryView::chooseFormat()
{
    const quint64 chosen = quint64(m_formatButton->currentData().toLongLong());
    setFormat(chosen);
    formatDidChange();
    verifyFormatLimits();
    m_openButton->setText(openButtonTitleForFormat(chosen));
    layOut();
    if (m_onChange)
        m_onChange(*this);
}

void VKTExcelExportAccessoryView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    layOut();
}

// The constraints of the design, solved for this one arrangement: the two pop-ups share a centre
// line with their labels right-aligned 8 points before them (so they begin, and therefore end,
// together: the delimiter pop-up is as wide as the format pop-up), the check box hangs 10 points
// below the lowest visible pop-up, 4 points right of the labels, and the warning 4 points below it.
void VKTExcelExportAccessoryView::layOut()
{
    if (!m_formatButton || !m_openButton || !m_warnLabel)
        return;
    const int width = this->width();
    // The hidden delimiter label counts too, which keeps the pop-ups from moving sideways when CSV
    // is chosen.
    const int labelWidth
        = std::max(m_formatLabel->sizeHint().width(), m_delimiterLabel->sizeHint().width());
    const int formatWidth = std::max(251, m_formatButton->sizeHint().width());
    const int rowWidth = labelWidth + 8 + formatWidth;
    // With a width of 500, labels of 60 and a pop-up of 251, the row is 319 wide and starts at 90;
    // in a width of 300 the half difference is negative and the margin of 10 holds.
    const int left = std::max(10, (width - rowWidth) / 2);
    const int labelRight = left + labelWidth;

    const int formatHeight = m_formatButton->sizeHint().height();
    m_formatButton->setGeometry(labelRight + 8, 4, formatWidth, formatHeight);
    m_formatLabel->setGeometry(labelRight - labelWidth, 4, labelWidth, formatHeight);
    const int delimiterTop = 4 + formatHeight + 8;
    const int delimiterHeight = m_delimiterButton->sizeHint().height();
    m_delimiterButton->setGeometry(labelRight + 8, delimiterTop, formatWidth, delimiterHeight);
    m_delimiterLabel->setGeometry(labelRight - labelWidth, delimiterTop, labelWidth,
                                  delimiterHeight);

    // Until formatDidChange() has run, no item is set and the format pop-up serves as anchor.
    const QWidget *anchor
        = m_openButtonConstraint.item ? m_openButtonConstraint.item : m_formatButton;
    // QRect::bottom() is the last row inside the rectangle, hence the 1. With pop-ups 26 high, the
    // format pop-up spans 4 to 29 and the check box starts at 40; under CSV the delimiter pop-up
    // spans 38 to 63 and the check box starts at 74.
    const int openTop = anchor->geometry().bottom() + 1 + int(m_openButtonConstraint.constant);
    const QSize openSize = m_openButton->sizeHint().expandedTo(QSize(160, 18));
    m_openButton->setGeometry(labelRight + 4, openTop, openSize.width(), openSize.height());
    const int warnWidth = std::max(0, width - 20);
    m_warnLabel->setGeometry(10, openTop + openSize.height() + 4, warnWidth,
                             m_warnLabel->sizeHint().height());
}
