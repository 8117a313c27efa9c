// The reference-manager import's settings sheet: the first run's check boxes and preview, the
// preview following the two name boxes at once, Cancel leaving the settings object as it was and
// Import writing the boxes into that very object; the command registered at start-up.

#include "DataImportUI/VKTReferenceManagerImportSettingsWindowController.h"

#include "DataImport/VKTReferenceManagerImportSettings.h"
#include "DataImportUI/VKTDataImportUI.h"
#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"

#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Sheet = VKTReferenceManagerImportSettingsWindowController;

class ReferenceManagerSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        parent.resize(700, 500);
        parent.makeKeyAndOrderFront();
    }
    // Shows the sheet, runs \a whileShown inside its modal loop, answers the return code.
    std::optional<int> run(Sheet &sheet, std::function<void()> whileShown)
    {
        std::optional<int> code;
        QTimer::singleShot(0, &parent, whileShown);
        sheet.showSheetForWindow(&parent, [&](int returnCode) { code = returnCode; });
        TavrelTest::processEventsUntil([&] { return code.has_value(); });
        return code;
    }
    static QStringList checked(const Sheet &sheet)
    {
        QStringList on;
        for (const QString &outlet : Sheet::outletNames())
            if (sheet.checkBox(outlet)->isChecked())
                on.append(outlet);
        return on;
    }
    Platform::Window parent;
};

TEST_F(ReferenceManagerSheet, FirstRunShowsTheDefaultsAndThePreviewFollowsTheNameBoxes)
{
    Sheet sheet;
    ASSERT_TRUE(sheet.window());
    EXPECT_EQ(Sheet::outletNames().size(), 14);
    EXPECT_EQ(checked(sheet),
              (QStringList { u"type"_s, u"firstAuthorName"_s, u"publishingYear"_s,
                             u"abstractAsDocument"_s }));
    EXPECT_EQ(sheet.formatPreview()->text(), u"Author (Year) \u2013 Title"_s);
    sheet.checkBox(u"firstAuthorName"_s)->click();
    EXPECT_EQ(sheet.formatPreview()->text(), u"(Year) \u2013 Title"_s);
    sheet.checkBox(u"publishingYear"_s)->click();
    EXPECT_EQ(sheet.formatPreview()->text(), u"Title"_s);
    sheet.checkBox(u"firstAuthorName"_s)->click();
    EXPECT_EQ(sheet.formatPreview()->text(), u"Author \u2013 Title"_s);
}

TEST_F(ReferenceManagerSheet, CancelLeavesTheSettingsAndImportWritesTheBoxesIntoThem)
{
    const auto settings = std::make_shared<VKTReferenceManagerImportSettings>(
        VKTReferenceManagerImportSettings::initWithDictionary(
            { { u"kDocumentGroupFromYear"_s, true } }));
    const VKTReferenceManagerImportSettings before = *settings;
    Sheet sheet(settings);
    ASSERT_TRUE(sheet.window());
    EXPECT_EQ(checked(sheet), QStringList { u"year"_s });
    EXPECT_EQ(sheet.formatPreview()->text(), u"Title"_s);
    EXPECT_EQ(run(sheet,
                  [&] {
                      sheet.checkBox(u"volume"_s)->click();
                      sheet.cancel();
                  }),
              0);
    EXPECT_EQ(*settings, before);
    EXPECT_EQ(run(sheet,
                  [&] {
                      sheet.checkBox(u"year"_s)->click();
                      sheet.checkBox(u"coAuthors"_s)->click();
                      sheet.import();
                  }),
              1);
    // The very object the sheet was given.
    EXPECT_EQ(sheet.settings(), settings);
    EXPECT_TRUE(settings->documentGroupForCoAuthors());
    EXPECT_TRUE(settings->documentGroupFromVolume());
    EXPECT_FALSE(settings->documentGroupFromYear());
    EXPECT_FALSE(sheet.window()->isVisible());
}

// Return presses Import, as on every sheet, and Escape Cancel, wherever the focus is.
TEST_F(ReferenceManagerSheet, ReturnImportsAndEscapeCancels)
{
    const struct
    {
        const char *name;
        Qt::Key key;
        int code;
        bool written;
    } cases[] = {
        { "Return", Qt::Key_Return, 1, true },
        { "Enter", Qt::Key_Enter, 1, true },
        { "Escape", Qt::Key_Escape, 0, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto settings = std::make_shared<VKTReferenceManagerImportSettings>();
        Sheet sheet(settings);
        ASSERT_TRUE(sheet.window());
        EXPECT_EQ(run(sheet,
                      [&] {
                          QCheckBox *volume = sheet.checkBox(u"volume"_s);
                          volume->click();
                          volume->setFocus();
                          QTest::keyClick(volume, c.key);
                          // A key that ends nothing: the sheet ends here, with a code of its own.
                          WZBlocks::wz_endSheetWithReturnCode(sheet, Platform::ModalResponse(-1));
                      }),
                  c.code);
        if (c.written)
            sheet.settings();
        EXPECT_EQ(settings->documentGroupFromVolume(), c.written);
    }
}

// The commands carried out whole by the data imports: registered at start-up, enabled with
// them; gone again, their items beep.
TEST(DataImportWholeCommands, RegisteredAtStartUp)
{
    const QStringList selectors { u"importReferenceManager:"_s, u"importDocumentsDirect:"_s,
                                  u"importMemosDirect:"_s, u"importFromTwitter:"_s };
    VKTDataImportUI::registerDataImportCommands();
    for (const QString &selector : selectors)
        EXPECT_TRUE(VKTProjectImportActions::command(selector)) << selector.toStdString();
    VKTDataImportUI::unregisterDataImportCommands();
    for (const QString &selector : selectors)
        EXPECT_FALSE(VKTProjectImportActions::command(selector)) << selector.toStdString();
}

} // namespace
