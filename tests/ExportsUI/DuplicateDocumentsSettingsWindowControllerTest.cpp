// The document duplication settings sheet: every box on for a default record, the stored states
// shown and read back, the quotation boxes following the quotations box with their states kept,
// and the installed sheet ending with Duplicate's 1 and the chosen settings or Cancel's 0.

#include "ExportsUI/VKTDuplicateDocumentsSettingsWindowController.h"
#include "ExportsUI/VKTExportsUI.h"
#include "NavigatorsUI/VKTManagerExports.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

QList<QCheckBox *> duplicationBoxes(VKTDuplicateDocumentsSettingsWindowController &sheet)
{
    sheet.window();
    return { sheet.includeComment(),
             sheet.includeQuotations(),
             sheet.includeQuotationsComment(),
             sheet.includeQuotationsCodings(),
             sheet.includeQuotationsHyperLinks(),
             sheet.includeQuotationsMemos(),
             sheet.includeDocumentGroups(),
             sheet.includeNetworks() };
}

// The boxes in the order of the settings' fields: 1 on, 0 off, lower case when disabled.
QString duplicationState(VKTDuplicateDocumentsSettingsWindowController &sheet)
{
    QString state;
    for (QCheckBox *box : duplicationBoxes(sheet))
        state += box->isEnabled() ? (box->isChecked() ? u'1' : u'0')
                                  : (box->isChecked() ? u'x' : u'o');
    return state;
}

QString settingsState(const VKTDuplicateDocumentsSettings &s)
{
    QString state;
    for (bool on : { s.includeComment, s.includeQuotations, s.includeQuotationsComment,
                     s.includeQuotationsCodings, s.includeQuotationsHyperlinks,
                     s.includeQuotationsMemos, s.includeInDocumentGroups, s.includeInNetworks })
        state += on ? u'1' : u'0';
    return state;
}

} // namespace

TEST(DuplicateDocumentsSheet, BoxesShowTheSettingsAndQuotationsOffDisablesFour)
{
    VKTDuplicateDocumentsSettingsWindowController defaults { VKTDuplicateDocumentsSettings() };
    EXPECT_EQ(duplicationState(defaults), u"11111111"_s);
    EXPECT_TRUE(defaults.duplicateButton()->isDefault());

    VKTDuplicateDocumentsSettings stored;
    stored.includeQuotationsCodings = false;
    stored.includeInNetworks = false;
    VKTDuplicateDocumentsSettingsWindowController sheet(stored);
    EXPECT_EQ(duplicationState(sheet), u"11101110"_s);
    EXPECT_EQ(settingsState(sheet.duplicationSettings()), u"11101110"_s);

    // Quotations off: the four quotation boxes disabled, their states kept and still read.
    sheet.includeQuotations()->setChecked(false);
    EXPECT_EQ(duplicationState(sheet), u"10xoxx10"_s);
    EXPECT_EQ(settingsState(sheet.duplicationSettings()), u"10101110"_s);
    sheet.includeQuotations()->setChecked(true);
    EXPECT_EQ(duplicationState(sheet), u"11101110"_s);

    // A stored record with quotations off opens with the four disabled.
    stored.includeQuotations = false;
    sheet.setDuplicationSettings(stored);
    EXPECT_EQ(duplicationState(sheet), u"10xoxx10"_s);
}

// Duplicate ends the sheet with 1, Cancel with 0; the boxes' settings are read afterwards.
TEST(DuplicateDocumentsSheet, DuplicateAndCancelEndTheSheetWithTheirCodes)
{
    Platform::Window parent;
    parent.resize(600, 400);
    parent.show();
    // The buttons, and Return and Escape with the focus on a box.
    const struct
    {
        const char *name;
        bool confirm;
        int key;
    } cases[] = { { "Duplicate", true, 0 },
                  { "Cancel", false, 0 },
                  { "Return", true, Qt::Key_Return },
                  { "Escape", false, Qt::Key_Escape } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool confirm = c.confirm;
        VKTDuplicateDocumentsSettings stored;
        stored.includeComment = false;
        VKTDuplicateDocumentsSettingsWindowController sheet(stored);
        int code = -1;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = sheet.window()->isVisible();
            sheet.includeDocumentGroups()->setChecked(false);
            if (c.key) {
                sheet.includeComment()->setFocus();
                QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
                QApplication::sendEvent(sheet.includeComment(), &press);
            } else {
                (confirm ? sheet.duplicateButton() : sheet.cancelButton())->click();
            }
        });
        sheet.showSheetForWindow(&parent, [&](int returnCode) { code = returnCode; });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return code != -1; }));
        EXPECT_TRUE(shown);
        EXPECT_EQ(code, confirm ? 1 : 0);
        EXPECT_EQ(settingsState(sheet.duplicationSettings()), u"01111101"_s);
    }

    VKTExportsUI::install();
    ASSERT_NE(VKTExportSheets::installed(), nullptr);
    VKTExportSheets::install(nullptr);
    VKTExportSheets::setSPSSActionMaker({});
    VKTManagerExports::install(nullptr);
    VKTQueryToolWindowController::setResultsSink(nullptr);
}
