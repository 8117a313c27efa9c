// A converter that fails, for the code-list, document-groups and survey imports: each fails with
// its own convert error (261), or is Cancelled when the run was cancelled meanwhile; the project
// stays as it was either way.

#include "DataImport/VKTImportCodelistAction.h"
#include "DataImport/VKTImportDocumentGroupsAction.h"
#include "DataImport/VKTImportSurveyAction.h"

#include "ImportRunFixture.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"

using namespace Qt::StringLiterals;

namespace {

// Puts a shell script in the converter's place. The file it creates on starting tells the test
// that a conversion is under way, which is the moment the cancelled runs wait for.
class FailedConversion : public DataImportTest::ImportRun
{
protected:
    // A converter that leaves a mark once started, then reports an exception and a non-zero
    // return.
    void useFailingConverter()
    {
        const QString script = scratch.filePath(u"failing-converter.sh"_s);
        QFile file(script);
        // This macro needs a function without a return value, and on failure it leaves just this
        // helper, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The version and font cache calls are answered with success before the mark is made, so
        // the mark stands for a conversion and not for those queries.
        file.write("#!/bin/sh\n"
                   "case \"$1\" in -showVersion) echo 'VKTConverter 0'; exit 0;; "
                   "-buildfontcache) exit 0;; esac\n"
                   "touch \""
                   + startedMark().toLocal8Bit()
                   + "\"\n"
                     "echo 'exceptionInfo: the sheet could not be read'\n"
                     "echo 'return: 1'\n"
                     "exit 1\n");
        file.close();
        // The script is started as a program of its own, which needs the execute permission.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Has to be set before a run begins, since the variable is what leads the import to this
        // script.
        qputenv(VKTConverterPathEnvironmentVariable, script.toLocal8Bit());
    }
    QString startedMark() const { return scratch.filePath(u"converter-started"_s); }
};

TEST_F(FailedConversion, FailsWithTheImportsConvertErrorOrIsCancelled)
{
    // One sheet serves all three imports, because the script ends without reading it.
    const QUrl sheet = QUrl::fromLocalFile(writeFile(u"sheet.csv"_s, "Name\nA\nB\n"));
    struct Case
    {
        const char *name;
        // A factory and not a finished action, as each row runs twice and needs a new action each
        // time.
        std::function<VKTActionPtr()> action;
        QString description;
    };
    const Case cases[] = {
        { "code list",
          [&] {
              auto action = std::make_shared<VKTImportCodelistAction>(project, sheet);
              action->setSeparator(',');
              return action;
          },
          u"Could not convert code list. (Error code: 261)"_s },
        { "document groups",
          [&] {
              auto action = std::make_shared<VKTImportDocumentGroupsAction>(project, sheet);
              action->setSeparator(';');
              return action;
          },
          u"Could not convert document group file. (Error code: 261)"_s },
        { "survey",
          [&] {
              auto action = std::make_shared<VKTImportSurveyAction>(project, sheet);
              action->setSeparator(',');
              return action;
          },
          u"Could not convert survey. (Error code: 261)"_s },
    };
    useFailingConverter();
    for (const Case &row : cases) {
        for (const bool cancelling : { false, true }) {
            SCOPED_TRACE(std::string(row.name) + (cancelling ? ", cancelled" : ""));
            // A mark left by the run before would cancel the next one before its converter started
            // and would make the check for the mark meaningless.
            QFile::remove(startedMark());
            // In the cancelling pass the condition turns true once the script has begun; in the
            // other pass it stays false.
            const VKTActionResultPtr result
                = run(row.action(), [&] { return cancelling && QFile::exists(startedMark()); });
            // Shows that the run got as far as the converter, so the result does not come from an
            // earlier step.
            EXPECT_TRUE(QFile::exists(startedMark()));
            if (cancelling) {
                // The script reports its failure in this pass too, yet the result has to be the
                // cancel.
                EXPECT_TRUE(result->isCancelled())
                    << result->error().debugDescription().toStdString();
            } else {
                ASSERT_TRUE(result->isFailure());
                EXPECT_EQ(result->error().code(), 261);
                EXPECT_EQ(result->error().localizedDescription(), row.description);
            }
            EXPECT_TRUE(project->tags().isEmpty());
            EXPECT_TRUE(project->entityGroups().isEmpty());
            EXPECT_TRUE(project->documents().isEmpty());
        }
    }
}

} // namespace
