/*
 * Builds the settings sheet of the reference manager import from a table of check boxes and copies
 * their states to and from a settings object. The boxes are matched to the settings' switches by
 * position, so table, box list and switches have to keep the same order. Ticking a box changes
 * only the preview of the document name; the settings object is written when settings() is called.
 * Import and Cancel do no more than end the sheet with 1 or 0, and the caller's handler acts on
 * that code.
 */
#include "DataImportUI/VKTReferenceManagerImportSettingsWindowController.h"

#include "DataImport/VKTReferenceManagerImportSettings.h"
#include "DataImportUI/VKTDataImportSheet.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The check boxes in the settings' order (VKTReferenceManagerImportSettings::switches()), with
// their labels and where they are shown (0 groups, 1 name, 2 content).
struct ReferenceSettingsBox
{
    // Serves as the widget's object name and as the key for checkBox(). It has to be unique, which
    // the label is not: "First author" appears twice.
    const char *outlet;
    // Only marked for translation here; loadWindow() translates it with tr(). The context in the
    // macro must be this class's name, or tr() will not find the text.
    const char *label;
    int section;
};

// Row i stands for switches()[i]. Moving a row without moving its switch would store one box's
// state under another setting. The abstract row must also stay last, because loadWindow() places
// it by that position.
const ReferenceSettingsBox referenceSettingsBoxes[14] = {
    { "firstAuthor",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "First author"), 0 },
    { "type",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Publication type"),
      0 },
    { "periodic",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Periodical"), 0 },
    { "coAuthors",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Co-authors"), 0 },
    { "edition", QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Edition"),
      0 },
    { "language",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Language"), 0 },
    { "publisher",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Publisher"), 0 },
    { "volume", QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Volume"),
      0 },
    { "source",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Source application"),
      0 },
    { "issue", QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Issue"), 0 },
    { "year", QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Year"), 0 },
    { "firstAuthorName",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "First author"), 1 },
    { "publishingYear",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController", "Publishing year"),
      1 },
    { "abstractAsDocument",
      QT_TRANSLATE_NOOP("VKTReferenceManagerImportSettingsWindowController",
                        "Create a text document from title and abstract when no file is found"),
      2 },
};

} // namespace

// Delegates with a newly made settings object, so the sheet can be used without stored settings.
VKTReferenceManagerImportSettingsWindowController::
    VKTReferenceManagerImportSettingsWindowController(QObject *parent)
    : VKTReferenceManagerImportSettingsWindowController(
        std::make_shared<VKTReferenceManagerImportSettings>(), parent)
{ }

// Passes a null window to the base class, as the window is built in loadWindow(). The settings
// object is shared with the caller, not copied, so what settings() writes is seen by both.
VKTReferenceManagerImportSettingsWindowController::
    VKTReferenceManagerImportSettingsWindowController(
        std::shared_ptr<VKTReferenceManagerImportSettings> settings, QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_settings(std::move(settings))
    , m_previewTitle(tr("Title"))
    , m_previewAuthorYearTitle(tr("Author (Year) \u2013 Title"))
    , m_previewAuthorTitle(tr("Author \u2013 Title"))
    , m_previewYearTitle(tr("(Year) \u2013 Title"))
{
    // These actions call the same methods as the buttons made in loadWindow(). The sender is
    // passed along, but the methods ignore it.
    addActionHandler(u"import:"_s, [this](QObject *sender) { import(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    // Return: Import is the default button; Escape: Cancel.
    addActionHandler(u"insertNewline:"_s, [this](QObject *sender) { import(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"nameFromAuthor:"_s, [this](QObject *sender) { nameFromAuthor(sender); });
    addActionHandler(u"nameFromYear:"_s, [this](QObject *sender) { nameFromYear(sender); });
}

VKTReferenceManagerImportSettingsWindowController::
    ~VKTReferenceManagerImportSettingsWindowController()
    = default;

const QStringList &VKTReferenceManagerImportSettingsWindowController::outletNames()
{
    // Built once, on the first call, and kept. The order is the table's, so an index in this list
    // is also an index into m_checkBoxes.
    static const QStringList names = [] {
        QStringList all;
        for (const ReferenceSettingsBox &box : referenceSettingsBoxes)
            all.append(QString::fromLatin1(box.outlet));
        return all;
    }();
    return names;
}

// Creates the boxes in table order, lays them out by section, then connects them and adds the
// buttons. The boxes start unticked; windowDidLoad() gives them their states.
void VKTReferenceManagerImportSettingsWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(tr("Import from Reference Manager"));
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    auto *groups = new QGroupBox(tr("Create document groups from"), content);
    auto *groupsGrid = new QGridLayout(groups);
    auto *names = new QGroupBox(tr("Document name"), content);
    auto *namesLayout = new QVBoxLayout(names);
    int groupIndex = 0;
    // The list is indexed like the table, so boxes left from an earlier load would shift every
    // position.
    m_checkBoxes.clear();
    for (const ReferenceSettingsBox &box : referenceSettingsBoxes) {
        // Created as a child of the content view; adding it to a group's layout makes that group
        // box its parent.
        auto *check = new QCheckBox(tr(box.label), content);
        check->setObjectName(QString::fromLatin1(box.outlet));
        m_checkBoxes.append(check);
        if (box.section == 0) {
            // Two columns, filled row by row: index 5 goes to row 2, column 1. The eleven group
            // boxes take six rows, with the last one alone in its row.
            groupsGrid->addWidget(check, groupIndex / 2, groupIndex % 2);
            ++groupIndex;
        } else if (box.section == 1) {
            namesLayout->addWidget(check);
        }
    }
    layout->addWidget(groups);
    m_formatPreview = new QLabel(content);
    m_formatPreview->setObjectName(u"formatPreview"_s);
    namesLayout->addWidget(m_formatPreview);
    layout->addWidget(names);
    // The box of section 2, which the loop put into no layout. It is taken as the last of the list
    // and placed below both groups.
    layout->addWidget(m_checkBoxes.last());
    // Has to come after the loop, since checkBox() finds nothing until the list is filled.
    connect(checkBox(u"firstAuthorName"_s), &QCheckBox::toggled, this,
            [this] { nameFromAuthor(nullptr); });
    connect(checkBox(u"publishingYear"_s), &QCheckBox::toggled, this,
            [this] { nameFromYear(nullptr); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(tr("Cancel"), content);
    cancelButton->setObjectName(u"cancel"_s);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(nullptr); });
    buttons->addWidget(cancelButton);
    auto *importButton = new QPushButton(tr("Import"), content);
    importButton->setObjectName(u"import"_s);
    importButton->setDefault(true);
    connect(importButton, &QPushButton::clicked, this, [this] { import(nullptr); });
    buttons->addWidget(importButton);
    layout->addLayout(buttons);
    window->setContentView(content);
    setWindow(window);
}

void VKTReferenceManagerImportSettingsWindowController::windowDidLoad()
{
    // Passes its own settings object back in, now that there are boxes to show it. The parameter
    // is a copy of the shared pointer, so the object survives being assigned to the same member.
    setSettings(m_settings);
}

// Gives null for an unknown name, and for every name while the window has not been loaded.
QCheckBox *VKTReferenceManagerImportSettingsWindowController::checkBox(const QString &outlet) const
{
    const qsizetype at = outletNames().indexOf(outlet);
    return at >= 0 && at < m_checkBoxes.size() ? m_checkBoxes.at(at).data() : nullptr;
}

void VKTReferenceManagerImportSettingsWindowController::showSheetForWindow(
    Platform::Window *parentWindow, std::function<void(int)> completionHandler)
{
    TAVREL_PARAMETER_ASSERT(parentWindow);
    VKTDataImportSheet::begin(*this, parentWindow, std::move(completionHandler));
}

void VKTReferenceManagerImportSettingsWindowController::endWithCode(int code)
{
    VKTDataImportSheet::end(*this, code);
}

void VKTReferenceManagerImportSettingsWindowController::import(QObject *)
{
    // Any code but 0 counts as Import for the command that shows this sheet. The boxes are not
    // read here; its handler does that through settings().
    endWithCode(1);
}

void VKTReferenceManagerImportSettingsWindowController::cancel(QObject *)
{
    endWithCode(0);
}

void VKTReferenceManagerImportSettingsWindowController::nameFromAuthor(QObject *)
{
    createPreviewString();
}

void VKTReferenceManagerImportSettingsWindowController::nameFromYear(QObject *)
{
    createPreviewString();
}

// Not a plain getter: it writes the current check box states into the settings object before
// returning it. Before the window is loaded there are no boxes, and the object comes back
// unchanged.
std::shared_ptr<VKTReferenceManagerImportSettings>
VKTReferenceManagerImportSettingsWindowController::settings()
{
    // A null object can have been set through setSettings(); a new one takes its place, so the
    // result is never null.
    if (!m_settings)
        m_settings = std::make_shared<VKTReferenceManagerImportSettings>();
    const auto &switches = VKTReferenceManagerImportSettings::switches();
    for (qsizetype i = 0; i < m_checkBoxes.size(); ++i)
        if (const QCheckBox *check = m_checkBoxes.at(i))
            (*m_settings).*(switches[i].member) = check->isChecked();
    return m_settings;
}

// Can be called before the window is loaded: the object is kept and windowDidLoad() shows it
// later. A null object leaves the boxes as they are.
void VKTReferenceManagerImportSettingsWindowController::setSettings(
    std::shared_ptr<VKTReferenceManagerImportSettings> settings)
{
    m_settings = std::move(settings);
    if (m_settings) {
        const auto &switches = VKTReferenceManagerImportSettings::switches();
        for (qsizetype i = 0; i < m_checkBoxes.size(); ++i)
            if (QCheckBox *check = m_checkBoxes.at(i)) {
                // Without this, ticking a name box would send toggled() and rebuild the preview
                // while later boxes still show old states. One update after the loop is enough.
                const QSignalBlocker quiet(check);
                check->setChecked((*m_settings).*(switches[i].member));
            }
    }
    createPreviewString();
}

void VKTReferenceManagerImportSettingsWindowController::createPreviewString()
{
    // The label does not exist until loadWindow() has run, and setSettings() may come earlier.
    if (!m_formatPreview)
        return;
    const QCheckBox *author = checkBox(u"firstAuthorName"_s);
    const QCheckBox *year = checkBox(u"publishingYear"_s);
    const bool withAuthor = author && author->isChecked();
    const bool withYear = year && year->isChecked();
    // Both boxes are tested together first, as the author test alone would also match that case
    // and drop the year.
    if (withAuthor && withYear)
        m_formatPreview->setText(m_previewAuthorYearTitle);
    else if (withAuthor)
        m_formatPreview->setText(m_previewAuthorTitle);
    else if (withYear)
        m_formatPreview->setText(m_previewYearTitle);
    else
        m_formatPreview->setText(m_previewTitle);
}
