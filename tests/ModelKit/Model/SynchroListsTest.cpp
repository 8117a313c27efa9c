// Synchro lists: which document is the recording and which the transcript (the first audio or
// video document, else the first one), and the other document of a given one.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

class SynchroLists : public ::testing::Test
{
protected:
    VKTDocument *document(const QString &rendererType)
    {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(++m_number);
        document->setRendererType(rendererType);
        return document;
    }

    VKTSynchroList *list(const QList<VKTDocument *> &documents)
    {
        VKTSynchroList *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
        list->setDocuments(documents);
        return list;
    }

    ModelKitTest::ModelStores stores;

private:
    quint64 m_number = 0;
};

struct DocumentsCase
{
    const char *name;
    QStringList rendererTypes;
    int primary; // index into the documents; -1: none
    int secondary;
};

void PrintTo(const DocumentsCase &c, std::ostream *os)
{
    *os << c.name;
}

class SynchroListDocuments : public SynchroLists,
                             public ::testing::WithParamInterface<DocumentsCase>
{
};

TEST_P(SynchroListDocuments, RecordingIsPrimary)
{
    const DocumentsCase &c = GetParam();
    QList<VKTDocument *> documents;
    for (const QString &type : c.rendererTypes)
        documents.append(document(type));
    const VKTSynchroList *synchroList = list(documents);
    EXPECT_EQ(synchroList->primaryDocument(), documents.value(c.primary));
    EXPECT_EQ(synchroList->secondaryDocument(), documents.value(c.secondary));
}

const DocumentsCase documentsCases[] = {
    { "TranscriptThenVideo", { VKTRendererTypeText, VKTRendererTypeVideo }, 1, 0 },
    { "AudioThenTranscript", { VKTRendererTypeAudio, VKTRendererTypeText }, 0, 1 },
    { "TwoTranscripts", { VKTRendererTypeText, VKTRendererTypeText }, 0, 1 },
    { "OneDocument", { VKTRendererTypeVideo }, 0, -1 },
    { "NoRendererType", { QString(), VKTRendererTypeAudio }, 1, 0 },
    { "Empty", {}, -1, -1 },
};

INSTANTIATE_TEST_SUITE_P(Cases, SynchroListDocuments, ::testing::ValuesIn(documentsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SynchroLists, OtherDocument)
{
    VKTDocument *transcript = document(VKTRendererTypeText);
    VKTDocument *video = document(VKTRendererTypeVideo);
    const VKTSynchroList *synchroList = list({ transcript, video });
    EXPECT_EQ(synchroList->otherDocumentForDocument(transcript), video);
    EXPECT_EQ(synchroList->otherDocumentForDocument(video), transcript);
    EXPECT_EQ(synchroList->otherDocumentForDocument(document(VKTRendererTypeText)), transcript);
    EXPECT_EQ(list({ video })->otherDocumentForDocument(video), nullptr);
}

} // namespace
