// Feeds arbitrary bytes as the converter's transcript XML to the transcript import, beside a
// converted text ("answer.html", a page of two lines) in the request folder, for an audio
// document without file: it never crashes, never reads a text file outside the request folder
// (such a file fails the run), answers success or a failure (Mixed never), and a run leaves no
// content file and no request folder behind.

#include "DataImport/VKTImportTranscriptsAction.h"

#include "DataImportFuzzRun.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The converter answers with the input as the transcript XML and the page beside it.
VKTDocument *transcriptFuzzSetUp(DataImportFuzzRun &stores)
{
    const std::optional<QString> page
        = VKTImportDataAction::convertText(QStringLiteral("Hello there\nSecond line"));
    const QString pagePath = stores.folder.filePath(QStringLiteral("page.html"));
    QFile pageFile(pagePath);
    if (!page || !pageFile.open(QIODevice::WriteOnly))
        std::abort();
    pageFile.write(page->toUtf8());
    pageFile.close();
    const QString script = stores.folder.filePath(QStringLiteral("transcripts.sh"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("#!/bin/sh\n"
               "case \"$1\" in -showVersion) echo 'VKTConverter 0'; exit 0;; "
               "-buildfontcache) exit 0;; esac\n"
               "cp \"$1\" \"$2/answer.xml\" && cp '"
               + pagePath.toLocal8Bit()
               + "' \"$2/answer.html\" && echo \"url:$2/answer.html\" && "
                 "echo \"url:$2/answer.xml\" && echo 'return: 0'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(VKTConverterPathEnvironmentVariable, script.toLocal8Bit());

    auto *media = VKTDocument::insertInManagedObjectContext(stores.projectContext.get());
    media->setName(QStringLiteral("recording.wav"));
    media->setNumberValue(1);
    media->setRendererType(VKTRendererTypeAudio);
    media->setProject(stores.project);
    media->setMedium(VKTMedium::insertInManagedObjectContext(stores.projectContext.get()));
    Platform::Error error;
    if (!stores.projectContext->save(&error))
        std::abort();
    return media;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dataImportFuzzApplication("TranscriptXMLFuzzer");
    static DataImportFuzzRun stores;
    static VKTDocument *media = transcriptFuzzSetUp(stores);
    const auto action = std::make_shared<VKTImportTranscriptsAction>(
        stores.project, QList<QUrl> { stores.input(data, size, QStringLiteral("talk.txt")) },
        media);
    const VKTActionResultPtr result = stores.run(action);
    if (result->isMixed() || action->parser())
        std::abort();
    return 0;
}
