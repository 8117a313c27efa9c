// The media editor over an opened project (a 10-s 160 × 90 H.264 clip with AAC sound as
// document 1, "Interview"), shown in a window and ready to play.
#pragma once

#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "../EditorsUI/StoredDocumentProject.h"

#include "Areas/VKTAreaHost.h"
#include "MediaUI/VKTMultimediaTimeLabelView.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTimeLocator.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Builds a working media editor for each test: it encodes a clip, stores it as the medium of a
// video document, opens the editor on that document in a window and returns once the duration is
// known. Tests then drive the editor directly or through the mouse helpers, which turn seconds
// into positions on the drawing surface. They read results back through storedRanges(), which
// looks at the layer's quotations and not at the editor. Teardown runs from the window through the
// editor to the project.
class MediaEditorInProject : public StoredDocumentProjectTest
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once and the test body does not run, but TearDown still does,
        // so it has to cope with a null window and editor.
        if (!TavrelTest::hasMediaEncoder(u"libx264"_s))
            GTEST_SKIP() << "no H.264 encoder";
        // A 10-s clip.
        const QString clip = m_folder.filePath(u"clip.mp4"_s);
        TavrelTest::VideoTrackSpec picture;
        picture.encoder = u"libx264"_s;
        picture.width = 160;
        picture.height = 90;
        picture.framesPerSecond = 25;
        picture.seconds = 10;
        TavrelTest::AudioTrackSpec sound;
        sound.encoder = u"aac"_s;
        sound.sampleRate = 48000;
        sound.seconds = 10;
        ASSERT_EQ(TavrelTest::writeMediaFile(clip, { picture }, { sound }), QString());
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        // Stored without an undo step as an opened project has it.
        openWithDocument(u"Interview"_s, VKTRendererTypeVideo, [&](VKTDocument *video) {
            // The medium goes into the video's own context, because the relation set below has to
            // join objects of one context.
            auto *medium = VKTMedium::insertInManagedObjectContext(video->managedObjectContext());
            medium->setName(video->name());
            medium->setContentHandle(VKTContentHandle::contentHandleWithData(
                bytes, QString(), u"public.mpeg-4"_s, libraryContext().get()));
            video->setMedium(medium);
        });
        // A fatal assertion inside openWithDocument() ends only that function, so the failure has
        // to be checked here before its results are used.
        if (HasFatalFailure())
            return;
        const auto library = libraryContext();
        const auto context = controller->managedObjectContext();
        Platform::Error error;
        // The content handle was made in the library's context and the medium in the project's, so
        // each context needs its own save.
        ASSERT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();

        editor = VKTMultimediaDocumentEditorArea::make(document, windowed, &error);
        ASSERT_TRUE(editor) << error.localizedDescription().toStdString();
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 900, 600));
        window->setContentView(host);
        window->resize(900, 600);
        window->setNextResponder(windowed);
        host->setArea(editor);
        window->show();
        // Readiness arrives through the event loop. The duration has to be numeric because tests
        // calculate with its seconds.
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] {
                return editor->viewInstalled() && editor->isReady()
                    && editor->duration().isNumeric();
            },
            std::chrono::seconds(10)));
    }
    void TearDown() override
    {
        // The window goes first, then the editor. If destroying the window already took the editor
        // along, the QPointer is null and the delete does nothing. The project closes last because
        // the editor works on its document.
        window.reset();
        delete editor.data();
        closeProject();
    }
    std::shared_ptr<Platform::ManagedObjectContext> libraryContext() const
    {
        return VKTModel::libraryManagedObjectContext(controller->managedObjectContext().get());
    }

    // Keeps the layer's order and leaves out quotations whose locator is not a time locator, so
    // the size counts time quotations only.
    QList<Platform::MediaTimeRange> storedRanges() const
    {
        QList<Platform::MediaTimeRange> ranges;
        for (VKTQuotation *quotation : layer->quotations()) {
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get()))
                ranges.append(time->timeRange());
        }
        return ranges;
    }
    // The surface's y (unflipped, y up) of \a seconds in the margin's present window.
    double surfaceYOf(double seconds) const
    {
        VKTScrollForwardingView *surface = editor->quotationCreationContainerView();
        VKTMarginView *margin = editor->marginView();
        const double pps = editor->pixelsPerSecond();
        // With 50 pixels per second and a scroll location of 100 the margin starts at 2 s, so 6 s
        // lies at (6 - 2) × 50 = 200.
        const double marginY = (seconds - margin->scrollLocation() / pps) * pps;
        return surface->convertPointFromView(Platform::Point(0, marginY), margin).y;
    }
    void mouse(QEvent::Type type, double surfaceY)
    {
        VKTScrollForwardingView *surface = editor->quotationCreationContainerView();
        // Qt counts y downwards, so the height is flipped: on a surface 500 high, y 480 becomes
        // 20.
        const QPointF at(surface->width() - 20.0, surface->bounds().height() - surfaceY);
        QMouseEvent event(type, at, surface->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &event);
    }
    // From 2 to 6 this presses at 2 s, moves to 4 s and 6 s and releases at 6 s. A start later
    // than the end drags upwards. Each position is worked out just before its event, so it follows
    // any scrolling the previous one caused.
    void dragSeconds(double from, double to)
    {
        mouse(QEvent::MouseButtonPress, surfaceYOf(from));
        mouse(QEvent::MouseMove, surfaceYOf((from + to) / 2));
        mouse(QEvent::MouseMove, surfaceYOf(to));
        mouse(QEvent::MouseButtonRelease, surfaceYOf(to));
    }

    QPointer<VKTMultimediaDocumentEditorArea> editor;
    std::unique_ptr<Platform::Window> window;
    QTemporaryDir m_folder;
};

} // namespace
