#include "InterfaceUI/Conversion/VKTConversionReportWindowController.h"

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString conversionReportLineOfEntry(const QVariant &entry)
{
    if (entry.typeId() != QMetaType::QVariantMap)
        return entry.toString();
    const QVariantMap map = entry.toMap();
    QStringList pairs;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        pairs.append(u"%1: %2"_s.arg(it.key(), it.value().toString()));
    return pairs.join(u", "_s);
}

} // namespace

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

void VKTConversionReportWindowController::setDetailedErrors(const QList<Platform::Error> &errors)
{
    m_detailedErrors = errors;
    updateWindow();
}

QStringList VKTConversionReportWindowController::summaryLines() const
{
    QStringList lines;
    if (m_reportData.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : m_reportData.toList())
            lines.append(conversionReportLineOfEntry(entry));
    } else if (m_reportData.isValid()) {
        lines.append(conversionReportLineOfEntry(m_reportData));
    }
    return lines;
}

QStringList VKTConversionReportWindowController::errorLines() const
{
    QStringList lines;
    for (const Platform::Error &error : m_detailedErrors)
        lines.append(error.localizedDescription());
    return lines;
}

void VKTConversionReportWindowController::showWindow(QObject *sender)
{
    Platform::Window *reportWindow = window();
    if (!reportWindow)
        return;
    // Above the normal windows of the program.
    reportWindow->setLevel(Platform::WindowLevel::Floating);
    VKTWindowController::showWindow(sender);
}

void VKTConversionReportWindowController::loadWindow()
{
    auto *reportWindow = new Platform::Window;
    reportWindow->setObjectName(u"VKTConversionReportWindow"_s);
    reportWindow->resize(520, 420);
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    m_titleLabel = new QLabel(content);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_titleLabel->setWordWrap(true);
    // The texts name the converted files: shown as written, never read as markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel = new QLabel(content);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_summaryText = new QPlainTextEdit(content);
    m_summaryText->setReadOnly(true);
    m_errorsText = new QPlainTextEdit(content);
    m_errorsText->setReadOnly(true);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_summaryText, 2);
    layout->addWidget(m_errorsText, 1);
    reportWindow->setContentView(content);
    setWindow(reportWindow);
    updateWindow();
}

void VKTConversionReportWindowController::updateWindow()
{
    if (!m_titleLabel)
        return;
    const QString title = m_reportTitle.isEmpty()
        ? QCoreApplication::translate("VKTConversionReportWindowController", "Conversion Report")
        : m_reportTitle;
    window()->setWindowTitle(title);
    m_titleLabel->setText(m_reportTitle);
    m_descriptionLabel->setText(m_reportDescription);
    m_descriptionLabel->setHidden(m_reportDescription.isEmpty());
    m_summaryText->setPlainText(summaryLines().join(u'\n'));
    m_errorsText->setPlainText(errorLines().join(u'\n'));
    m_errorsText->setHidden(m_detailedErrors.isEmpty());
}
