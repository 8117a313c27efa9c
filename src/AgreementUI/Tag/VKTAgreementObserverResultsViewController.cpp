#include "AgreementUI/Tag/VKTAgreementObserverResultsViewController.h"

#include "AgreementUI/General/VKTSelectableBackgroundView.h"
#include "AgreementUI/Tag/VKTUnitizedContinuumObserverDataView.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The big solidus of the statistics line is missing from many fonts, which draw it as a box:
// the line then takes the first of the division slash and the plain solidus the font has.
QString drawableStatisticsString(QString text, const QFont &font)
{
    constexpr char32_t bigSolidus = 0x29F8;
    const QFontMetrics metrics(font);
    if (metrics.inFontUcs4(bigSolidus))
        return text;
    const char32_t replacement = metrics.inFontUcs4(0x2215) ? 0x2215 : u'/';
    return text.replace(QString::fromUcs4(&bigSolidus, 1), QString::fromUcs4(&replacement, 1));
}

} // namespace

VKTUnitizedContinuumObserverDataViewController::VKTUnitizedContinuumObserverDataViewController(
    VKTAgreementSession *session, VKTUnitizedContinuumObserverDataPointer data, VKTTag *tag,
    QObject *parent)
    : VKTAgreementViewController(session, parent)
    , m_data(std::move(data))
    , m_tag(tag)
{ }

VKTUnitizedContinuumObserverDataViewController::~VKTUnitizedContinuumObserverDataViewController()
    = default;

VKTUnitizedContinuumObserverDataView *
VKTUnitizedContinuumObserverDataViewController::observerDataView() const
{
    return m_view;
}

void VKTUnitizedContinuumObserverDataViewController::loadView()
{
    // The strip is the view itself: inside a view of its own the strip would be placed by two
    // masters at once, the box layout and the enclosing view's frames of its subviews.
    m_view = new VKTUnitizedContinuumObserverDataView;
    setView(m_view);
    m_view->setSession(session());
    m_view->setObserverData(m_data);
    m_view->setAgreementTag(m_tag.get());
}

void VKTUnitizedContinuumObserverDataViewController::setObserverData(
    VKTUnitizedContinuumObserverDataPointer data)
{
    m_data = std::move(data);
    if (m_view)
        m_view->setObserverData(m_data);
}

VKTAgreementObserverStatisticsViewController::VKTAgreementObserverStatisticsViewController(
    VKTAgreementSession *session, VKTAgreementObserverStatistics statistics, QObject *parent)
    : VKTAgreementViewController(session, parent)
    , m_statistics(std::move(statistics))
{ }

VKTAgreementObserverStatisticsViewController::~VKTAgreementObserverStatisticsViewController()
    = default;

QString VKTAgreementObserverStatisticsViewController::statisticsString() const
{
    return m_statistics.statisticsString(QLocale());
}

void VKTAgreementObserverStatisticsViewController::setStatistics(
    VKTAgreementObserverStatistics statistics)
{
    m_statistics = std::move(statistics);
    if (m_label)
        m_label->setText(drawableStatisticsString(statisticsString(), m_label->font()));
}

QLabel *VKTAgreementObserverStatisticsViewController::label() const
{
    return m_label;
}

void VKTAgreementObserverStatisticsViewController::loadView()
{
    auto *root = new Platform::View;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(25, 0, 0, 2);
    m_label = new QLabel(root);
    m_label->setObjectName(u"statisticsLabel"_s);
    QFont font = m_label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    m_label->setFont(font);
    m_label->setText(drawableStatisticsString(statisticsString(), font));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    m_label->setPalette(palette);
    layout->addWidget(m_label);
    setView(root);
}

VKTAgreementObserverResultsViewController *VKTAgreementObserverResultsViewController::make(
    VKTAgreementSession *session, VKTUnitizedContinuumObserverDataPointer data, VKTTag *tag)
{
    if (!data || !tag)
        return nullptr;
    return new VKTAgreementObserverResultsViewController(session, std::move(data), tag);
}

VKTAgreementObserverResultsViewController::VKTAgreementObserverResultsViewController(
    VKTAgreementSession *session, VKTUnitizedContinuumObserverDataPointer data, VKTTag *tag)
    : VKTAgreementItemViewController(session)
    , m_data(std::move(data))
    , m_tag(tag)
    , m_tagID(tag->objectID())
{ }

VKTAgreementObserverResultsViewController::~VKTAgreementObserverResultsViewController() = default;

void VKTAgreementObserverResultsViewController::loadView()
{
    VKTAgreementItemViewController::loadView();
    // The row has no line of its own: the strip shows the coder in the coder's colour.
    backgroundView()->hide();
    auto *stack = qobject_cast<QVBoxLayout *>(stackView()->layout());
    // Room at the right for the strip's last tick.
    stack->setContentsMargins(0, 0, 8, 0);
    stack->setSpacing(0);
    m_dataViewController
        = new VKTUnitizedContinuumObserverDataViewController(session(), m_data, m_tag.get(), this);
    m_statisticsViewController = new VKTAgreementObserverStatisticsViewController(
        session(), VKTAgreementObserverStatistics(m_data, m_tagID), this);
    stack->addWidget(m_dataViewController->view());
    stack->addWidget(m_statisticsViewController->view());
}

void VKTAgreementObserverResultsViewController::setObserverData(
    VKTUnitizedContinuumObserverDataPointer data)
{
    if (!data || data == m_data)
        return;
    m_data = std::move(data);
    if (m_dataViewController)
        m_dataViewController->setObserverData(m_data);
    if (m_statisticsViewController)
        m_statisticsViewController->setStatistics(VKTAgreementObserverStatistics(m_data, m_tagID));
}

void VKTAgreementObserverResultsViewController::removeModelsForItemViewControllers(
    const QList<VKTAgreementItemViewController *> &)
{
    // A coder's results are no model of the analysis: nothing to remove.
    Platform::Application::shared().beep();
}
