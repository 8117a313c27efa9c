#pragma once

#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/Object.h"

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

/*!
    \brief A ready-made sheet: a label, a progress bar and a Cancel button, in a titled window of
    400 by 100 points.

    The label shows label(); the bar shows progress() out of completeProgress() (a total of 0
    shows an indeterminate, busy bar). Cancel calls cancelBlock() when it is set; ending the
    sheet is up to the caller. The properties are key-value observable.

    \note Main thread only.
*/
class WZProgressSheetController : public Platform::WindowController, public Platform::Object
{
    Q_OBJECT
    TAVREL_OBJECT(WZProgressSheetController, Platform::Object)

public:
    explicit WZProgressSheetController(QObject *parent = nullptr);
    ~WZProgressSheetController() override;

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    quint64 progress() const { return m_progress; }
    void setProgress(quint64 progress);
    quint64 completeProgress() const { return m_completeProgress; }
    void setCompleteProgress(quint64 completeProgress);
    std::function<void()> cancelBlock() const { return m_cancelBlock; }
    void setCancelBlock(std::function<void()> block) { m_cancelBlock = std::move(block); }

    void cancel(QObject *sender);

    QLabel *labelField() const { return m_labelField; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    void updateProgressIndicator();

    QString m_label;
    quint64 m_progress = 0;
    quint64 m_completeProgress = 0;
    std::function<void()> m_cancelBlock;
    QLabel *m_labelField = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
