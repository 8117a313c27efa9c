#include "PreviewsUI/VKTEntityMultimediaPreviewArea.h"

#include "ActionsUI/VKTBackgroundWorker.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Media/AVAsset+VKTAdditions.h"
#include "Media/VKTAVURLAssetCache.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/EventMonitor.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "PreviewsUI/VKTPreviewSupport.h"
#include "ProjectController/VKTProjectController.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Platform::MediaTime;
using Platform::MediaTimeRange;

namespace {

// The waveform image at its own size from the bottom left, stretched by a scale while a new
// one is drawn for a new size.
class MultimediaWaveformView : public QWidget
{
public:
    using QWidget::QWidget;
    void setImage(const QImage &image)
    {
        m_image = image;
        m_scaleX = m_scaleY = 1.0;
        update();
    }
    void setStretch(double x, double y)
    {
        m_scaleX = x;
        m_scaleY = y;
        update();
    }
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        const QSizeF size(m_image.width() / m_image.devicePixelRatio() * m_scaleX,
                          m_image.height() / m_image.devicePixelRatio() * m_scaleY);
        painter.drawImage(QRectF(QPointF(0, height() - size.height()), size), m_image);
    }

private:
    QImage m_image;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
};

// The still frame fitted into the view with its shape kept, centred, as the player shows it.
class MultimediaStillFrameView : public QWidget
{
public:
    MultimediaStillFrameView(const QPixmap &pixmap, QWidget *parent)
        : QWidget(parent)
        , m_pixmap(pixmap)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPixmap pixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_pixmap.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = m_pixmap.size();
        size.scale(this->size(), Qt::KeepAspectRatio);
        painter.drawPixmap(
            QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size),
            m_pixmap, m_pixmap.rect());
    }

private:
    QPixmap m_pixmap;
};

Platform::ManagedObject *multimediaDocumentOf(Platform::ManagedObject *entity)
{
    const auto *kind = dynamic_cast<const VKTEntity *>(entity);
    if (!kind)
        return nullptr;
    if (kind->entityType() == 3)
        return entity;
    if (kind->entityType() == 6) {
        const VKTLayer *layer = static_cast<const VKTQuotation *>(kind)->layer();
        return layer ? const_cast<VKTDocument *>(layer->document()) : nullptr;
    }
    return nullptr;
}

struct MultimediaContents
{
    bool hasVideo = false;
    bool hasAudio = false;
    Platform::PlayableContent video;
    Platform::PlayableContent audio;
};

MultimediaContents multimediaContentsOf(Platform::ManagedObject *entity)
{
    MultimediaContents contents;
    if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
        contents.hasVideo = VKTDocumentView::hasVideoContent(document);
        contents.hasAudio = VKTDocumentView::hasAudioContent(document);
        if (contents.hasVideo)
            contents.video = VKTDocumentView::videoContent(document);
        if (contents.hasAudio)
            contents.audio = VKTDocumentView::audioContent(document);
    } else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
        contents.hasVideo = VKTQuotationView::hasVideoContent(*quotation);
        contents.hasAudio = VKTQuotationView::hasAudioContent(*quotation);
        if (contents.hasVideo)
            contents.video = VKTQuotationView::videoContent(*quotation);
        if (contents.hasAudio)
            contents.audio = VKTQuotationView::audioContent(*quotation);
    }
    return contents;
}

} // namespace

// What the loading work hands to the main thread: values only, no stored object.
struct VKTEntityMultimediaPreviewArea::Loaded
{
    bool found = false;
    bool hasVideo = false;
    bool hasAudio = false;
    bool playable = false;
    Platform::PlayableContent content;
    std::shared_ptr<Platform::MediaAsset> asset;
    MediaTime duration;
    Platform::Size videoSize;
    double frameRate = 0;
    QImage stillFrame;
    QUrl waveformCacheURL;
};

VKTEntityMultimediaPreviewAreaDelegate::~VKTEntityMultimediaPreviewAreaDelegate() = default;

const Platform::ObjectClass &VKTEntityMultimediaPreviewArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTEntityMultimediaPreviewArea>(
                                 u"VKTEntityMultimediaPreviewArea"_s)
                                 .build();
    return info;
}

VKTEntityMultimediaPreviewArea::VKTEntityMultimediaPreviewArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool autoplay,
    const QColor &backgroundColor, QObject *parent)
    : VKTArea({}, parent)
    , m_projectController(projectController)
    , m_autoplay(autoplay)
    , m_backgroundColor(backgroundColor)
{
    const QPointer<VKTEntityMultimediaPreviewArea> self(this);
    m_updateContentInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->loadContent();
        },
        u"VKTEntityMultimediaPreviewArea UCI"_s);
}

VKTEntityMultimediaPreviewArea::~VKTEntityMultimediaPreviewArea()
{
    // The view outlives this controller for a moment: its area must not report to it.
    if (m_root && m_trackingArea)
        Platform::TrackingArea::removeFromView(m_root, m_trackingArea.get());
    if (m_player) {
        m_player->pause();
        m_player->removeTimeObserver(std::exchange(m_timeObserver, 0));
    }
    QObject::disconnect(m_endObservation);
    QObject::disconnect(m_statusObservation);
    Platform::EventMonitor::shared().removeMonitor(m_eventMonitor);
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    if (m_updateContentInvocation)
        m_updateContentInvocation->cancel();
    if (m_worker)
        m_worker->cancel();
    if (m_videoView)
        m_videoView->setPlayer(nullptr);
}

QWidget *VKTEntityMultimediaPreviewArea::videoView() const
{
    return m_videoView;
}

QWidget *VKTEntityMultimediaPreviewArea::waveformView() const
{
    return m_waveformView;
}

QWidget *VKTEntityMultimediaPreviewArea::playheadView() const
{
    return m_playheadView;
}

QWidget *VKTEntityMultimediaPreviewArea::videoImageView() const
{
    return m_videoImageView;
}

VKTPlaceholderView *VKTEntityMultimediaPreviewArea::placeholderView() const
{
    return m_placeholderView;
}

QProgressBar *VKTEntityMultimediaPreviewArea::progressIndicator() const
{
    return m_progressIndicator;
}

void VKTEntityMultimediaPreviewArea::setEntity(Platform::ManagedObject *entity)
{
    if (m_entity.get() == entity)
        return;
    m_entity = entity;
    if (m_installed)
        checkContent();
}

// Replacing the entity, and a change of its player contents (a quotation's locator, the
// document's medium), reload through the coalescing invocation.
void VKTEntityMultimediaPreviewArea::checkContent()
{
    const MultimediaContents contents = multimediaContentsOf(m_entity.get());
    m_observedVideo = contents.video;
    m_observedAudio = contents.audio;
    m_updateContentInvocation->schedule();
}

void VKTEntityMultimediaPreviewArea::loadView()
{
    auto *root = new WZView(Platform::Rect(0, 0, 200, 200));
    root->resize(200, 200);
    root->setBackgroundColor(m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::white));
    m_root = root;

    auto *video = new Platform::PlayerView(root);
    video->setGeometry(root->rect());
    video->setAttribute(Qt::WA_TransparentForMouseEvents);
    video->hide();
    m_videoView = video;

    auto *waveform = new MultimediaWaveformView(root);
    waveform->setGeometry(root->rect());
    waveform->setAttribute(Qt::WA_TransparentForMouseEvents);
    waveform->hide();
    m_waveformView = waveform;

    auto *playhead = new QWidget(root);
    playhead->setGeometry(0, 0, 1, root->height());
    playhead->setAutoFillBackground(true);
    QPalette palette = playhead->palette();
    palette.setColor(QPalette::Window, QColor(Qt::red));
    playhead->setPalette(palette);
    playhead->setAttribute(Qt::WA_TransparentForMouseEvents);
    playhead->hide();
    m_playheadView = playhead;

    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), root);
    placeholder->setString(
        QCoreApplication::translate("VKTEntityMultimediaPreviewArea", "No Preview Available"));
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholderView = placeholder;
    m_progressIndicator = VKTPreviewSupport::makeProgressIndicator(root);

    auto *timer = new QTimer(root);
    timer->setSingleShot(true);
    timer->setInterval(100);
    const QPointer<VKTEntityMultimediaPreviewArea> self(this);
    QObject::connect(timer, &QTimer::timeout, this, [self] {
        if (self)
            self->updateWaveformImage();
    });
    m_waveformTimer = timer;

    root->installEventFilter(this);
    root->setMouseTracking(true);
    Platform::TrackingArea::replaceWithBoundsArea(
        root, m_trackingArea,
        Platform::TrackingAreaOption::MouseEnteredAndExited
            | Platform::TrackingAreaOption::MouseMoved
            | Platform::TrackingAreaOption::ActiveInKeyWindow
            | Platform::TrackingAreaOption::InVisibleRect,
        this);

    // Pressing or releasing Option anywhere in the program decides scrubbing again.
    m_eventMonitor = Platform::EventMonitor::shared().addLocalMonitorForEvents(
        Platform::eventMaskForType(Platform::EventType::FlagsChanged),
        [self](QEvent &event, Platform::EventType) {
            if (self && self->m_root && self->m_root->window()) {
                const QPointF inWindow
                    = self->m_root->window()->mapFromGlobal(QPointF(QCursor::pos()));
                self->prepareAssetForPlaybackSeekingTo(inWindow.x(), &event, false);
            }
            return Platform::EventMonitorReply::pass();
        });

    m_worker
        = VKTPreviewSupport::makeWorker(u"Entity Multimedia Preview Area"_s, m_progressIndicator);
    m_worker->setProjectController(m_projectController.lock());
    setView(root);
    layOut();
}

void VKTEntityMultimediaPreviewArea::viewWillUnload()
{
    if (m_root)
        m_root->removeEventFilter(this);
    VKTArea::viewWillUnload();
}

void VKTEntityMultimediaPreviewArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    observePlayer();
    const QPointer<VKTEntityMultimediaPreviewArea> self(this);
    m_contextObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [self](const Platform::Notification &notification) {
            if (!self)
                return;
            Platform::ManagedObject *entity = self->m_entity.get();
            if (!entity || notification.object != entity->managedObjectContext())
                return;
            const MultimediaContents contents = multimediaContentsOf(entity);
            if (!(contents.video == self->m_observedVideo)
                || !(contents.audio == self->m_observedAudio))
                self->checkContent();
        },
        u"VKTEntityMultimediaPreviewArea"_s);
    const MultimediaContents contents = multimediaContentsOf(m_entity.get());
    m_observedVideo = contents.video;
    m_observedAudio = contents.audio;
    Platform::RunLoop::main().perform([self] {
        if (self && self->m_installed)
            self->loadContent();
    });
}

void VKTEntityMultimediaPreviewArea::viewWillDisappear()
{
    if (m_autoplay && m_installed)
        pauseMediaForViewRemoval();
}

void VKTEntityMultimediaPreviewArea::viewWillUninstall()
{
    VKTArea::viewWillUninstall();
    if (!m_autoplay)
        pauseMediaForViewRemoval();
    m_installed = false;
    Platform::NotificationCenter::defaultCenter().removeObserver(
        std::exchange(m_contextObserver, 0));
    QObject::disconnect(m_statusObservation);
}

void VKTEntityMultimediaPreviewArea::pauseMediaForViewRemoval()
{
    if (m_player) {
        m_player->pause();
        m_player->removeTimeObserver(std::exchange(m_timeObserver, 0));
    }
    QObject::disconnect(m_endObservation);
    if (m_worker)
        m_worker->cancel();
    if (m_updateContentInvocation)
        m_updateContentInvocation->cancel();
}

// The observations of the player while installed: the time every 1/60 s and its item's status.
void VKTEntityMultimediaPreviewArea::observePlayer()
{
    if (!m_player || !m_installed)
        return;
    const QPointer<VKTEntityMultimediaPreviewArea> self(this);
    if (!m_timeObserver)
        m_timeObserver = m_player->addPeriodicTimeObserver(std::chrono::milliseconds(1000 / 60),
                                                           [self](const MediaTime &) {
                                                               if (self)
                                                                   self->updateTime();
                                                           });
    if (!m_statusObservation)
        m_statusObservation
            = QObject::connect(m_player.get(), &Platform::MediaPlayer::currentItemStatusChanged,
                               this, [this] { itemStatusChanged(); });
}

bool VKTEntityMultimediaPreviewArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_root)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        layOut();
        updateDocumentFrame();
        break;
    case QEvent::Hide:
        viewWillDisappear();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        mousePressed(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleased(static_cast<QMouseEvent *>(event));
        return true;
    default:
        break;
    }
    return false;
}

void VKTEntityMultimediaPreviewArea::layOut()
{
    if (!m_root)
        return;
    const QRect bounds = m_root->rect();
    for (QWidget *part :
         { static_cast<QWidget *>(m_videoView.data()), m_waveformView.data(),
           static_cast<QWidget *>(m_placeholderView.data()), m_videoImageView.data() })
        if (part)
            part->setGeometry(bounds);
    if (m_playheadView)
        m_playheadView->resize(m_playheadView->width(), bounds.height());
    VKTPreviewSupport::centreIndicator(m_progressIndicator, bounds);
}

// A press goes no further inside a scroll view (a double one pauses and goes on); elsewhere
// the view behind sees it too. The preview keeps the press so that the release comes to it.
void VKTEntityMultimediaPreviewArea::mousePressed(QMouseEvent *event)
{
    m_pressWasDouble = event->type() == QEvent::MouseButtonDblClick;
    QWidget *parent = m_root ? m_root->parentWidget() : nullptr;
    const bool inScrollView = [&] {
        for (QWidget *up = parent; up; up = up->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(up))
                return true;
        return false;
    }();
    if (inScrollView && !m_pressWasDouble)
        return;
    if (inScrollView && m_player)
        m_player->pause();
    if (parent) {
        QMouseEvent copy(event->type(), m_root->mapToParent(event->position()),
                         event->scenePosition(), event->globalPosition(), event->button(),
                         event->buttons(), event->modifiers(), event->pointingDevice());
        QCoreApplication::sendEvent(parent, &copy);
    }
}

void VKTEntityMultimediaPreviewArea::mouseReleased(QMouseEvent *event)
{
    if (m_delegate && !m_delegate->multimediaPreviewAreaWasClickedWithEvent(this, event))
        return;
    if (m_pressWasDouble || event->button() != Qt::LeftButton || !m_videoView)
        return;
    const QPointF point = m_videoView->mapFrom(m_root, event->position());
    if (!currentContentFrame().contains(point))
        return;
    if (!m_player)
        return;
    if (m_player->rate() > 0) {
        m_player->pause();
        seekToXPositionInWindow(windowXOf(m_root, event->position()));
    } else if (Platform::modifierFlagsOf(*event) & Platform::ModifierFlag::Option) {
        const QPointer<VKTEntityMultimediaPreviewArea> self(this);
        m_player->seekToTime(m_entityTimeRange.start(), MediaTime::zero(), MediaTime::zero(),
                             [self](bool) {
                                 if (self && self->m_player)
                                     self->m_player->play();
                             });
    } else {
        m_player->play();
    }
}

double VKTEntityMultimediaPreviewArea::windowXOf(const QWidget *view, const QPointF &point) const
{
    if (!view || !view->window())
        return point.x();
    return view->mapTo(view->window(), point).x();
}

void VKTEntityMultimediaPreviewArea::mouseEntered(const Platform::TrackingEvent &)
{
    loadMultimediaAssetInPlayer();
}

void VKTEntityMultimediaPreviewArea::mouseMoved(const Platform::TrackingEvent &event)
{
    QMouseEvent fake(QEvent::MouseMove, event.location, event.location, Qt::NoButton, Qt::NoButton,
                     Platform::qtModifiersFromFlags(event.modifierFlags));
    prepareAssetForPlaybackSeekingTo(windowXOf(m_root, event.location), &fake, true);
}

void VKTEntityMultimediaPreviewArea::mouseExited(const Platform::TrackingEvent &)
{
    seekToXPositionInWindow(0.0);
    if (m_playheadView)
        m_playheadView->hide();
    showStillFrame(true);
}

void VKTEntityMultimediaPreviewArea::showStillFrame(bool shown)
{
    if (!m_videoImageView)
        return;
    m_videoImageView->setVisible(shown);
    if (shown && m_playheadView)
        m_playheadView->raise();
}

void VKTEntityMultimediaPreviewArea::dropMedium()
{
    if (m_player) {
        m_player->removeTimeObserver(std::exchange(m_timeObserver, 0));
        QObject::disconnect(m_endObservation);
        QObject::disconnect(m_statusObservation);
        m_player->pause();
    }
    if (m_videoView) {
        m_videoView->setPlayer(nullptr);
        m_videoView->hide();
    }
    m_player.reset();
    // What was shown of the old medium is gone: a later load of it is no longer the same item.
    m_currentPlayerItem.reset();
    m_lastPlayerItem.reset();
    m_waveformGenerator.reset();
    m_waveformImage = QImage();
    if (m_waveformView) {
        static_cast<MultimediaWaveformView *>(m_waveformView.data())->setImage(QImage());
        m_waveformView->hide();
    }
    if (m_playheadView)
        m_playheadView->hide();
    if (m_placeholderView)
        m_placeholderView->hide();
    m_videoSizeIsKnown = false;
    m_videoSize = Platform::Size();
    m_videoFrameRate = 0;
    m_entityTimeRange = MediaTimeRange::zero();
    delete m_videoImageView;
}

void VKTEntityMultimediaPreviewArea::loadContent()
{
    if (!isViewLoaded())
        return;
    ++m_loads;
    Platform::ManagedObject *entity = m_entity.get();
    Platform::ManagedObject *document = multimediaDocumentOf(entity);
    const bool sameDocument = m_hasLastDocument && m_lastDocument.get() == document;
    m_lastDocument = document;
    m_hasLastDocument = true;
    if (m_player)
        m_player->pause();
    if (!sameDocument)
        dropMedium();

    const std::shared_ptr<VKTProjectController> controller
        = VKTPreviewSupport::projectController(m_projectController, view());
    if (!controller)
        return;
    if (m_worker->projectController() != controller)
        m_worker->setProjectController(controller);
    m_waveformView->hide();

    if (!entity) {
        m_worker->cancel();
        m_waveformView->hide();
        delete m_videoImageView;
        m_placeholderView->show();
        return;
    }
    VKTPreviewSupport::centreIndicator(m_progressIndicator, m_root->rect());
    const Platform::ObjectID id = entity->objectID();
    auto loaded = std::make_shared<Loaded>();
    const QPointer<VKTEntityMultimediaPreviewArea> self(this);
    m_worker->performBlock(
        [id, loaded](Platform::ManagedObjectContext &projectChild,
                     Platform::ManagedObjectContext &) {
            Platform::ManagedObject *object = projectChild.existingObjectWithID(id);
            if (!object)
                return;
            loaded->found = true;
            const MultimediaContents contents = multimediaContentsOf(object);
            loaded->hasVideo = contents.hasVideo;
            loaded->hasAudio = contents.hasAudio;
            if (contents.hasVideo)
                loaded->content = contents.video;
            else if (contents.hasAudio)
                loaded->content = contents.audio;
            if (loaded->content.isNull())
                return;
            loaded->asset = VKTAVURLAssetCache::assetForURL(loaded->content.fileURL);
            loaded->playable = loaded->asset && loaded->asset->isPlayable();
            if (!loaded->playable)
                return;
            loaded->duration = loaded->asset->duration();
            if (contents.hasVideo) {
                // The exact frame decodes from the key frame before it: here, not on the main
                // thread.
                const MediaTime start = loaded->content.reversePlaybackEndTime.isValid()
                    ? loaded->content.reversePlaybackEndTime
                    : MediaTime::zero();
                loaded->stillFrame = loaded->asset->frameImageAtTime(start, true);
                loaded->videoSize = VKTAdditions::vkt_videoSize(loaded->asset.get());
                double rate = std::numeric_limits<double>::max();
                for (const Platform::MediaTrack &track : loaded->asset->tracks())
                    if (track.kind == Platform::MediaTrackKind::Video)
                        rate = std::isnan(float(rate))
                            ? track.nominalFrameRate
                            : std::min(double(float(rate)), track.nominalFrameRate);
                loaded->frameRate = rate > 0 ? rate : 1.0;
            } else if (auto *document = dynamic_cast<VKTDocument *>(multimediaDocumentOf(object))) {
                loaded->waveformCacheURL = VKTDocumentView::waveformCacheURL(document);
            }
        },
        [self, loaded](const std::shared_ptr<Platform::ManagedObjectContext> &,
                       const std::shared_ptr<Platform::ManagedObjectContext> &) {
            if (self)
                self->complete(*loaded);
        });
}

void VKTEntityMultimediaPreviewArea::complete(const Loaded &loaded)
{
    if (!loaded.playable) {
        m_placeholderView->show();
        return;
    }
    auto item = std::make_shared<Platform::PlayerItem>(loaded.content);
    m_currentPlayerItem = item;
    if (m_lastPlayerItem && m_lastPlayerItem->url() == item->url()
        && m_lastPlayerItem->forwardPlaybackEndTime().isIdenticalTo(item->forwardPlaybackEndTime())
        && m_lastPlayerItem->reversePlaybackEndTime().isIdenticalTo(
            item->reversePlaybackEndTime())) {
        m_progressIndicator->hide();
        if (loaded.hasVideo)
            showStillFrame(true);
        else if (!m_waveformImage.isNull())
            m_waveformView->show();
        return;
    }
    m_lastPlayerItem = item;
    m_asset = loaded.asset;
    m_assetDuration = loaded.duration;
    m_entityTimeRange = item->reversePlaybackEndTime().isValid()
        ? MediaTimeRange::fromTimeToTime(item->reversePlaybackEndTime(),
                                         item->forwardPlaybackEndTime())
        : MediaTimeRange(MediaTime::zero(), loaded.duration);

    if (loaded.hasVideo) {
        delete m_videoImageView;
        m_videoSize = loaded.videoSize;
        m_videoSizeIsKnown = true;
        if (loaded.stillFrame.isNull()) {
            m_placeholderView->show();
            m_progressIndicator->hide();
        } else {
            auto *still
                = new MultimediaStillFrameView(QPixmap::fromImage(loaded.stillFrame), m_root);
            still->setGeometry(m_root->rect());
            still->show();
            m_videoImageView = still;
            m_playheadView->raise();
        }
        m_videoFrameRate = loaded.frameRate;
        m_waveformView->hide();
    } else {
        m_updatingWaveform = false;
        delete m_videoImageView;
        m_videoView->hide();
        m_waveformGenerator = VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(
            item->url(), loaded.waveformCacheURL);
        updateWaveformImage();
    }
    if (m_autoplay)
        loadMultimediaAssetInPlayer();
}

void VKTEntityMultimediaPreviewArea::loadMultimediaAssetInPlayer()
{
    if (m_player || !m_currentPlayerItem)
        return;
    m_player = std::make_unique<Platform::MediaPlayer>();
    m_player->replaceCurrentItem(
        std::make_shared<Platform::PlayerItem>(m_currentPlayerItem->content()));
    m_endObservation = QObject::connect(m_player.get(), &Platform::MediaPlayer::didPlayToEndTime,
                                        this, [this] { playerItemDidPlayToEndTime(); });
    observePlayer();
    m_videoView->setAsset(m_asset);
    m_videoView->setPlayer(m_player.get());
    // Sound has nothing to show: the waveform stays in front.
    if (!m_videoImageView && !m_waveformImage.isNull())
        m_videoView->hide();
    else
        m_videoView->show();
    m_videoView->lower();
}

void VKTEntityMultimediaPreviewArea::itemStatusChanged()
{
    if (!m_player || !m_player->currentItem())
        return;
    m_progressIndicator->hide();
    switch (m_player->currentItem()->status()) {
    case Platform::PlayerItem::Status::Failed:
        m_videoView->hide();
        m_waveformView->hide();
        m_playheadView->hide();
        m_videoSizeIsKnown = false;
        m_entityTimeRange = MediaTimeRange::zero();
        m_placeholderView->show();
        m_placeholderView->raise();
        break;
    case Platform::PlayerItem::Status::ReadyToPlay: {
        const QPointer<VKTEntityMultimediaPreviewArea> self(this);
        m_player->seekToTime(m_entityTimeRange.start(), MediaTime::zero(), MediaTime::zero(),
                             [self](bool) {
                                 if (self)
                                     self->updateTime();
                             });
        if (m_autoplay) {
            prepareAssetForPlaybackSeekingTo(0.0, nullptr, true);
            m_player->play();
            m_playheadView->show();
            showStillFrame(false);
        }
        break;
    }
    default:
        break;
    }
}

void VKTEntityMultimediaPreviewArea::prepareAssetForPlaybackSeekingTo(double windowX,
                                                                      const QEvent *event,
                                                                      bool unhidingVideoImageView)
{
    if (!m_playheadView)
        return;
    const Platform::ModifierFlags flags = event
        ? Platform::modifierFlagsOf(*event)
        : Platform::modifierFlagsFromQt(QGuiApplication::keyboardModifiers());
    const bool ready = m_player && m_player->currentItem()
        && m_player->currentItem()->status() == Platform::PlayerItem::Status::ReadyToPlay;
    const bool shows = (m_videoView && m_videoView->isVisibleTo(m_root))
        || (m_waveformView && m_waveformView->isVisibleTo(m_root));
    if (ready && !(flags & Platform::ModifierFlag::Option) && shows) {
        m_playheadView->show();
        m_playheadView->raise();
        showStillFrame(false);
        seekToXPositionInWindow(windowX);
    } else {
        m_playheadView->hide();
        if (unhidingVideoImageView)
            showStillFrame(true);
    }
}

void VKTEntityMultimediaPreviewArea::seekToXPositionInWindow(double windowX)
{
    if (!m_player || m_player->rate() > 0)
        return;
    const QPointer<VKTEntityMultimediaPreviewArea> self(this);
    m_player->seekToTime(timeAtCursorForXPositionInWindow(windowX), MediaTime::zero(),
                         MediaTime::zero(), [self](bool) {
                             if (self)
                                 self->updateTime();
                         });
}

MediaTime VKTEntityMultimediaPreviewArea::timeAtCursorForXPositionInWindow(double windowX) const
{
    if (!m_videoView || !m_videoView->window())
        return m_entityTimeRange.start();
    const double x = m_videoView->mapFrom(m_videoView->window(), QPointF(windowX, 0)).x();
    const QRectF content = currentContentFrame();
    const double offset = x - (m_videoView->width() - content.width()) / 2.0;
    double fraction = offset / content.width();
    if (std::isnan(fraction))
        fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const MediaTime start = m_entityTimeRange.start();
    const qint32 timescale = m_entityTimeRange.duration().timescale() > 0
        ? m_entityTimeRange.duration().timescale()
        : 600;
    MediaTime time = MediaTime::makeWithSeconds(
        start.seconds() + m_entityTimeRange.duration().seconds() * fraction, timescale);
    if (m_videoFrameRate > 0 && m_assetDuration.isNumeric()) {
        const double latest = m_assetDuration.seconds() - 2.0 / m_videoFrameRate;
        if (time.seconds() > latest)
            time = MediaTime::makeWithSeconds(latest, time.timescale());
    }
    return time;
}

void VKTEntityMultimediaPreviewArea::playerItemDidPlayToEndTime()
{
    if (!m_player || !m_videoView)
        return;
    m_player->pause();
    const QPointF inVideo = m_videoView->mapFromGlobal(QPointF(QCursor::pos()));
    if (currentContentFrame().contains(inVideo)) {
        seekToXPositionInWindow(windowXOf(m_videoView, inVideo));
    } else {
        const QPointer<VKTEntityMultimediaPreviewArea> self(this);
        m_player->seekToTime(m_entityTimeRange.start(), MediaTime::zero(), MediaTime::zero(),
                             [self](bool) {
                                 if (self)
                                     self->updateTime();
                             });
    }
}

void VKTEntityMultimediaPreviewArea::updateTime()
{
    if (!m_player || !m_playheadView)
        return;
    const double fraction
        = (m_player->currentTime().seconds() - m_entityTimeRange.start().seconds())
        / m_entityTimeRange.duration().seconds();
    if (!std::isfinite(fraction))
        return;
    const QRectF content = currentContentFrame();
    double x = std::floor(fraction * content.width()) + content.x();
    const double rightmost = content.right() - m_playheadView->width();
    x = std::isnan(x) ? rightmost : std::min(x, rightmost);
    m_playheadView->setGeometry(int(x), int(content.y()), m_playheadView->width(),
                                int(content.height()));
    if (m_player->rate() > 0) {
        m_playheadView->show();
        m_playheadView->raise();
    }
}

QRectF VKTEntityMultimediaPreviewArea::currentContentFrame() const
{
    if (!m_videoView)
        return QRectF();
    if (m_waveformView && m_waveformView->isVisibleTo(m_root))
        return QRectF(m_waveformView->rect());
    const QRectF bounds = m_videoView->rect();
    double scale
        = std::min(bounds.width() / m_videoSize.width, bounds.height() / m_videoSize.height);
    if (!std::isfinite(scale))
        scale = 1.0;
    const double width = std::ceil(m_videoSize.width * scale);
    const double height = std::ceil(m_videoSize.height * scale);
    return QRectF(std::round((m_videoView->width() - width) * 0.5),
                  std::round((m_videoView->height() - height) * 0.5), width, height);
}

void VKTEntityMultimediaPreviewArea::updateWaveformImage()
{
    const MultimediaContents contents = multimediaContentsOf(m_entity.get());
    if (!contents.hasAudio || m_updatingWaveform || !m_waveformGenerator || !m_waveformView)
        return;
    m_updatingWaveform = true;
    const QSize size = m_waveformView->size();
    static_cast<MultimediaWaveformView *>(m_waveformView.data())->setStretch(1.0, 1.0);
    if (m_entityTimeRange.isValid() && m_entityTimeRange.duration() == MediaTime::zero()) {
        m_updatingWaveform = false;
        return;
    }
    ++m_waveformRenders;
    const quint64 generation = ++m_waveformGeneration;
    const QColor zero = QColor::fromRgbF(0.715f, 0.753f, 0.845f, 1.0f);
    const QColor peak = QColor::fromRgbF(0.505f, 0.556f, 0.673f, 1.0f);
    const QColor background = m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::white);
    const Platform::Size drawn(size.width(), size.height());
    const QPointer<VKTEntityMultimediaPreviewArea> self(this);
    m_waveformGenerator->generateImageAsynchronouslyForRange(
        m_entityTimeRange, drawn, false, false, zero, peak, background, std::nullopt, true,
        [self, generation, drawn, zero, peak,
         background](const std::shared_ptr<VKTAudioWaveformGenerator> &generator,
                     const MediaTimeRange &range, const Platform::Size &, const QImage &image,
                     double progress, const Platform::Error &) {
            // Drawn here, on the generator's thread; only the main thread decides whether the
            // request is still the newest.
            QImage shown = image;
            if (shown.isNull() && generator)
                shown = generator->generateImageForRange(range, drawn, false, false, zero, peak,
                                                         background, std::nullopt, true);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, generator, range, shown, progress] {
                    if (self)
                        self->takeWaveformImage(generation, generator, range, shown, progress);
                },
                Qt::QueuedConnection);
        });
}

void VKTEntityMultimediaPreviewArea::takeWaveformImage(
    quint64 generation, const std::shared_ptr<VKTAudioWaveformGenerator> &generator,
    const MediaTimeRange &range, const QImage &image, double progress)
{
    TAVREL_SOFT_ASSERT_MSG(QThread::currentThread() == QCoreApplication::instance()->thread(),
                           u"Expected result on main thread"_s, return );
    const bool current = generation == m_waveformGeneration && generator
        && generator == m_waveformGenerator && m_entityTimeRange.isValid()
        && m_entityTimeRange == range;
    if (!current) {
        if (generation == m_waveformGeneration)
            m_updatingWaveform = false;
        return;
    }
    if (!image.isNull()) {
        m_waveformImage = image;
        static_cast<MultimediaWaveformView *>(m_waveformView.data())->setImage(image);
        m_lastWaveformSize = m_waveformView->size();
        m_waveformView->show();
        m_playheadView->raise();
    }
    if (progress >= 1.0) {
        m_progressIndicator->hide();
        m_updatingWaveform = false;
    }
}

void VKTEntityMultimediaPreviewArea::updateWaveformImage_fast()
{
    if (!m_waveformView)
        return;
    auto *waveform = static_cast<MultimediaWaveformView *>(m_waveformView.data());
    if (m_lastWaveformSize.width() != 0 && m_lastWaveformSize.height() != 0)
        waveform->setStretch(double(m_waveformView->width()) / m_lastWaveformSize.width(),
                             double(m_waveformView->height()) / m_lastWaveformSize.height());
    else
        waveform->setStretch(1.0, 1.0);
}

void VKTEntityMultimediaPreviewArea::updateDocumentFrame()
{
    updateTime();
    if (!m_root || m_root->size() == m_lastWaveformSize)
        return;
    if (!m_waveformGenerator)
        return;
    m_waveformTimer->stop();
    updateWaveformImage_fast();
    m_waveformTimer->start();
}
