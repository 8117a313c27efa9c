#include "AnalysisTablesUI/VKTTagCooccurrenceTableOptionsArea.h"

#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const void *const OptionsContext = &OptionsContext;

QString optionsPaneText(const char *text)
{
    return QCoreApplication::translate("VKTTagCooccurrenceTableOptionsArea", text);
}

} // namespace

const Platform::ObjectClass &VKTTagCooccurrenceTableOptionsArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTTagCooccurrenceTableOptionsArea>(
                                 u"VKTTagCooccurrenceTableOptionsArea"_s)
                                 .build();
    return info;
}

VKTTagCooccurrenceTableOptionsArea::VKTTagCooccurrenceTableOptionsArea()
    : m_options(std::make_shared<VKTTagCooccurrenceTableOptions>())
{ }

VKTTagCooccurrenceTableOptionsArea::~VKTTagCooccurrenceTableOptionsArea()
{
    WZObservations::removeAllObservationsForContext(this, OptionsContext);
}

void VKTTagCooccurrenceTableOptionsArea::setOptions(
    const std::shared_ptr<VKTTagCooccurrenceTableOptions> &options)
{
    if (!options || options == m_options)
        return;
    m_options = options;
    if (m_counts)
        observeOptions();
}

void VKTTagCooccurrenceTableOptionsArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 260, 120));
    root->setBackgroundColor(VKTInterfaceColor::windowBackground());
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 12, 16, 12);
    QPointer<VKTTagCooccurrenceTableOptionsArea> weak(this);
    const auto box = [&](const char *title, const QString &name,
                         std::function<void(VKTTagCooccurrenceTableOptions &, bool)> set) {
        auto *button = new QCheckBox(optionsPaneText(title), root);
        button->setObjectName(name);
        QObject::connect(button, &QCheckBox::toggled, this, [weak, set](bool on) {
            if (weak && weak->m_options)
                set(*weak->m_options, on);
        });
        layout->addWidget(button);
        return button;
    };
    m_transpose = box("Transpose", u"Transpose"_s, [](VKTTagCooccurrenceTableOptions &o, bool on) {
        o.setOrientation(on ? 1 : 0);
    });
    m_counts = box("Shows counts", u"ShowsCounts"_s,
                   [](VKTTagCooccurrenceTableOptions &o, bool on) { o.setShowsCounts(on); });
    m_coefficients
        = box("Shows coefficients", u"ShowsCoefficients"_s,
              [](VKTTagCooccurrenceTableOptions &o, bool on) { o.setShowsCoefficients(on); });
    m_extendedHeaders
        = box("Shows extended headers", u"ShowsExtendedHeaders"_s,
              [](VKTTagCooccurrenceTableOptions &o, bool on) { o.setShowsExtendedHeaders(on); });
    layout->addStretch();
    setView(root);
    observeOptions();
}

void VKTTagCooccurrenceTableOptionsArea::viewWillUnload()
{
    WZObservations::removeAllObservationsForContext(this, OptionsContext);
    VKTArea::viewWillUnload();
}

void VKTTagCooccurrenceTableOptionsArea::observeOptions()
{
    WZObservations::removeAllObservationsForContext(this, OptionsContext);
    QPointer<VKTTagCooccurrenceTableOptionsArea> weak(this);
    WZObservations::addObservationWithObject(
        this, m_options.get(),
        QStringList { u"orientation"_s, u"showsCounts"_s, u"showsCoefficients"_s,
                      u"showsExtendedHeaders"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateButtons();
        },
        OptionsContext);
    updateButtons();
}

void VKTTagCooccurrenceTableOptionsArea::updateButtons()
{
    const std::pair<QCheckBox *, bool> states[] = {
        { m_transpose, m_options->orientation() != 0 },
        { m_counts, m_options->showsCounts() },
        { m_coefficients, m_options->showsCoefficients() },
        { m_extendedHeaders, m_options->showsExtendedHeaders() },
    };
    for (const auto &[button, on] : states) {
        if (!button)
            continue;
        const QSignalBlocker blocker(button);
        button->setChecked(on);
    }
}
