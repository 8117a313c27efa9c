// The entity preview over a real headless project: the preview each kind of entity gets (media
// on files the test writes), the same entity again, a preview kept and given nothing while
// another shows, the host's collapsibility kept through swaps, and the host's say over the text
// preview's menu.

#include "PreviewsUI/VKTEntityPreviewArea.h"

#include "../ActionsUI/PipelineFixture.h"
#include "PreviewDocuments.h"

#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityGeoDocPreviewArea.h"
#include "PreviewsUI/VKTEntityImagePreviewArea.h"
#include "PreviewsUI/VKTEntityMultimediaPreviewArea.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class MenuAnsweringHost : public VKTEntityPreviewAreaDelegate
{
public:
    QMenu *entityPreviewAreaMenu(VKTEntityPreviewArea *, QMenu *menu, const QPoint &,
                                 qint64) override
    {
        return answer ? menu : nullptr;
    }
    bool answer = false;
};

class EntityPreview : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
        preview = new VKTEntityPreviewArea(controller, true, true, true, false, Qt::white);
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, 400, 300));
        window->setContentView(content);
        window->resize(400, 300);
        preview->view()->setParent(content);
        preview->view()->setGeometry(0, 0, 400, 300);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return preview->view()->isVisible(); }));
    }
    void TearDown() override
    {
        delete preview;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    VKTMemo *memo(const QString &text)
    {
        auto *made = VKTMemo::insertInManagedObjectContext(projectContext().get());
        made->setName(u"Memo"_s);
        made->setPlainText(text);
        projectContext()->processPendingChanges();
        return made;
    }
    VKTDocument *imageDocument()
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        auto *document = VKTDocument::insertInManagedObjectContext(projectContext().get());
        document->setName(u"Scan"_s);
        document->setRendererType(VKTRendererTypeImage);
        auto *medium = VKTMedium::insertInManagedObjectContext(projectContext().get());
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            bytes, QString(), u"public.png"_s, libraryContext().get()));
        document->setMedium(medium);
        projectContext()->processPendingChanges();
        libraryContext()->processPendingChanges();
        return document;
    }
    VKTQuotation *geoQuotation()
    {
        auto *document = VKTDocument::insertInManagedObjectContext(projectContext().get());
        document->setName(u"Walks"_s);
        document->setRendererType(VKTRendererTypeGeo);
        auto *layer = VKTLayer::insertInManagedObjectContext(projectContext().get());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(projectContext().get());
        const VKTGeoLocator locator(48.5, 9.25, 0, 0, 0, 500, 0);
        quotation->setLocatorObject(&locator);
        quotation->setLayer(layer);
        projectContext()->processPendingChanges();
        return quotation;
    }

    VKTDocument *mediaDocument(const QString &rendererType, const QString &name,
                               const QList<TavrelTest::VideoTrackSpec> &video,
                               const QList<TavrelTest::AudioTrackSpec> &audio)
    {
        return PreviewsTest::documentWithContent(
            projectContext().get(), libraryContext().get(), rendererType,
            PreviewsTest::mediaFileBytes(folder, name, video, audio), name);
    }
    VKTQuotation *timeQuotation(VKTDocument *document)
    {
        auto *layer = VKTLayer::insertInManagedObjectContext(projectContext().get());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(projectContext().get());
        const VKTTimeLocator locator(
            Platform::MediaTimeRange(Platform::MediaTime::makeWithSeconds(0.5, 600),
                                     Platform::MediaTime::makeWithSeconds(0.5, 600)));
        quotation->setLocatorObject(&locator);
        quotation->setLayer(layer);
        projectContext()->processPendingChanges();
        return quotation;
    }

    QTemporaryDir folder;
    QPointer<VKTEntityPreviewArea> preview;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

TEST_F(EntityPreview, EachKindGetsItsPreview)
{
    // A new area shows the text preview and its placeholder at once.
    ASSERT_EQ(preview->activePreviewArea(), preview->textPreviewArea());
    EXPECT_EQ(preview->imagePreviewArea(), nullptr) << "made only when needed";

    auto *code = VKTTag::insertInManagedObjectContext(projectContext().get());
    code->setName(u"Code"_s);
    VKTQuotation *place = geoQuotation();
    VKTDocument *film = mediaDocument(VKTRendererTypeVideo, u"film.mp4"_s, { {} }, {});
    VKTDocument *sound = mediaDocument(VKTRendererTypeAudio, u"sound.wav"_s, {}, { {} });
    const struct
    {
        const char *name;
        Platform::ManagedObject *entity;
        VKTEntityPreviewArea::PreviewKind kind;
    } cases[] = {
        { "nothing", nullptr, VKTEntityPreviewArea::PreviewKind::Text },
        { "a memo", memo(u"notes"_s), VKTEntityPreviewArea::PreviewKind::Text },
        { "a code", code, VKTEntityPreviewArea::PreviewKind::Code },
        { "an image document", imageDocument(), VKTEntityPreviewArea::PreviewKind::Image },
        { "a quotation of a geographic document", place, VKTEntityPreviewArea::PreviewKind::Geo },
        { "a geographic document", place->layer()->document(),
          VKTEntityPreviewArea::PreviewKind::Geo },
        { "a video document", film, VKTEntityPreviewArea::PreviewKind::Multimedia },
        { "a quotation of a video", timeQuotation(film),
          VKTEntityPreviewArea::PreviewKind::Multimedia },
        { "an audio document", sound, VKTEntityPreviewArea::PreviewKind::Multimedia },
        { "a quotation of a sound", timeQuotation(sound),
          VKTEntityPreviewArea::PreviewKind::Multimedia },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VKTEntityPreviewArea::previewKindForEntity(c.entity), c.kind);
        preview->setEntity(c.entity);
        VKTArea *active = preview->activePreviewArea();
        switch (c.kind) {
        case VKTEntityPreviewArea::PreviewKind::Image:
            EXPECT_EQ(active, preview->imagePreviewArea());
            EXPECT_EQ(preview->imagePreviewArea()->entity(), c.entity);
            break;
        case VKTEntityPreviewArea::PreviewKind::Multimedia:
            EXPECT_EQ(active, preview->multimediaPreviewArea());
            EXPECT_EQ(preview->multimediaPreviewArea()->entity(), c.entity);
            EXPECT_TRUE(preview->multimediaPreviewArea()->delegate());
            break;
        case VKTEntityPreviewArea::PreviewKind::Geo:
            EXPECT_EQ(active, preview->geoDocPreviewArea());
            EXPECT_EQ(preview->geoDocPreviewArea()->entity(), c.entity);
            break;
        case VKTEntityPreviewArea::PreviewKind::Code:
            EXPECT_EQ(active, preview->tagPreviewArea());
            ASSERT_TRUE(preview->tagPreviewArea()->filterQueryTerm());
            EXPECT_EQ(preview->tagPreviewArea()->filterQueryTerm()->operation(), 13u);
            break;
        default:
            EXPECT_EQ(active, preview->textPreviewArea());
            break;
        }
        EXPECT_EQ(active->view()->parentWidget(), preview->view()) << "the only one shown";
        EXPECT_EQ(active->view()->geometry(), preview->view()->rect());
        EXPECT_TRUE(active->isCollapsible());
        EXPECT_EQ(active->minSize(), QSizeF(260, 22));
        EXPECT_EQ(active->priorityIndex(), 10u);
    }
}

// The same entity again reloads nothing; the text preview is kept and holds nothing while the
// image preview shows; the host's collapsibility outlasts the swaps.
TEST_F(EntityPreview, PreviewsAreKeptAndEmptiedAndTheHostsSizesStay)
{
    preview->setCollapsible(false);
    VKTMemo *notes = memo(u"field notes"_s);
    preview->setEntity(notes);
    VKTEntityTextPreviewArea *text = preview->textPreviewArea();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return text->textView()->toPlainText() == u"field notes"_s; }));
    const int loads = text->numberOfLoads();
    preview->setEntity(notes);
    EXPECT_EQ(text->numberOfLoads(), loads);

    preview->setEntity(imageDocument());
    EXPECT_EQ(preview->activePreviewArea(), preview->imagePreviewArea());
    EXPECT_EQ(text->entity(), nullptr) << "the hidden text preview holds nothing";
    EXPECT_EQ(text->view()->parentWidget(), nullptr);
    preview->setEntity(notes);
    EXPECT_EQ(preview->textPreviewArea(), text) << "the same text preview again";
    EXPECT_EQ(preview->imagePreviewArea()->entity(), nullptr);
    EXPECT_FALSE(preview->isCollapsible());
    EXPECT_EQ(preview->minSize(), QSizeF(30, 30));
}

// The text preview's menu: the proposed one without a host, the host's answer with one (none
// when it answers none).
TEST_F(EntityPreview, TheHostDecidesTheTextMenu)
{
    preview->setEntity(memo(u"abcdef"_s));
    VKTEntityTextPreviewArea *text = preview->textPreviewArea();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return text->textView()->isVisible(); }));
    std::unique_ptr<QMenu> proposed(text->menuForPosition(QPoint(5, 5)));
    EXPECT_TRUE(proposed) << "no host: the text view's own menu";
    MenuAnsweringHost host;
    preview->setDelegate(&host);
    EXPECT_EQ(text->menuForPosition(QPoint(5, 5)), nullptr);
    host.answer = true;
    std::unique_ptr<QMenu> answered(text->menuForPosition(QPoint(5, 5)));
    EXPECT_TRUE(answered);
    preview->setDelegate(nullptr);
}

// A code lists the quotations coded with it, each with its own preview; a memo next clears the
// list's filter and shows the text preview.
TEST_F(EntityPreview, ACodeListsItsQuotationsAndAMemoClearsTheList)
{
    auto *code = VKTTag::insertInManagedObjectContext(projectContext().get());
    code->setName(u"Coping"_s);
    projectContext()->processPendingChanges();
    preview->setEntity(code);
    VKTEntitiesArea *list = preview->tagPreviewArea();
    ASSERT_TRUE(list);
    EXPECT_EQ(preview->activePreviewArea(), list);
    EXPECT_EQ(list->resultType().entityType, 6);
    const VKTEphemeralQueryTermPointer term = list->filterQueryTerm();
    ASSERT_TRUE(term);
    EXPECT_EQ(term->resultType().entityType, 6);
    EXPECT_EQ(term->operation(), 13u) << "linked with codes";
    ASSERT_EQ(term->subTerms().size(), 1);
    EXPECT_EQ(term->subTerms().first()->resultType().entityType, 8);
    EXPECT_EQ(term->subTerms().first()->operation(), 1u) << "the code itself";
    EXPECT_EQ(term->subTerms().first()->entity(), code);

    preview->setEntity(memo(u"after"_s));
    EXPECT_EQ(preview->activePreviewArea(), preview->textPreviewArea());
    EXPECT_FALSE(list->filterQueryTerm());
    EXPECT_EQ(preview->tagPreviewArea(), list) << "kept for the next code";
}
