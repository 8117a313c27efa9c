// The self-deleting temporary file: the name shape (27 random characters between prefix and
// suffix), removal on destruction unless kept, and the error path when no file can be made, which
// must answer an empty URL and -1 rather than a path that does not exist.

#include "TestSupport/TavrelTest.h"

#include "Externals/WZFoundation/Common/WZTemporaryFile.h"
#include "Platform/FileSystem/FileHandle.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

TEST(TemporaryFile, SuffixAndDeletion)
{
    QString filePath;
    {
        WZTemporaryFile file;
        file.setSuffix(u".html"_s);
        filePath = file.URL().toLocalFile();
        const QString name = QFileInfo(filePath).fileName();
        EXPECT_EQ(name.size(), 27 + 5);
        EXPECT_TRUE(name.endsWith(u".html"_s));
        EXPECT_TRUE(QFileInfo::exists(filePath));
        EXPECT_GE(file.fileDescriptor(), 0);
        EXPECT_TRUE(file.fileHandle().isValid());
        EXPECT_TRUE(file.deleteOnDealloc());
    }
    EXPECT_FALSE(QFileInfo::exists(filePath));

    {
        WZTemporaryFile kept;
        kept.setDeleteOnDealloc(false);
        filePath = kept.URL().toLocalFile();
    }
    EXPECT_TRUE(QFileInfo::exists(filePath));
    QFile::remove(filePath);
}

TEST(TemporaryFile, CreationFailureIsReported)
{
    Platform::CapturingDiagnosticsSink sink;
    WZTemporaryFile file;
    file.setPrefix(u"no-such-folder/x"_s);
    Platform::Error error;
    EXPECT_FALSE(file.create(&error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(file.URL().isEmpty());
    EXPECT_EQ(file.fileDescriptor(), -1);
    EXPECT_FALSE(file.fileHandle().isValid());
    EXPECT_FALSE(file.error().isNull());
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_TRUE(sink.lines().first().message.startsWith(u"Failed to create temporary file: "_s));
}

} // namespace
