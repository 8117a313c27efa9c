#include "Externals/WZFoundation/Sheet/WZProgressSheetController.h"

#include "Platform/AppKit/Window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZProgressSheetController::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<WZProgressSheetController>(u"WZProgressSheetController"_s)
              .property(u"label"_s, &WZProgressSheetController::label,
                        &WZProgressSheetController::setLabel)
              .property(u"progress"_s, &WZProgressSheetController::progress,
                        &WZProgressSheetController::setProgress)
              .property(u"completeProgress"_s, &WZProgressSheetController::completeProgress,
                        &WZProgressSheetController::setCompleteProgress)
              .build();
    return info;
}

WZProgressSheetController::WZProgressSheetController(QObject *parent)
    : Platform::WindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    auto *window = new Platform::Window;
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    window->setFixedSize(400, 100);

    m_labelField = new QLabel(window);
    QFont bold = m_labelField->font();
    bold.setBold(true);
    m_labelField->setFont(bold);
    m_labelField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labelField->setTextFormat(Qt::PlainText);
    m_labelField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_progressIndicator = new QProgressBar(window);
    m_progressIndicator->setTextVisible(false);

    m_cancelButton = new QPushButton(
        QCoreApplication::translate("WZProgressSheetController", "Cancel"), window);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });

    // 20 points at the sides, 16 above the label, 12 between label and bar, 20 below the bar;
    // the button sits 20 points right of the bar, centred on it.
    auto *layout = new QGridLayout(window);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setHorizontalSpacing(20);
    layout->setVerticalSpacing(12);
    layout->addWidget(m_labelField, 0, 0, 1, 2);
    layout->addWidget(m_progressIndicator, 1, 0);
    layout->addWidget(m_cancelButton, 1, 1, Qt::AlignVCenter);

    setWindow(window);
    updateProgressIndicator();
}

WZProgressSheetController::~WZProgressSheetController() = default;

void WZProgressSheetController::setLabel(const QString &label)
{
    changeValueForKey(u"label"_s, [&] { m_label = label; });
    // Elided at the tail to the label's width.
    m_labelField->setText(
        m_labelField->fontMetrics().elidedText(label, Qt::ElideRight, window()->width() - 40));
}

void WZProgressSheetController::setProgress(quint64 progress)
{
    changeValueForKey(u"progress"_s, [&] { m_progress = progress; });
    updateProgressIndicator();
}

void WZProgressSheetController::setCompleteProgress(quint64 completeProgress)
{
    changeValueForKey(u"completeProgress"_s, [&] { m_completeProgress = completeProgress; });
    updateProgressIndicator();
}

void WZProgressSheetController::cancel(QObject *)
{
    if (m_cancelBlock)
        m_cancelBlock();
}

void WZProgressSheetController::updateProgressIndicator()
{
    // QProgressBar counts in int; larger totals are scaled down together.
    constexpr quint64 limit = quint64(std::numeric_limits<int>::max());
    const quint64 divisor = m_completeProgress > limit ? m_completeProgress / limit + 1 : 1;
    const int maximum = int(m_completeProgress / divisor);
    m_progressIndicator->setRange(0, maximum);
    if (maximum > 0)
        m_progressIndicator->setValue(int(std::min(m_progress, m_completeProgress) / divisor));
}
