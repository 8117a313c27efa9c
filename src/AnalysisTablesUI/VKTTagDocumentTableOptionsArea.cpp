/*
 * Builds a column of check boxes from one static option table and keeps them in step with an
 * options object in both directions. A toggled box writes through the table's setter, and an
 * observed change reads all boxes anew through the getters, with their signals blocked so that the
 * refresh does not write back. Options may be exchanged before or after the view is loaded;
 * observation starts once the boxes exist. The options pointer is never null, because the
 * constructor makes a default object and setOptions() ignores null.
 */
#include "AnalysisTablesUI/VKTTagDocumentTableOptionsArea.h"

#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace {

// Its value is its own address, which makes it a unique tag for removing just the observations
// registered here.
const void *const TagDocumentOptionsContext = &TagDocumentOptionsContext;

using Options = VKTTagDocumentTableOptions;

// One option: its observable name, the box's title, how it reads and sets.
struct TagDocumentOption
{
    // Serves as the observed key, as the box's object name and as the key for buttonForOption().
    const char16_t *name;
    const char *title;
    // Plain function pointers suffice because the lambdas in the table capture nothing.
    bool (*read)(const Options &);
    void (*write)(Options &, bool);
};

// The order here is the order of the boxes in the pane. The orientation is a number shown as a
// box: any value other than 0 reads as checked, while toggling writes just 1 or 0.
const TagDocumentOption tagDocumentOptions[] = {
    { u"orientation", "Transpose", [](const Options &o) { return o.orientation() != 0; },
      [](Options &o, bool on) { o.setOrientation(on ? 1 : 0); } },
    { u"showsExtendedHeaders", "Shows extended headers",
      [](const Options &o) { return o.showsExtendedHeaders(); },
      [](Options &o, bool on) { o.setShowsExtendedHeaders(on); } },
    { u"rowTotals", "Row totals", [](const Options &o) { return o.rowTotals(); },
      [](Options &o, bool on) { o.setRowTotals(on); } },
    { u"columnTotals", "Column totals", [](const Options &o) { return o.columnTotals(); },
      [](Options &o, bool on) { o.setColumnTotals(on); } },
    { u"absoluteFrequencies", "Absolute frequencies",
      [](const Options &o) { return o.absoluteFrequencies(); },
      [](Options &o, bool on) { o.setAbsoluteFrequencies(on); } },
    { u"rowRelativeFrequencies", "Row-relative frequencies",
      [](const Options &o) { return o.rowRelativeFrequencies(); },
      [](Options &o, bool on) { o.setRowRelativeFrequencies(on); } },
    { u"columnRelativeFrequencies", "Column-relative frequencies",
      [](const Options &o) { return o.columnRelativeFrequencies(); },
      [](Options &o, bool on) { o.setColumnRelativeFrequencies(on); } },
    { u"tableRelativeFrequencies", "Table-relative frequencies",
      [](const Options &o) { return o.tableRelativeFrequencies(); },
      [](Options &o, bool on) { o.setTableRelativeFrequencies(on); } },
    { u"countWords", "Count words", [](const Options &o) { return o.countWords(); },
      [](Options &o, bool on) { o.setCountWords(on); } },
    { u"normalizeCounts", "Normalize counts", [](const Options &o) { return o.normalizeCounts(); },
      [](Options &o, bool on) { o.setNormalizeCounts(on); } },
    { u"binarizeCounts", "Binarize counts", [](const Options &o) { return o.binarizeCounts(); },
      [](Options &o, bool on) { o.setBinarizeCounts(on); } },
};

QString tagDocumentPaneText(const char *text)
{
    return QCoreApplication::translate("VKTTagDocumentTableOptionsArea", text);
}

} // namespace

const Platform::ObjectClass &VKTTagDocumentTableOptionsArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTTagDocumentTableOptionsArea>(
                                 u"VKTTagDocumentTableOptionsArea"_s)
                                 .build();
    return info;
}

VKTTagDocumentTableOptionsArea::VKTTagDocumentTableOptionsArea()
    : m_options(std::make_shared<VKTTagDocumentTableOptions>())
{ }

VKTTagDocumentTableOptionsArea::~VKTTagDocumentTableOptionsArea()
{
    WZObservations::removeAllObservationsForContext(this, TagDocumentOptionsContext);
}

void VKTTagDocumentTableOptionsArea::setOptions(
    const std::shared_ptr<VKTTagDocumentTableOptions> &options)
{
    if (!options || options == m_options)
        return;
    m_options = options;
    // Without boxes the new options are merely stored; loadView() starts observing them when it
    // has built the pane.
    if (!m_buttons.isEmpty())
        observeOptions();
}

QCheckBox *VKTTagDocumentTableOptionsArea::buttonForOption(const QString &name) const
{
    for (const auto &[option, button] : m_buttons) {
        if (option == name)
            return button;
    }
    return nullptr;
}

void VKTTagDocumentTableOptionsArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 400, 315));
    root->setBackgroundColor(VKTInterfaceColor::windowBackground());
    auto *layout = new QGridLayout(root);
    layout->setContentsMargins(16, 12, 16, 12);
    QPointer<VKTTagDocumentTableOptionsArea> weak(this);
    int row = 0;
    for (const TagDocumentOption &option : tagDocumentOptions) {
        auto *button = new QCheckBox(tagDocumentPaneText(option.title), root);
        const QString name = QString::fromUtf16(option.name);
        button->setObjectName(name);
        const auto write = option.write;
        // The handler looks up m_options when the box is toggled, so after setOptions() the same
        // connection writes to the new object.
        QObject::connect(button, &QCheckBox::toggled, this, [weak, write](bool on) {
            if (weak && weak->m_options)
                write(*weak->m_options, on);
        });
        layout->addWidget(button, row++, 0);
        m_buttons.append({ name, button });
    }
    // By now row is one past the last box, so this empty row takes the spare height and the boxes
    // stay together at the top.
    layout->setRowStretch(row, 1);
    setView(root);
    // Has to follow the loop, because it ends by filling in the boxes.
    observeOptions();
}

void VKTTagDocumentTableOptionsArea::viewWillUnload()
{
    WZObservations::removeAllObservationsForContext(this, TagDocumentOptionsContext);
    VKTArea::viewWillUnload();
}

void VKTTagDocumentTableOptionsArea::observeOptions()
{
    // Removing first makes the method repeatable: after an exchange of the options a single
    // observation remains, on the new object.
    WZObservations::removeAllObservationsForContext(this, TagDocumentOptionsContext);
    QStringList names;
    for (const TagDocumentOption &option : tagDocumentOptions)
        names.append(QString::fromUtf16(option.name));
    QPointer<VKTTagDocumentTableOptionsArea> weak(this);
    WZObservations::addObservationWithObject(
        this, m_options.get(), names,
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateButtons();
        },
        TagDocumentOptionsContext);
    // Shows the present state at once instead of waiting for the first change.
    updateButtons();
}

void VKTTagDocumentTableOptionsArea::updateButtons()
{
    for (const TagDocumentOption &option : tagDocumentOptions) {
        QCheckBox *button = buttonForOption(QString::fromUtf16(option.name));
        if (!button)
            continue;
        // Without the blocker setChecked() would emit toggled() and write the value back. An
        // orientation of 2, for example, reads as checked and would be overwritten with 1.
        const QSignalBlocker blocker(button);
        button->setChecked(option.read(*m_options));
    }
}
