/*
 * Asks for the options of an SPSS export in a sheet and carries them between a shared
 * VKTSPSSExportSettings object and the controls. setSettings() fills the controls from the object,
 * and settings() writes the controls back into the same object, so a caller holding it sees the
 * choices. Export ends the sheet with 1 and Cancel with 0; SPSSExportSheets reads the controls
 * back only for a code other than 0, which leaves the object as it was after a cancel. The
 * controls exist only once window() has loaded the window, so the methods that use them ask for it
 * first. SPSSExportSheets also runs the sheet for duplicating documents.
 */
#include "ExportsUI/VKTSPSSExportWindowController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "ExportsUI/VKTDuplicateDocumentsSettingsWindowController.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString spssSheetText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The sheets of the project controller's SPSS command and document duplication: a new sheet
// each time, gone when done.
class SPSSExportSheets : public VKTExportSheets
{
public:
    // The caller gets its answer in two ways: the code through done, and the choices through the
    // settings object it passed in, which the sheet shares.
    void showSPSSExportSheet(VKTWindowedProjectController &projectController,
                             const std::shared_ptr<VKTSPSSExportSettings> &settings,
                             Platform::Window *window, std::function<void(int)> done) override
    {
        // The project controller is the parent, so it destroys the sheet's controller if it goes
        // first. The handler therefore holds a guarded pointer and not the sheet itself.
        auto *sheet = new VKTSPSSExportWindowController(settings, &projectController);
        const QPointer<VKTSPSSExportWindowController> alive(sheet);
        sheet->showSheetForWindow(window, [alive, done = std::move(done)](int returnCode) {
            if (alive) {
                // settings() is called for its effect, copying the controls into the shared
                // object; the result is not needed. It has to come before done, which may read
                // that object at once.
                if (returnCode != 0)
                    alive->settings();
                alive->deleteLater();
            }
            if (done)
                done(returnCode);
        });
    }
    // The returned controller still belongs to the project controller and is deleted soon after
    // the sheet is answered, so a caller that keeps it needs a guarded pointer.
    VKTWindowController *
    showDuplicateDocumentsSettingsSheet(VKTWindowedProjectController &projectController,
                                        const VKTDuplicateDocumentsSettings &settings,
                                        Platform::Window *window, DuplicationDone done) override
    {
        auto *sheet
            = new VKTDuplicateDocumentsSettingsWindowController(settings, &projectController);
        const QPointer<VKTDuplicateDocumentsSettingsWindowController> alive(sheet);
        sheet->showSheetForWindow(window,
                                  [alive, settings, done = std::move(done)](int returnCode) {
                                      // Starts from the settings passed in, so that done gets a
                                      // usable value even when the controller no longer exists.
                                      // Otherwise the controller's own settings replace them,
                                      // whatever the code.
                                      VKTDuplicateDocumentsSettings chosen = settings;
                                      if (alive) {
                                          chosen = alive->duplicationSettings();
                                          alive->deleteLater();
                                      } else {
                                          // Without the controller its choices cannot be read, so
                                          // the answer counts as a cancel.
                                          returnCode = 0;
                                      }
                                      if (done)
                                          done(returnCode, chosen);
                                  });
        return sheet;
    }
};

} // namespace

// Starts from the defaults of a new settings object, which the caller can reach through
// settings().
VKTSPSSExportWindowController::VKTSPSSExportWindowController(QObject *parent)
    : VKTSPSSExportWindowController(std::make_shared<VKTSPSSExportSettings>(), parent)
{ }

// The settings are shared with the caller, not copied. A null pointer is accepted: the controls
// then keep the state loadWindow() gave them, and settings() makes an object when asked.
VKTSPSSExportWindowController::VKTSPSSExportWindowController(
    std::shared_ptr<VKTSPSSExportSettings> settings, QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_settings(std::move(settings))
{
    addActionHandler(u"export:"_s, [this](QObject *sender) { exportSettings(sender); });
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
    // Return: Export is the default button, wherever the focus is.
    addActionHandler(u"insertNewline:"_s, [this](QObject *sender) { exportSettings(sender); });
    // The same method is also connected to the check box's toggled signal. It only derives the
    // enabled state from the box, so running it twice does no harm.
    addActionHandler(u"toggleUseSeparateDataFile:"_s,
                     [this](QObject *sender) { toggleUseSeparateDataFile(sender); });
}

VKTSPSSExportWindowController::~VKTSPSSExportWindowController() = default;

// Like the getters after it, this hands out the member as it stands and does not load the window.
// loadWindow() is what sets these members, so call window() before using them.
QCheckBox *VKTSPSSExportWindowController::checkboxDataFile() const
{
    return m_checkboxDataFile;
}

QLineEdit *VKTSPSSExportWindowController::textFieldDataListFile() const
{
    return m_textFieldDataListFile;
}

QCheckBox *VKTSPSSExportWindowController::checkBoxCreateFreshData() const
{
    return m_checkBoxCreateFreshData;
}

QLabel *VKTSPSSExportWindowController::freshDataLabel() const
{
    return m_freshDataLabel;
}

QCheckBox *VKTSPSSExportWindowController::checkBoxIncludeAuthor() const
{
    return m_checkBoxIncludeAuthor;
}

QLineEdit *VKTSPSSExportWindowController::textFieldSeparator() const
{
    return m_textFieldSeparator;
}

QCheckBox *VKTSPSSExportWindowController::checkBoxCreateTaskSection() const
{
    return m_checkBoxCreateTaskSection;
}

QCheckBox *VKTSPSSExportWindowController::checkBoxSaveOutFile() const
{
    return m_checkBoxSaveOutFile;
}

QComboBox *VKTSPSSExportWindowController::dropDownExportTarget() const
{
    return m_dropDownExportTarget;
}

QLabel *VKTSPSSExportWindowController::textFieldFileName() const
{
    return m_textFieldFileName;
}

QPushButton *VKTSPSSExportWindowController::buttonCancel() const
{
    return m_buttonCancel;
}

QPushButton *VKTSPSSExportWindowController::buttonExport() const
{
    return m_buttonExport;
}

// The object holds no state and its sheets' handlers do not refer to it, so it may go while a
// sheet is still open.
std::shared_ptr<VKTExportSheets> VKTSPSSExportWindowController::makeExportSheets()
{
    return std::make_shared<SPSSExportSheets>();
}

// Builds the controls without any values; windowDidLoad() fills them in afterwards. The object
// names match the getters, so a control can also be found by name.
void VKTSPSSExportWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setObjectName(u"SPSSExportWindow"_s);
    window->setWindowTitle(spssSheetText("Export SPSS"));
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);

    // The title is looked up for translation, while the object name is fixed and must stay
    // untranslated.
    const auto checkBox = [content](const char *title, const char *name) {
        auto *box = new QCheckBox(spssSheetText(title), content);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    m_checkboxDataFile = checkBox("Write the data to a separate file", "checkboxDataFile");
    // Connected before the settings are filled in, so a change made by setSettings() updates the
    // dependent controls just as a click does.
    connect(m_checkboxDataFile, &QCheckBox::toggled, this,
            [this] { toggleUseSeparateDataFile(m_checkboxDataFile); });
    layout->addWidget(m_checkboxDataFile);
    auto *dataFile = new QHBoxLayout;
    dataFile->setContentsMargins(20, 0, 0, 0);
    m_textFieldFileName = new QLabel(spssSheetText("Data file:"), content);
    m_textFieldFileName->setObjectName(u"textFieldFileName"_s);
    dataFile->addWidget(m_textFieldFileName);
    m_textFieldDataListFile = new QLineEdit(content);
    m_textFieldDataListFile->setObjectName(u"textFieldDataListFile"_s);
    m_textFieldDataListFile->setPlaceholderText(
        spssSheetText("The syntax file's name with \".dat\""));
    m_textFieldFileName->setBuddy(m_textFieldDataListFile);
    dataFile->addWidget(m_textFieldDataListFile, 1);
    layout->addLayout(dataFile);
    auto *fresh = new QHBoxLayout;
    fresh->setContentsMargins(20, 0, 0, 0);
    // The box has no text of its own; the label beside it carries the text. Both must be enabled
    // and disabled together, as toggleUseSeparateDataFile() does.
    m_checkBoxCreateFreshData = new QCheckBox(content);
    m_checkBoxCreateFreshData->setObjectName(u"checkBoxCreateFreshData"_s);
    fresh->addWidget(m_checkBoxCreateFreshData);
    m_freshDataLabel = new QLabel(spssSheetText("Write the data file anew"), content);
    m_freshDataLabel->setObjectName(u"freshDataLabel"_s);
    m_freshDataLabel->setBuddy(m_checkBoxCreateFreshData);
    fresh->addWidget(m_freshDataLabel, 1);
    layout->addLayout(fresh);

    m_checkBoxIncludeAuthor = checkBox("Include the quotations' author", "checkBoxIncludeAuthor");
    layout->addWidget(m_checkBoxIncludeAuthor);
    m_checkBoxCreateTaskSection
        = checkBox("Add descriptive statistics", "checkBoxCreateTaskSection");
    layout->addWidget(m_checkBoxCreateTaskSection);
    m_checkBoxSaveOutFile = checkBox("Save the data as an SPSS file (.sav)", "checkBoxSaveOutFile");
    layout->addWidget(m_checkBoxSaveOutFile);

    auto *form = new QFormLayout;
    m_textFieldSeparator = new QLineEdit(content);
    m_textFieldSeparator->setObjectName(u"textFieldSeparator"_s);
    form->addRow(spssSheetText("Value separator in code names:"), m_textFieldSeparator);
    m_dropDownExportTarget = new QComboBox(content);
    m_dropDownExportTarget->setObjectName(u"dropDownExportTarget"_s);
    // The position of an item is the number stored as the export target: 0 for the file, 1 for the
    // text editor. Adding an item before these or swapping them would change the meaning of stored
    // settings.
    m_dropDownExportTarget->addItem(spssSheetText("Save to a File"));
    m_dropDownExportTarget->addItem(spssSheetText("Open in a Text Editor"));
    form->addRow(spssSheetText("Export to:"), m_dropDownExportTarget);
    layout->addLayout(form);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_buttonCancel = new QPushButton(spssSheetText("Cancel"), content);
    m_buttonCancel->setObjectName(u"buttonCancel"_s);
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { cancel(m_buttonCancel); });
    buttons->addWidget(m_buttonCancel);
    m_buttonExport = new QPushButton(spssSheetText("Export"), content);
    m_buttonExport->setObjectName(u"buttonExport"_s);
    m_buttonExport->setDefault(true);
    connect(m_buttonExport, &QPushButton::clicked, this,
            [this] { exportSettings(m_buttonExport); });
    buttons->addWidget(m_buttonExport);
    layout->addLayout(buttons);
    window->setContentView(content);
    window->resize(440, 320);
    setWindow(window);
}

// Settings given before the window was loaded were only kept; this puts them into the controls.
// The parameter is taken by value, so passing the member to its own setter is harmless.
void VKTSPSSExportWindowController::windowDidLoad()
{
    setSettings(m_settings);
}

// Needs a parent window, which the assertion checks. The completion handler may be empty;
// otherwise it gets the code given to end(), 1 or 0 from the two buttons.
void VKTSPSSExportWindowController::showSheetForWindow(
    Platform::Window *parentWindow, std::function<void(int returnCode)> completionHandler)
{
    TAVREL_PARAMETER_ASSERT(parentWindow);
    // Loads the window if need be, since the button focused next is made by loadWindow().
    window();
    m_buttonExport->setFocus();
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        *this, parentWindow,
        [completionHandler = std::move(completionHandler)](Platform::ModalResponse response) {
            if (completionHandler)
                completionHandler(int(response));
        });
}

// The code reaches a completion handler only when the window is shown as a sheet. As a window of
// its own it just closes and the code is dropped.
void VKTSPSSExportWindowController::end(int code)
{
    if (window()->isSheet())
        WZBlocks::wz_endSheetWithReturnCode(*this, code);
    else
        window()->closeWindow();
}

// Nothing is read from the controls here. The completion handler does that through settings(), so
// the controller has to live until the handler has run.
void VKTSPSSExportWindowController::exportSettings(QObject *)
{
    end(1);
}

// Edits stay in the controls and are not written to the settings object.
void VKTSPSSExportWindowController::cancel(QObject *)
{
    end(0);
}

void VKTSPSSExportWindowController::toggleUseSeparateDataFile(QObject *)
{
    // The action can arrive by name before the window is loaded, when the check boxes used below
    // do not exist yet.
    window();
    const bool separate = m_checkboxDataFile->isChecked();
    m_checkBoxCreateFreshData->setEnabled(separate);
    m_freshDataLabel->setEnabled(separate);
}

// More than a getter: each call overwrites the shared object with what the controls show, so
// changes made to that object elsewhere since the last setSettings() are lost for these options.
std::shared_ptr<VKTSPSSExportSettings> VKTSPSSExportWindowController::settings()
{
    // Made before window() is called, so that a window loaded by that call fills its controls from
    // these defaults before they are read back.
    if (!m_settings)
        m_settings = std::make_shared<VKTSPSSExportSettings>();
    window();
    m_settings->setUseSeparateDataFilename(m_checkboxDataFile->isChecked());
    m_settings->setDataFilename(m_textFieldDataListFile->text());
    m_settings->setCreateFreshDataFile(m_checkBoxCreateFreshData->isChecked());
    m_settings->setIncludeQuotationsAuthor(m_checkBoxIncludeAuthor->isChecked());
    m_settings->setValueSeparator(m_textFieldSeparator->text());
    m_settings->setCreateTaskSection(m_checkBoxCreateTaskSection->isChecked());
    m_settings->setCreateSaveOutfile(m_checkBoxSaveOutFile->isChecked());
    // A drop-down without a selection reports -1, which as an unsigned number would be
    // 18446744073709551615. The lower bound turns it into 0, the first item.
    m_settings->setExportTarget(quint64(std::max(0, m_dropDownExportTarget->currentIndex())));
    return m_settings;
}

// Replaces the shared object, and with the window loaded shows its values. A null pointer leaves
// the controls as they are, and the next settings() call stores them in a new object.
void VKTSPSSExportWindowController::setSettings(std::shared_ptr<VKTSPSSExportSettings> settings)
{
    m_settings = std::move(settings);
    if (!isWindowLoaded() || !m_settings)
        return;
    m_checkboxDataFile->setChecked(m_settings->useSeparateDataFilename());
    // A null name means that none was set and keeps the text already in the field. The value
    // separator below is treated the same way.
    if (!m_settings->dataFilename().isNull())
        m_textFieldDataListFile->setText(m_settings->dataFilename());
    m_checkBoxCreateFreshData->setChecked(m_settings->createFreshDataFile());
    m_checkBoxIncludeAuthor->setChecked(m_settings->includeQuotationsAuthor());
    if (!m_settings->valueSeparator().isNull())
        m_textFieldSeparator->setText(m_settings->valueSeparator());
    m_checkBoxCreateTaskSection->setChecked(m_settings->createTaskSection());
    m_checkBoxSaveOutFile->setChecked(m_settings->createSaveOutfile());
    // A target the drop-down does not offer selects its first item.
    const quint64 target = m_settings->exportTarget();
    // With two items, 1 selects the second and 5 falls back to 0. The comparison is made on
    // unsigned numbers before narrowing to int, so a very large target cannot turn into a negative
    // index.
    m_dropDownExportTarget->setCurrentIndex(
        target < quint64(m_dropDownExportTarget->count()) ? int(target) : 0);
    // Needed although toggled is connected: setChecked() emits it only on a change. A new check
    // box is unchecked, so settings without a separate data file send no signal, and the box and
    // label for writing the file anew would stay enabled.
    toggleUseSeparateDataFile(nullptr);
}
