// The SPSS settings sheet: the first-run state of its controls, the fresh-data check box
// following the data-file one, the very settings object edited, the return codes of Export and
// Cancel, and the sheets installed for the project controller.

#include "Exports/VKTSPSSExportSettings.h"
#include "ExportsUI/VKTExportsUI.h"
#include "ExportsUI/VKTSPSSExportWindowController.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// The controls in one line, as the settings' fields: data file, name, fresh (enabled or not),
// author, separator, task, save, target.
QString sheetState(VKTSPSSExportWindowController &sheet)
{
    sheet.window();
    const auto on = [](const QCheckBox *box) { return box->isChecked() ? u"on"_s : u"off"_s; };
    return u"%1 '%2' %3%4 %5 '%6' %7 %8 %9"_s.arg(on(sheet.checkboxDataFile()))
        .arg(sheet.textFieldDataListFile()->text())
        .arg(on(sheet.checkBoxCreateFreshData()))
        .arg(sheet.checkBoxCreateFreshData()->isEnabled() && sheet.freshDataLabel()->isEnabled()
                 ? QString()
                 : u"(disabled)"_s)
        .arg(on(sheet.checkBoxIncludeAuthor()))
        .arg(sheet.textFieldSeparator()->text())
        .arg(on(sheet.checkBoxCreateTaskSection()))
        .arg(on(sheet.checkBoxSaveOutFile()))
        .arg(sheet.dropDownExportTarget()->currentIndex());
}

} // namespace

TEST(SPSSExportSheet, AFirstRunShowsTheDefaultsAndTheDataFileBoxEnablesTheFreshOne)
{
    VKTSPSSExportWindowController sheet;
    EXPECT_EQ(sheetState(sheet), u"off '' on(disabled) on '%' on on 0"_s);

    sheet.checkboxDataFile()->setChecked(true);
    EXPECT_EQ(sheetState(sheet), u"on '' on on '%' on on 0"_s);
    sheet.checkBoxCreateFreshData()->setChecked(false);
    sheet.checkboxDataFile()->setChecked(false);
    EXPECT_EQ(sheetState(sheet), u"off '' off(disabled) on '%' on on 0"_s);
    // Disabled, its value is still copied.
    sheet.checkBoxCreateFreshData()->setChecked(true);
    EXPECT_TRUE(sheet.settings()->createFreshDataFile());
}

// The sheet edits the object it was given: settings() copies the controls into it and leaves
// its file alone; a stored object sets the controls.
TEST(SPSSExportSheet, TheSheetEditsTheVeryObjectItHolds)
{
    QVariantMap stored = VKTSPSSExportSettings().toDictionary();
    stored.insert(u"useSeparateDataFilename"_s, true);
    stored.insert(u"dataFilename"_s, u"/data/cases.dat"_s);
    stored.insert(u"valueSeparator"_s, u"#"_s);
    stored.insert(u"exportTarget"_s, 1);
    stored.insert(u"exportUrl"_s, u"/data/Study.sps"_s);
    auto settings = std::make_shared<VKTSPSSExportSettings>(stored);
    VKTSPSSExportWindowController sheet(settings);
    EXPECT_EQ(sheetState(sheet), u"on '/data/cases.dat' on on '#' on on 1"_s);

    sheet.textFieldSeparator()->setText(u"::"_s);
    sheet.checkBoxIncludeAuthor()->setChecked(false);
    sheet.dropDownExportTarget()->setCurrentIndex(0);
    const std::shared_ptr<VKTSPSSExportSettings> read = sheet.settings();
    EXPECT_EQ(read, settings);
    EXPECT_EQ(settings->valueSeparator(), u"::"_s);
    EXPECT_FALSE(settings->includeQuotationsAuthor());
    EXPECT_EQ(settings->exportTarget(), 0u);
    EXPECT_EQ(settings->exportURL(), QUrl::fromLocalFile(u"/data/Study.sps"_s));
}

// Export ends the sheet with 1, Cancel with 0; the installed sheets copy the controls into the
// settings only for Export.
TEST(SPSSExportSheet, ExportAndCancelEndTheSheetWithTheirCodes)
{
    Platform::Window parent;
    parent.resize(600, 400);
    parent.show();
    // The buttons, and Return and Escape with the focus on a box or in a field.
    const struct
    {
        const char *name;
        bool confirm;
        int key;
        bool inField;
    } cases[] = { { "Export", true, 0, false },
                  { "Cancel", false, 0, false },
                  { "Return on a box", true, Qt::Key_Return, false },
                  { "Escape on a box", false, Qt::Key_Escape, false },
                  { "Return in the separator", true, Qt::Key_Return, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool confirm = c.confirm;
        VKTSPSSExportWindowController sheet;
        int code = -1;
        bool shown = false;
        QTimer::singleShot(0, &sheet, [&] {
            shown = sheet.window()->isVisible();
            sheet.checkBoxSaveOutFile()->setChecked(false);
            if (c.key) {
                QWidget *target = c.inField ? static_cast<QWidget *>(sheet.textFieldSeparator())
                                            : sheet.checkBoxIncludeAuthor();
                target->setFocus();
                QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
                QApplication::sendEvent(target, &press);
                // A key the sheet ignores would leave it open: end it so the case fails.
                QTimer::singleShot(2000, &sheet, [&] {
                    if (code == -1)
                        sheet.buttonCancel()->click();
                });
            } else {
                (confirm ? sheet.buttonExport() : sheet.buttonCancel())->click();
            }
        });
        sheet.showSheetForWindow(&parent, [&](int returnCode) { code = returnCode; });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return code != -1; }));
        EXPECT_TRUE(shown);
        EXPECT_EQ(code, confirm ? 1 : 0);
    }

    VKTExportsUI::install();
    VKTExportSheets *sheets = VKTExportSheets::installed();
    ASSERT_NE(sheets, nullptr);
    EXPECT_TRUE(VKTExportSheets::spssExportIsAvailable()) << "the sheet and the SPSS action";
    VKTExportSheets::install(nullptr);
    VKTExportSheets::setSPSSActionMaker({});
    VKTManagerExports::install(nullptr);
    VKTQueryToolWindowController::setResultsSink(nullptr);
}
