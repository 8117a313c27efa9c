/*
 * Keeps two percent fields and the represented print info in step, in both directions. An edit in
 * a field goes through the matching percent setter, which writes the fraction to the print info,
 * refreshes both fields from it and then announces the change. The print info holds the values and
 * the fields only display them, so a flag stops a refresh from being taken for an edit.
 */
#include "EditorsUI/Printing/VKTDocumentPrintingAccessoryController.h"

#include "EditorsUI/Printing/NSPrintInfo+VKTAdditions.h"
#include "Platform/AppKit/PrintInfo.h"

#include <QDoubleSpinBox>
#include <QFormLayout>

VKTDocumentPrintingAccessoryController::VKTDocumentPrintingAccessoryController(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Tavrel"));
    m_zoomField = new QDoubleSpinBox(this);
    m_zoomField->setRange(1, 1000);
    m_zoomField->setDecimals(0);
    m_zoomField->setSuffix(QStringLiteral(" %"));
    m_marginField = new QDoubleSpinBox(this);
    // The upper limit matches the clamp to 0.9 of the stored share.
    m_marginField->setRange(0, 90);
    m_marginField->setDecimals(0);
    m_marginField->setSuffix(QStringLiteral(" %"));
    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Document Zoom"), m_zoomField);
    layout->addRow(tr("Margin Width"), m_marginField);
    connect(m_zoomField, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_updatingFields)
            setDocumentZoomPercent(value);
    });
    connect(m_marginField, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_updatingFields)
            setMarginWidthPercent(value);
    });
}

VKTDocumentPrintingAccessoryController::~VKTDocumentPrintingAccessoryController() = default;

void VKTDocumentPrintingAccessoryController::setRepresentedObject(Platform::PrintInfo *printInfo)
{
    m_printInfo = printInfo;
    if (!m_printInfo)
        return;
    // Reading each value and setting it again looks idle, but it fills the fields, writes the
    // values to the user defaults and emits previewNeedsUpdate() once per setter.
    setDocumentZoomPercent(documentZoomPercent());
    setMarginWidthPercent(marginWidthPercent());
}

double VKTDocumentPrintingAccessoryController::documentZoomPercent() const
{
    return m_printInfo ? VKTAdditions::documentZoom(*m_printInfo) * 100 : 100;
}

void VKTDocumentPrintingAccessoryController::setDocumentZoomPercent(double percent)
{
    if (!m_printInfo || percent == 0)
        return;
    VKTAdditions::setDocumentZoom(*m_printInfo, percent / 100);
    updateFields();
    Q_EMIT previewNeedsUpdate();
}

double VKTDocumentPrintingAccessoryController::marginWidthPercent() const
{
    // Without a print info the getters give 100 and 25, the same as the registered defaults of 1.0
    // and 0.25.
    return m_printInfo ? VKTAdditions::relativeMarginWidth(*m_printInfo) * 100 : 25;
}

void VKTDocumentPrintingAccessoryController::setMarginWidthPercent(double percent)
{
    if (!m_printInfo)
        return;
    // The fields are refreshed from the stored value, not from the argument: 95 is stored as 0.9
    // and the field then shows 90.
    VKTAdditions::setRelativeMarginWidth(*m_printInfo, percent / 100);
    updateFields();
    Q_EMIT previewNeedsUpdate();
}

QList<std::pair<QString, double>>
VKTDocumentPrintingAccessoryController::localizedSummaryItems() const
{
    return { { tr("Document Zoom"), documentZoomPercent() },
             { tr("Margin Width"), marginWidthPercent() } };
}

void VKTDocumentPrintingAccessoryController::updateFields()
{
    // setValue() emits valueChanged at once, and the fields round to whole percents. Without the
    // flag a zoom of 0.333 would be shown as 33 and written back as 0.33.
    m_updatingFields = true;
    m_zoomField->setValue(documentZoomPercent());
    m_marginField->setValue(marginWidthPercent());
    m_updatingFields = false;
}
