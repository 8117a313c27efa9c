/*
 * Builds and runs the option panel for saving a text report as a document. Choices pass into the
 * application state and return to the controls through observations. format() stands between the
 * stored value and the rest of the view: it maps a value that the pop-up does not offer to 3, and
 * the format observation writes that result back. The pop-up's handler therefore just stores the
 * choice and leaves title and layout to the observation. The change callback runs after the store.
 */
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Views/WZValidatedPopUpButton.h"
#include "InterfaceUI/Controls/NSControl+VKTBlocks.h"
#include "InterfaceUI/Controls/NSWorkspace+VKTAdditions.h"
#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTApplicationState.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString wordExportText(const char *text)
{
    return QCoreApplication::translate("VKTWordExportAccessoryView", text);
}

// The filename extension of a text report format, offered or not; empty outside the table.
QString wordExportExtension(quint64 format)
{
    switch (format) {
    case 0:
        return u"doc"_s;
    case 1:
        return u"docx"_s;
    case 2:
        return u"pdf"_s;
    case 3:
        return u"odt"_s;
    case 4:
        return u"html"_s;
    default:
        return {};
    }
}

} // namespace

VKTWordExportAccessoryView::VKTWordExportAccessoryView(const Platform::Rect &frame, QWidget *parent,
                                                       VKTApplicationState *applicationState)
    : WZView(frame, parent)
    , m_applicationState(applicationState ? applicationState
                                          : &VKTApplicationState::sharedInstance())
{
    setFlipped(true);
    setFixedHeight(int(frame.size.height));

    m_formatLabel = new QLabel(wordExportText("Format:"), this);
    m_formatLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_formatLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_formatLabel->setFrameShape(QFrame::NoFrame);
    m_formatButton = new WZValidatedPopUpButton(this);
    // The item data is the format's number, not its position: the third item, at index 2, carries
    // 3, so the code searches by data.
    m_formatButton->addItem(wordExportText("Microsoft Word (DOC)"), qint64(0));
    m_formatButton->addItem(wordExportText("Microsoft Word (DOCX)"), qint64(1));
    m_formatButton->addItem(wordExportText("OpenOffice Writer (ODT)"), qint64(3));

    m_openButton = new QCheckBox(openButtonTitleForFormat(format()), this);
    m_openButton->resize(160, 18);
    m_openButton->setChecked(openExternally());

    // Registration asks for an initial call, whose handler sets the pop-up, retitles the check box
    // and lays out, so these observations follow the creation of the controls.
    const Platform::KeyValueObservingOptions options = Platform::KeyValueObservingOptionInitial
        | Platform::KeyValueObservingOptionNew | WZKeyValueObservingOptionEqualCheck;
    m_observations.append(WZBlockObservation::observationWithObject(
        m_applicationState, u"wordExportFormat"_s, options,
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            // A stored format that is not offered (PDF, HTML) is ODT, and is stored so: the
            // report is never written in one format under another's extension.
            if (m_applicationState->wordExportFormat() != format()) {
                // The handler stops after the correction and leaves the controls to the change
                // this store causes. The value 3 passes through format() unchanged, so the second
                // pass does not store again.
                setFormat(format());
                return;
            }
            m_formatButton->setCurrentIndex(
                m_formatButton->findData(QVariant::fromValue(qint64(format()))));
            // The new title changes the check box's size hint, so layOut() comes after it.
            m_openButton->setText(openButtonTitleForFormat(format()));
            layOut();
        }));
    m_observations.append(WZBlockObservation::observationWithObject(
        m_applicationState, u"openExternally"_s, options,
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            m_openButton->setChecked(openExternally());
        }));

    VKTBlocks::setVkt_block(*m_formatButton, [this](WZValidatedControl &) {
        const quint64 chosen = quint64(m_formatButton->currentData().toLongLong());
        setFormat(chosen);
        TAVREL_LOG(lcInterfaceUI, Info).noquote() << u"Set format to %1"_s.arg(chosen);
        if (m_onChange)
            m_onChange(*this);
    });
    // Reacts to user clicks; setChecked() in the observation does not emit clicked, so no loop
    // arises.
    connect(m_openButton, &QCheckBox::clicked, this, [this](bool checked) {
        setOpenExternally(checked);
        m_openButton->setText(openButtonTitleForFormat(format()));
        layOut();
        if (m_onChange)
            m_onChange(*this);
    });
}

VKTWordExportAccessoryView::~VKTWordExportAccessoryView()
{
    // The handlers use this view, and the state object lives longer, so they are cancelled here.
    for (const auto &observation : std::as_const(m_observations))
        observation->cancel();
}

// Reads through to the state each time; a stored 2 or 4, or a number such as 9, comes back as 3.
quint64 VKTWordExportAccessoryView::format() const
{
    const quint64 stored = m_applicationState->wordExportFormat();
    return stored == 0 || stored == 1 || stored == 3 ? stored : 3;
}

// Falls back to "odt" as format() falls back to 3, so 2 gives "odt" here although
// wordExportExtension() gives "pdf" for it.
QString VKTWordExportAccessoryView::fileTypeForFormat(quint64 format)
{
    switch (format) {
    case 0:
        return u"doc"_s;
    case 1:
        return u"docx"_s;
    default:
        return u"odt"_s;
    }
}

void VKTWordExportAccessoryView::setFormat(quint64 format)
{
    m_applicationState->setWordExportFormat(format);
}

bool VKTWordExportAccessoryView::openExternally() const
{
    return m_applicationState->openExternally();
}

void VKTWordExportAccessoryView::setOpenExternally(bool openExternally)
{
    m_applicationState->setOpenExternally(openExternally);
}

QString VKTWordExportAccessoryView::openButtonTitleForFormat(quint64 format) const
{
    const QString editor = VKTAdditions::defaultEditorNameForFilenameExtension(
        Platform::Workspace::sharedWorkspace(), wordExportExtension(format));
    if (editor.isEmpty())
        return wordExportText("Open after saving");
    return wordExportText("Open in %1").arg(editor);
}

void VKTWordExportAccessoryView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    layOut();
}

// The label 8 points before the pop-up, the pair centred, the check box below the pop-up at the
// standard spacing, 8 points right of the label.
void VKTWordExportAccessoryView::layOut()
{
    if (!m_formatButton || !m_openButton)
        return;
    const int labelWidth = m_formatLabel->sizeHint().width();
    const int formatWidth = std::max(251, m_formatButton->sizeHint().width());
    // In a width of 400 with a label of 50 and a pop-up of 251, the pair is 309 wide, starts at 45
    // and puts the pop-up at 103; a narrower view keeps a left margin of 10.
    const int left = std::max(10, (width() - (labelWidth + 8 + formatWidth)) / 2);
    const int labelRight = left + labelWidth;
    const int formatHeight = m_formatButton->sizeHint().height();
    m_formatLabel->setGeometry(left, 8, labelWidth, formatHeight);
    m_formatButton->setGeometry(labelRight + 8, 8, formatWidth, formatHeight);
    // The check box is at least 160 by 18; below a pop-up 26 high it starts at 42.
    const QSize openSize = m_openButton->sizeHint().expandedTo(QSize(160, 18));
    m_openButton->setGeometry(labelRight + 8, 8 + formatHeight + 8, openSize.width(),
                              openSize.height());
}
