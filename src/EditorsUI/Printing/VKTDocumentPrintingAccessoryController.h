#pragma once

#include <QWidget>

#include <utility>

class QDoubleSpinBox;

namespace Platform {
class PrintInfo;
}

/*!
    \brief The print panel's pane (titled "Tavrel") for a flowing document: the document zoom
    and the margin column's width, each in percent, written into the print info it represents
    and remembered for the next print.

    previewNeedsUpdate() follows every change of either value, so that the panel draws its
    preview again.

    \note Main thread. The represented print info must outlive the controller (the print
    operation owns both).
*/
class VKTDocumentPrintingAccessoryController : public QWidget
{
    Q_OBJECT

public:
    explicit VKTDocumentPrintingAccessoryController(QWidget *parent = nullptr);
    ~VKTDocumentPrintingAccessoryController() override;

    Platform::PrintInfo *printInfo() const { return m_printInfo; }
    // Stores \a printInfo and writes both current values into it and the user defaults.
    void setRepresentedObject(Platform::PrintInfo *printInfo);

    double documentZoomPercent() const;
    // 0 is ignored.
    void setDocumentZoomPercent(double percent);
    double marginWidthPercent() const;
    // Clamped to 0 … 90 %.
    void setMarginWidthPercent(double percent);

    // ("Document Zoom", zoom percent) and ("Margin Width", margin percent).
    QList<std::pair<QString, double>> localizedSummaryItems() const;

    QDoubleSpinBox *documentZoomField() const { return m_zoomField; }
    QDoubleSpinBox *marginWidthField() const { return m_marginField; }

Q_SIGNALS:
    void previewNeedsUpdate();

private:
    void updateFields();

    Platform::PrintInfo *m_printInfo = nullptr;
    QDoubleSpinBox *m_zoomField = nullptr;
    QDoubleSpinBox *m_marginField = nullptr;
    bool m_updatingFields = false;
};
