// The migration table: rows in migration-number order (a number's steps in the order they run),
// each row making the step it names, and the places of the text-content steps.

#include "Migration/VKTMigrationSteps.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

TEST(MigrationSteps, RowsRunInNumberOrderAndMakeTheStepTheyName)
{
    const QList<VKTMigrationStep> &steps = VKTMigrationSteps::steps();
    ASSERT_FALSE(steps.isEmpty());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps.at(i).className.toStdString());
        if (i > 0)
            EXPECT_LE(steps.at(i - 1).migrationNumber, steps.at(i).migrationNumber);
        const VKTActionPtr action = steps.at(i).make();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->className(), steps.at(i).className);
    }

    // The conversion runs four times, three of them only for data from a later number on; at
    // 432 the preflight folder goes first and the quotations' placeholder names last.
    QList<std::pair<quint64, quint64>> conversions;
    QStringList at432;
    for (const VKTMigrationStep &step : VKTMigrationSteps::stepsFromMigrationNumber(432)) {
        if (step.className == u"VKTConvertToQHTML2MigrationAction"_s)
            conversions.append({ step.migrationNumber, step.minimumMigrationNumber });
        if (step.migrationNumber == 432)
            at432.append(step.className);
    }
    EXPECT_EQ(conversions,
              (QList<std::pair<quint64, quint64>> { { 432, 422 }, { 446, 432 }, { 465, 454 } }));
    EXPECT_EQ(at432,
              (QStringList { u"VKTRemovePreflightDirectoryMigrationAction"_s,
                             u"VKTConvertToQHTML2MigrationAction"_s,
                             u"VKTFixQuotationNamesMigrationAction"_s }));
    const auto doctype = std::find_if(steps.begin(), steps.end(), [](const auto &step) {
        return step.className == u"VKTFixMissingDoctypeMigrationAction"_s;
    });
    ASSERT_NE(doctype, steps.end());
    EXPECT_EQ(doctype->migrationNumber, 1001u);
    EXPECT_EQ(doctype->applicationVersion, u"8.4.0"_s);
    EXPECT_EQ(doctype->scope, VKTMigrationScope::LibraryOrImportFromMac);

    // At 560 the invalid timestamps go before the start entries are ensured, on every store.
    QStringList transcriptSteps;
    for (const VKTMigrationStep &step : VKTMigrationSteps::stepsFromMigrationNumber(560)) {
        if (step.migrationNumber == 560 && step.scope == VKTMigrationScope::All) {
            EXPECT_EQ(step.applicationVersion, u"8.3.0"_s);
            transcriptSteps.append(step.className);
        }
    }
    EXPECT_EQ(transcriptSteps,
              (QStringList { u"VKTInvalidSynchroEntriesMigrationAction"_s,
                             u"VKTEnsureStartSynchroEntryMigrationAction"_s }));
}

} // namespace
