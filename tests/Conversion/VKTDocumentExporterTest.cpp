// The document exporter without a converter (142, nothing written) and with one installed (the
// converter's answer, for every new exporter).

#include "Conversion/VKTDocumentExporter.h"

#include "Common/NSKeyedArchiver+VKTError.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a real converter: it notes the two URLs it is given and then fails with 275, a
// code unlike the 142 expected without a converter. The error code therefore tells a test whether
// the installed converter or the exporter itself answered.
class RecordingConverter : public VKTDocumentExporter::Converting
{
public:
    explicit RecordingConverter(QList<QUrl> *calls)
        : m_calls(calls)
    { }
    bool convertHTML(const QUrl &htmlURL, const QUrl &docxURL, Platform::Error *error) override
    {
        m_calls->append({ htmlURL, docxURL });
        Platform::setError(error, Platform::Error::make(VKTErrorDomain, 275, u"Broken"_s));
        return false;
    }

private:
    // Borrowed from the test, not owned. The list must outlive the exporters made while the
    // factory is installed.
    QList<QUrl> *m_calls;
};

class DocumentExporter : public ::testing::Test
{
protected:
    // The factory is set through a static call and is shared by exporters, so an empty one is put
    // back after each test. Otherwise a later test could get a converter pointing at a list that
    // is gone.
    void TearDown() override { VKTDocumentExporter::setConverterFactory({}); }
    QTemporaryDir folder;
};

TEST_F(DocumentExporter, WithoutAConverterFailsWith142AndWritesNothing)
{
    const QUrl docx = QUrl::fromLocalFile(QDir(folder.path()).filePath(u"out.docx"_s));
    VKTDocumentExporter exporter;
    Platform::Error error;
    EXPECT_FALSE(exporter.convertHTML(QUrl::fromLocalFile(u"/nonexistent.html"_s), docx, &error));
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), 142);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // The temporary folder is new for each test, so a file found here could only come from this
    // call.
    EXPECT_FALSE(QFile::exists(docx.toLocalFile()));
}

TEST_F(DocumentExporter, AnInstalledConverterServesEachNewExporter)
{
    QList<QUrl> calls;
    VKTDocumentExporter::setConverterFactory(
        [&calls] { return std::make_unique<RecordingConverter>(&calls); });
    const QUrl html = QUrl::fromLocalFile(u"/in.html"_s);
    const QUrl docx = QUrl::fromLocalFile(u"/out.docx"_s);
    for (int i = 0; i < 2; ++i) {
        VKTDocumentExporter exporter;
        Platform::Error error;
        EXPECT_FALSE(exporter.convertHTML(html, docx, &error));
        EXPECT_EQ(error.code(), 275);
    }
    // Two rounds append a pair each, input before output, which gives four entries.
    EXPECT_EQ(calls, (QList<QUrl> { html, docx, html, docx }));

    // Removing the converter affects exporters made afterwards.
    VKTDocumentExporter::setConverterFactory({});
    VKTDocumentExporter exporter;
    Platform::Error error;
    EXPECT_FALSE(exporter.convertHTML(html, docx, &error));
    EXPECT_EQ(error.code(), 142);
    // Still the four entries from before: the last exporter did not reach the recording converter.
    EXPECT_EQ(calls.size(), 4);
}

} // namespace
