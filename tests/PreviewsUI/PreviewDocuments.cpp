#include "PreviewDocuments.h"

#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

namespace PreviewsTest {

VKTDocument *documentWithContent(Platform::ManagedObjectContext *project,
                                 Platform::ManagedObjectContext *library,
                                 const QString &rendererType, const QByteArray &bytes,
                                 const QString &name)
{
    auto *document = VKTDocument::insertInManagedObjectContext(project);
    document->setName(name);
    document->setRendererType(rendererType);
    auto *medium = VKTMedium::insertInManagedObjectContext(project);
    medium->setName(name);
    if (!bytes.isEmpty())
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            bytes, QString(), QStringLiteral("public.data"), library));
    document->setMedium(medium);
    project->processPendingChanges();
    library->processPendingChanges();
    return document;
}

QByteArray mediaFileBytes(const QTemporaryDir &folder, const QString &name,
                          const QList<TavrelTest::VideoTrackSpec> &video,
                          const QList<TavrelTest::AudioTrackSpec> &audio)
{
    const QString path = folder.filePath(name);
    EXPECT_EQ(TavrelTest::writeMediaFile(path, video, audio), QString());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace PreviewsTest
