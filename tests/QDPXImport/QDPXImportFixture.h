// The fixture of the importer's tests: an empty project store with its library, an action
// context over them, the importer run inside a block on the project context as the exchange
// import runs it, and small project documents.
#pragma once

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "../Library/ContentActionFixture.h"

#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Shell/VKTConstants.h"

#include <QTemporaryDir>

namespace QDPXTest {

using namespace Qt::StringLiterals;

// A project document of the 1.0 namespace around \a body.
inline QByteArray projectDocument(const QString &body = {},
                                  const QString &rootAttributes = u"name=\"Study\""_s)
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            u"<Project xmlns=\"urn:QDA-XML:project:1.0\" "_s
            + rootAttributes + u">\n"_s + body + u"</Project>\n"_s)
        .toUtf8();
}

// Records the units the importer reports.
class CountingMonitor : public VKTProgressMonitor
{
public:
    quint64 reported = 0;
    void updateTask(quint64 units) override
    {
        reported += units;
        VKTProgressMonitor::updateTask(units);
    }
};

class ImporterTest : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(LibraryTest::unowned(stores.project()));
    }

    // Makes the importer and runs its entry as the exchange import does: with \a monitor
    // current, inside a block on the project context.
    template<class Importer = VKTImportQDPXProjectFromFile>
    VKTActionResultPtr run(const QByteArray &xml, VKTProjectProxy **proxy = nullptr,
                           VKTProgressMonitor *monitor = nullptr,
                           Platform::ZipReader *container = nullptr,
                           const std::function<void(Importer &)> &prepare = {})
    {
        VKTProgressMonitor own;
        VKTProgressMonitor &used = monitor ? *monitor : own;
        VKTActionResultPtr result;
        used.beginTask(100);
        used.performBlock([&] {
            result = VKTActions::performActionBlockAndWait(*stores.project(), [&] {
                Importer importer(QUrl::fromLocalFile(folder.filePath(u"Study.qdpx"_s)), xml,
                                  container, context, QUuid::createUuid());
                if (prepare)
                    prepare(importer);
                return importer.importFromQDPX(context, proxy);
            });
        });
        used.endTask();
        return result;
    }

    // The rows of a mixed result's summary, as "status title: description".
    static QStringList rows(const VKTActionResultPtr &result)
    {
        QStringList lines;
        for (const VKTConversionResult &row : VKTConversionResult::summaryOfError(result->error()))
            lines.append(u"%1 %2: %3"_s.arg(row.status).arg(row.title, row.userFacingDescription));
        return lines;
    }

    VKTActionContext context;
    QTemporaryDir folder;
};

} // namespace QDPXTest
