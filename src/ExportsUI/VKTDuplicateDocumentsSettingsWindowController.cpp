/*
 * Builds in code a window with eight check boxes that choose what copies of documents take over,
 * and turns the boxes into a settings value and back. The widgets exist only once loadWindow() has
 * run, so methods that touch them call window() first, and settings given earlier wait in
 * m_duplicateSettings until windowDidLoad() applies them. Four of the boxes depend on the
 * quotations box and are enabled and disabled with it. The window usually runs as a sheet: the
 * buttons and the action handlers meet in duplicate() and cancel(), which end it with 1 or 0, and
 * the chosen options are then read with duplicationSettings().
 */
#include "ExportsUI/VKTDuplicateDocumentsSettingsWindowController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The English text goes in twice, as the plain string and decoded from UTF-8, so callers write
// each title just once.
QString duplicationSheetText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

// Starts without a window; the cast gives the null pointer the type the base constructor takes.
// The handlers map action names to the same methods the buttons call, so keyboard and mouse end
// the sheet the same way. In AppKit, "cancelOperation:" is what Escape sends.
VKTDuplicateDocumentsSettingsWindowController::VKTDuplicateDocumentsSettingsWindowController(
    QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    addActionHandler(u"duplicate:"_s, [this](QObject *sender) { duplicate(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
    // Return: Duplicate is the default button, wherever the focus is.
    addActionHandler(u"insertNewline:"_s, [this](QObject *sender) { duplicate(sender); });
    addActionHandler(u"toggleQuotationSettings:"_s,
                     [this](QObject *sender) { toggleQuotationSettings(sender); });
}

// Only stores the settings, since there are no check boxes yet to put them into; windowDidLoad()
// does that later.
VKTDuplicateDocumentsSettingsWindowController::VKTDuplicateDocumentsSettingsWindowController(
    const VKTDuplicateDocumentsSettings &settings, QObject *parent)
    : VKTDuplicateDocumentsSettingsWindowController(parent)
{
    m_duplicateSettings = settings;
}

VKTDuplicateDocumentsSettingsWindowController::~VKTDuplicateDocumentsSettingsWindowController()
    = default;

// Like the other accessors below, this returns the bare member and does not call window(), so
// there is no box to get before loadWindow() has run.
QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeComment() const
{
    return m_includeComment;
}

QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeQuotations() const
{
    return m_includeQuotations;
}

QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeQuotationsComment() const
{
    return m_includeQuotationsComment;
}

QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeQuotationsCodings() const
{
    return m_includeQuotationsCodings;
}

QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeQuotationsHyperLinks() const
{
    return m_includeQuotationsHyperLinks;
}

QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeQuotationsMemos() const
{
    return m_includeQuotationsMemos;
}

QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeDocumentGroups() const
{
    return m_includeDocumentGroups;
}

QCheckBox *VKTDuplicateDocumentsSettingsWindowController::includeNetworks() const
{
    return m_includeNetworks;
}

QPushButton *VKTDuplicateDocumentsSettingsWindowController::duplicateButton() const
{
    return m_duplicateButton;
}

QPushButton *VKTDuplicateDocumentsSettingsWindowController::cancelButton() const
{
    return m_cancelButton;
}

// Creates the widgets and fills the members that the other methods dereference. No box is checked
// here; the initial state is set in windowDidLoad().
void VKTDuplicateDocumentsSettingsWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setObjectName(u"DuplicateDocumentsSettingsWindow"_s);
    window->setWindowTitle(duplicationSheetText("Duplicate Documents"));
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(new QLabel(duplicationSheetText("The copies take over:"), content));

    // Each call appends one row, so the order of the calls is the order on screen. The indent
    // becomes the row's left margin: 0 for independent options, 20 for those that belong to the
    // quotations box.
    const auto checkBox = [&](const char *title, const char *name, int indent) {
        auto *box = new QCheckBox(duplicationSheetText(title), content);
        box->setObjectName(QString::fromLatin1(name));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(indent, 0, 0, 0);
        row->addWidget(box);
        layout->addLayout(row);
        return box;
    };
    m_includeComment = checkBox("Document comment", "includeComment", 0);
    m_includeQuotations = checkBox("Quotations", "includeQuotations", 0);
    // toggled fires for a click and for setChecked() alike, but only when the state really
    // changes.
    connect(m_includeQuotations, &QCheckBox::toggled, this,
            [this] { toggleQuotationSettings(m_includeQuotations); });
    m_includeQuotationsComment = checkBox("Quotation comments", "includeQuotationsComment", 20);
    m_includeQuotationsCodings = checkBox("Codings", "includeQuotationsCodings", 20);
    m_includeQuotationsHyperLinks = checkBox("Hyperlinks", "includeQuotationsHyperLinks", 20);
    m_includeQuotationsMemos = checkBox("Memo links", "includeQuotationsMemos", 20);
    m_includeDocumentGroups = checkBox("Document group memberships", "includeDocumentGroups", 0);
    m_includeNetworks = checkBox("Network memberships", "includeNetworks", 0);
    // Takes up the spare height, so that the rows stay together at the top and the buttons at the
    // bottom.
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(duplicationSheetText("Cancel"), content);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(m_cancelButton); });
    buttons->addWidget(m_cancelButton);
    m_duplicateButton = new QPushButton(duplicationSheetText("Duplicate"), content);
    m_duplicateButton->setObjectName(u"duplicateButton"_s);
    connect(m_duplicateButton, &QPushButton::clicked, this,
            [this] { duplicate(m_duplicateButton); });
    buttons->addWidget(m_duplicateButton);
    layout->addLayout(buttons);
    window->setContentView(content);
    window->resize(360, 300);
    // Comes last, when the content and all the controls are in place.
    setWindow(window);
}

// Without stored settings the boxes stay unchecked, but new Qt check boxes are enabled, so the
// four dependent ones still have to be disabled here.
void VKTDuplicateDocumentsSettingsWindowController::windowDidLoad()
{
    if (m_duplicateSettings)
        setDuplicationSettings(*m_duplicateSettings);
    else
        toggleQuotationSettings(nullptr);
    m_duplicateButton->setDefault(true);
}

void VKTDuplicateDocumentsSettingsWindowController::setDuplicationSettings(
    const VKTDuplicateDocumentsSettings &settings)
{
    // Stored before window() is called: if that call loads the window, windowDidLoad() finds these
    // values and not older ones. The lines below then set the same values again, which changes
    // nothing.
    m_duplicateSettings = settings;
    window();
    m_includeComment->setChecked(settings.includeComment);
    m_includeQuotations->setChecked(settings.includeQuotations);
    m_includeQuotationsComment->setChecked(settings.includeQuotationsComment);
    m_includeQuotationsCodings->setChecked(settings.includeQuotationsCodings);
    m_includeQuotationsHyperLinks->setChecked(settings.includeQuotationsHyperlinks);
    m_includeQuotationsMemos->setChecked(settings.includeQuotationsMemos);
    m_includeDocumentGroups->setChecked(settings.includeInDocumentGroups);
    m_includeNetworks->setChecked(settings.includeInNetworks);
    // Needed in spite of the toggled connection: setting an unchecked quotations box to false
    // emits no signal, and the dependent boxes would stay enabled.
    toggleQuotationSettings(nullptr);
}

// Reads the boxes as they stand and leaves m_duplicateSettings alone. A disabled box keeps its
// check mark, so the result can have includeQuotations false and includeQuotationsCodings true;
// the dependent values mean something only together with includeQuotations.
VKTDuplicateDocumentsSettings VKTDuplicateDocumentsSettingsWindowController::duplicationSettings()
{
    window();
    VKTDuplicateDocumentsSettings settings;
    settings.includeComment = m_includeComment->isChecked();
    settings.includeQuotations = m_includeQuotations->isChecked();
    settings.includeQuotationsComment = m_includeQuotationsComment->isChecked();
    settings.includeQuotationsCodings = m_includeQuotationsCodings->isChecked();
    settings.includeQuotationsHyperlinks = m_includeQuotationsHyperLinks->isChecked();
    settings.includeQuotationsMemos = m_includeQuotationsMemos->isChecked();
    settings.includeInDocumentGroups = m_includeDocumentGroups->isChecked();
    settings.includeInNetworks = m_includeNetworks->isChecked();
    return settings;
}

// Takes the state from the quotations box and ignores the sender, which is why callers may pass
// null. Only the enabled state changes, so choices made under quotations come back when that box
// is checked again.
void VKTDuplicateDocumentsSettingsWindowController::toggleQuotationSettings(QObject *)
{
    window();
    const bool quotations = m_includeQuotations->isChecked();
    for (QCheckBox *box : { m_includeQuotationsComment.data(), m_includeQuotationsCodings.data(),
                            m_includeQuotationsMemos.data(), m_includeQuotationsHyperLinks.data() })
        box->setEnabled(quotations);
}

// Requires a parent window. The answer arrives through the completion handler, not as a return
// value.
void VKTDuplicateDocumentsSettingsWindowController::showSheetForWindow(
    Platform::Window *parentWindow, std::function<void(int returnCode)> completionHandler)
{
    TAVREL_PARAMETER_ASSERT(parentWindow);
    // Makes sure that the button focused on the next line exists.
    window();
    m_duplicateButton->setFocus();
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, parentWindow,
        [completionHandler = std::move(completionHandler)](Platform::ModalResponse response) {
            // The handler may be empty, and calling an empty std::function throws.
            if (completionHandler)
                completionHandler(int(response));
        });
}

// The code is passed on only when the window runs as a sheet; a window shown on its own is just
// closed and the code is dropped.
void VKTDuplicateDocumentsSettingsWindowController::end(int code)
{
    if (window()->isSheet())
        WZBlocks::wz_endSheetWithReturnCode(*this, code);
    else
        window()->closeWindow();
}

// Ends with 1 and copies nothing itself; whoever showed the sheet acts on the code.
void VKTDuplicateDocumentsSettingsWindowController::duplicate(QObject *)
{
    end(1);
}

// Ends with 0. The boxes are not reset, so duplicationSettings() still returns what was checked.
void VKTDuplicateDocumentsSettingsWindowController::cancel(QObject *)
{
    end(0);
}
