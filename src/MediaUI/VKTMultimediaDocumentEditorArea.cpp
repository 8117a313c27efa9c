#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "MediaUI/VKTAudioWaveformView.h"
#include "Platform/AppKit/PlayerView.h"

#include <QLabel>
#include <QToolButton>

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Media/VKTAVURLAssetCache.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "MediaUI/MediaUILogging.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Media/MediaAsset.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMultimediaDocumentEditorArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTMultimediaDocumentEditorArea>(
                                 u"VKTMultimediaDocumentEditorArea"_s)
                                 .build();
    return info;
}

namespace {

void assertMainThread()
{
    TAVREL_ASSERT(QThread::currentThread() == qApp->thread(), u"Main thread expected"_s);
}

bool isWindowsMediaURL(const QUrl &url)
{
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == u"wmv"_s || suffix == u"wma"_s || suffix == u"asf"_s;
}

} // namespace

VKTMultimediaDocumentEditorArea *VKTMultimediaDocumentEditorArea::make(
    VKTDocument *document, VKTWindowedProjectController *projectController, Platform::Error *error)
{
    auto editor = std::make_unique<VKTMultimediaDocumentEditorArea>(document, projectController);
    if (!editor->open(error))
        return nullptr;
    return editor.release();
}

VKTMultimediaDocumentEditorArea::VKTMultimediaDocumentEditorArea(
    VKTDocument *document, VKTWindowedProjectController *projectController, QObject *parent)
    : VKTDocumentEditorArea(document, projectController, parent)
{
    setMinSize(QSizeF(571, 100));
    m_geometry.secondsInMargin = 30.0;
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (!self)
                return;
            self->removeScrubberViewsOfGoneQuotations();
            self->updateQuotationViewsInScrubber();
            self->updateViewsForSynchroListEntriesinScrubber();
            self->updateViewsForSynchroListEntriesinMargin();
            self->updateSelectedSynchroListEntries();
            self->updateMarginSize();
            self->updateEditHandlesWithMouseAtHandle(0);
        },
        u"VKTMultimediaDocumentEditor UVI"_s);
    m_scrubberImageTimer = new QTimer(this);
    m_scrubberImageTimer->setSingleShot(true);
    m_scrubberImageTimer->setInterval(100);
    connect(m_scrubberImageTimer, &QTimer::timeout, this,
            &VKTMultimediaDocumentEditorArea::updateScrubberImage);
    registerMediaCommands();
    registerTranscriptCommands();
}

VKTMultimediaDocumentEditorArea::~VKTMultimediaDocumentEditorArea()
{
    if (m_player) {
        if (m_periodicTimeObserver)
            m_player->removeTimeObserver(std::exchange(m_periodicTimeObserver, 0));
        m_player->pause();
        m_player->disconnect(this);
    }
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
    if (m_scrubber)
        m_scrubber->setDelegate(nullptr);
    if (m_quotationCreationContainerView)
        m_quotationCreationContainerView->setForwardingTarget(nullptr, nullptr);
    for (VKTMultimediaResizingHandleView *handle :
         { m_quotationEditTopHandle.data(), m_quotationEditBottomHandle.data() }) {
        if (handle)
            handle->setDelegate(nullptr);
    }
    for (const QPointer<VKTMultimediaResizingHandleView> &line :
         std::as_const(m_marginSynchroListEntryViews)) {
        if (line)
            line->setDelegate(nullptr);
    }
    if (m_synchroListEditorArea)
        m_synchroListEditorArea->setDelegate(nullptr);
    removeOwnToolbarItems();
    for (const QPointer<QWidget> &widget : std::exchange(m_actionBarViews, {}))
        delete widget.data();
    delete m_previewWindow.data();
    // Made at the first in point, shown only from one after the start: it may never have been
    // added to the main view.
    if (m_scrubberInPointIndicatorView && !m_scrubberInPointIndicatorView->parent())
        delete m_scrubberInPointIndicatorView.data();
}

// --- Opening ---

bool VKTMultimediaDocumentEditorArea::open(Platform::Error *error)
{
    VKTMedium *medium = document() ? document()->medium() : nullptr;
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    const VKTContent *content = handle ? handle->mainContent() : nullptr;
    if (!content)
        return false;
    QUrl url = content->currentURL();
    // A link that cannot be resolved answers the path it last pointed at: its file missing is
    // the missing file of the link (a volume not mounted, a file moved).
    if (content->isLinked() && !url.isEmpty() && !QFileInfo::exists(url.toLocalFile()))
        url = QUrl();
    if (url.isEmpty()) {
        if (error && content->isLinked()) {
            const QString suggestion
                = VKTLocalization::VKTLocalizedString(
                      "error.linkedDocumentContentNotFound.recoverySuggestion",
                      u"Content for linked document %1: \u201C%2\u201D was not found at %3.\n\n"
                      u"Maybe the file was moved or the volume is not mounted.\n\n"
                      u"You can change the source location by right-clicking the document and "
                      u"choosing \u201CChange source location\u201D."_s)
                      .arg(QString::number(document()->numberValue()), document()->name(),
                           content->lastKnownLinkedURL().toString(QUrl::PreferLocalFile));
            *error = Platform::Error::make(
                VKTErrorDomain, LinkedContentNotFoundErrorCode,
                VKTLocalization::VKTLocalizedString("Unable to open document.",
                                                    u"Unable to open document."_s),
                { { Platform::LocalizedRecoverySuggestionErrorKey, suggestion } });
        }
        return false;
    }
    m_asset = VKTAVURLAssetCache::assetForURL(url);
    m_player = std::make_unique<Platform::MediaPlayer>();
    m_waveformGenerator = VKTAudioWaveformGenerator::cachedWaveformGeneratorForURL(
        url, VKTDocumentView::waveformCacheURL(document()));
    connect(m_player.get(), &Platform::MediaPlayer::didPlayToEndTime, this,
            &VKTMultimediaDocumentEditorArea::playerItemDidPlayToEndTime);
    // The time observer is called only while the player plays: a pause shows in the play
    // button at once.
    connect(m_player.get(), &Platform::MediaPlayer::rateChanged, this, [this](double rate) {
        if (m_playButton && m_playButton->isChecked() != (rate != 0))
            m_playButton->setChecked(rate != 0);
    });
    if (m_asset && m_asset->isPlayable()) {
        connect(m_player.get(), &Platform::MediaPlayer::currentItemStatusChanged, this,
                &VKTMultimediaDocumentEditorArea::playerItemStatusDidChange);
        Platform::PlayableContent playable;
        playable.fileURL = url;
        m_player->replaceCurrentItem(std::make_shared<Platform::PlayerItem>(playable));
    } else {
        m_unplayable = true;
    }
    return true;
}

void VKTMultimediaDocumentEditorArea::playerItemStatusDidChange()
{
    const std::shared_ptr<Platform::PlayerItem> item = m_player ? m_player->currentItem() : nullptr;
    if (!item)
        return;
    // A failing item unreported would leave an empty picture for ever: a failure, before
    // readiness or after it, shows the placeholder. Readiness comes once.
    if (item->status() == Platform::PlayerItem::Status::Failed) {
        if (!m_playerFailed)
            showPlayerFailure(item->errorString());
        return;
    }
    if (item->status() == Platform::PlayerItem::Status::ReadyToPlay && !m_ready)
        readyToPlay();
}

void VKTMultimediaDocumentEditorArea::showPlayerFailure(const QString &reason)
{
    TAVREL_LOG(lcMediaUI, Warning).noquote()
        << "The medium of" << (document() ? document()->name() : QString())
        << "does not play:" << reason;
    m_playerFailed = true;
    if (isViewLoaded())
        showPlayerFailurePlaceholder();
}

void VKTMultimediaDocumentEditorArea::showPlayerFailurePlaceholder()
{
    if (VKTPlaceholderView *placeholder = placeholderView()) {
        const QString path = Platform::Bundle::mainBundle().pathForResource(
            u"Icons/VKTLoadProblemPlaceholderTemplate"_s, u"svg"_s);
        placeholder->setImage(path.isEmpty() ? QPixmap() : QIcon(path).pixmap(QSize(64, 64)));
        placeholder->setString(VKTLocalization::VKTLocalizedString("Document is unplayable",
                                                                   u"Document is unplayable"_s));
        placeholder->setVisible(true);
        placeholder->raise();
    }
    if (splitView() && splitView()->items().size() > 1)
        splitView()->collapseItem(splitView()->items().at(1).get());
}

void VKTMultimediaDocumentEditorArea::readyToPlay()
{
    m_ready = true;
    if (m_player && m_player->rate() == 0) {
        m_player->prerollAtRate(1.0, [](bool finished) {
            TAVREL_LOG(lcMediaUI, Debug) << "Prerolled" << int(finished);
        });
    }
    // The back end shows no picture before it first plays: the still of the playhead's time
    // stands in.
    if (m_playerView)
        m_playerView->showFrameAtTime(m_currentTime);
    if (m_marginPlayhead) {
        updateMarginPosition();
        m_marginPlayhead->setHidden(false);
        m_marginPlayhead->raise();
    }
    TAVREL_LOG(lcMediaUI, Debug) << "secsInMargin:" << m_geometry.secondsInMargin;
}

void VKTMultimediaDocumentEditorArea::loadDuration()
{
    if (!m_asset)
        return;
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    const std::shared_ptr<Platform::MediaAsset> asset = m_asset;
    asset->loadValuesAsynchronouslyForKeys({ u"duration"_s }, [self, asset] {
        const Platform::MediaTime duration = asset->duration();
        QMetaObject::invokeMethod(
            qApp,
            [self, duration] {
                if (self)
                    self->durationDidLoad(duration);
            },
            Qt::QueuedConnection);
    });
}

void VKTMultimediaDocumentEditorArea::durationDidLoad(const Platform::MediaTime &duration)
{
    m_duration = duration;
    const double seconds = duration.seconds();
    if (std::isnan(m_geometry.secondsInMargin))
        m_geometry.secondsInMargin = seconds;
    else if (seconds < m_geometry.secondsInMargin)
        m_geometry.secondsInMargin = seconds;
    m_geometry.duration = duration.isNumeric() ? seconds : 0;
    if (m_positionLabel)
        m_positionLabel->setText(VKTLocalization::VKTLocalizedString("00:00.00", u"00:00.00"_s));
    if (!duration.isNumeric())
        return;
    if (VKTMarginView *margin = marginView())
        margin->setLocationRange({ 0, seconds });
    if (m_scrubber)
        m_scrubber->setDuration(duration);
    if (m_durationLabel)
        m_durationLabel->setText(VKTAdditions::vkt_stringForTime(duration));
    updateTime();
    updateQuotationViewsInScrubber();
    updateViewsForSynchroListEntriesinScrubber();
    updateMarginSize();
    updateViewsForSynchroListEntriesinMargin();
}

VKTLocatorPtr VKTMultimediaDocumentEditorArea::locatorAtStartOfDocument() const
{
    return std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange::zero());
}

VKTLocatorPtr VKTMultimediaDocumentEditorArea::locatorAtEndOfDocument() const
{
    return std::make_shared<VKTTimeLocator>(
        Platform::MediaTimeRange(m_duration, Platform::MediaTime::zero()));
}

// --- Installation ---

void VKTMultimediaDocumentEditorArea::viewDidInstall()
{
    assertMainThread();
    m_installingView = true;
    VKTDocumentEditorArea::viewDidInstall();
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    // A quotation's new times and the layer's new quotations are changes of the context.
    m_installConnections.append(
        connect(this, &VKTDocumentEditorArea::currentQuotationsChanged, this, [this] {
            if (m_editedQuotation && !currentQuotations().contains(m_editedQuotation))
                endEditingQuotation();
            m_updateViewInvocation->schedule();
        }));
    // The last selected quotation shows its handles.
    m_installConnections.append(
        connect(this, &VKTDocumentEditorArea::selectedQuotationsChanged, this, [this] {
            const QList<VKTQuotation *> selected = selectedQuotations();
            startEditingQuotation(selected.isEmpty() ? nullptr : selected.last());
        }));
    // A locator changed elsewhere moves the bars and the handles; the editor's own drag does not
    // refresh a second time.
    m_installConnections.append(
        connect(this, &VKTDocumentEditorArea::documentContextDidChange, this, [this] {
            if (!m_updatingQuotations)
                m_updateViewInvocation->schedule();
            followDocumentSynchroLists();
        }));
    // The transcript's marks follow the transcript, its editing and its selection.
    m_installConnections.append(
        connect(this, &VKTDocumentEditorArea::currentSynchroListChanged, this, [this] {
            updateViewsForSynchroListEntriesinScrubber();
            updateViewsForSynchroListEntriesinMargin();
        }));
    m_installConnections.append(
        connect(this, &VKTDocumentEditorArea::synchroListEditableChanged, this, [this] {
            m_updateViewInvocation->schedule();
            updateSynchroListsButton();
        }));
    for (const auto signal : { &VKTDocumentEditorArea::selectedSynchroListEntriesChanged,
                               &VKTDocumentEditorArea::highlightedSynchroListEntryChanged })
        m_installConnections.append(
            connect(this, signal, this, [this] { m_updateViewInvocation->schedule(); }));
    if (m_player && !m_unplayable) {
        m_periodicTimeObserver = m_player->addPeriodicTimeObserver(
            std::chrono::milliseconds(16), [self](const Platform::MediaTime &) {
                if (!self || !self->m_player)
                    return;
                self->m_currentTime = self->m_player->currentTime();
                self->updateTime();
            });
        if (const std::shared_ptr<Platform::PlayerItem> item = m_player->currentItem()) {
            item->setForwardPlaybackEndTime(Platform::MediaTime::invalid());
            item->setReversePlaybackEndTime(Platform::MediaTime::zero());
        }
    }
    m_updateViewInvocation->schedule();
    updateDocumentFrame();
    updateMarginCollapsedState();
    m_lastDocumentSynchroLists
        = document() ? document()->synchroLists() : QList<VKTSynchroList *>();
    updateSynchroListsButton();
    if (Platform::Window *window = m_mainView ? m_mainView->platformWindow() : nullptr)
        window->makeFirstResponder(m_mainView);
    m_installingView = false;
    if (m_playerFailed)
        showPlayerFailurePlaceholder();
    else if (m_unplayable && splitView() && splitView()->items().size() > 1)
        splitView()->collapseItem(splitView()->items().at(1).get());
    if (m_waveformView)
        m_waveformView->setTimeRange(marginTimeRange());
    TAVREL_LOG(lcMediaUI, Debug) << "end of viewDidInstall - secsInMargin:"
                                 << m_geometry.secondsInMargin;
}

void VKTMultimediaDocumentEditorArea::viewWillUninstall()
{
    assertMainThread();
    if (m_previewWindow)
        m_previewWindow->hide();
    letPointerThroughToMargin(false);
    VKTDocumentEditorArea::viewWillUninstall();
    if (Platform::Window *window = m_mainView ? m_mainView->platformWindow() : nullptr) {
        if (window->firstResponder() == m_mainView.data())
            window->makeFirstResponder(nullptr);
    }
    if (m_player) {
        m_player->pause();
        updateTime();
        if (m_periodicTimeObserver)
            m_player->removeTimeObserver(std::exchange(m_periodicTimeObserver, 0));
    }
    for (const QMetaObject::Connection &connection : std::exchange(m_installConnections, {}))
        disconnect(connection);
    m_updateViewInvocation->cancel();
}

void VKTMultimediaDocumentEditorArea::removeScrubberViewsOfGoneQuotations()
{
    const QList<VKTQuotation *> current = currentQuotations();
    for (auto it = m_scrubberQuotationViews.begin(); it != m_scrubberQuotationViews.end();) {
        if (!current.contains(it.key())) {
            delete it.value().data();
            it = m_scrubberQuotationViews.erase(it);
        } else {
            ++it;
        }
    }
}

VKTPlaceholderView *VKTMultimediaDocumentEditorArea::unplayablePlaceholderView() const
{
    if (m_unplayablePlaceholder)
        return m_unplayablePlaceholder;
    return m_playerFailed ? placeholderView() : nullptr;
}

Platform::View *
VKTMultimediaDocumentEditorArea::scrubberViewForQuotation(VKTQuotation *quotation) const
{
    return m_scrubberQuotationViews.value(quotation).data();
}

void VKTMultimediaDocumentEditorArea::loadUnplayableDocumentView(const Platform::Rect &frame)
{
    auto *main = new VKTFirstResponderView(frame);
    main->setObjectName(u"mediaMainView"_s);
    m_mainView = main;
    auto *placeholder = new VKTPlaceholderView(main->bounds(), main);
    const QString path = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/VKTLoadProblemPlaceholderTemplate"_s, u"svg"_s);
    placeholder->setImage(path.isEmpty() ? QPixmap() : QIcon(path).pixmap(QSize(64, 64)));
    placeholder->setString(
        VKTLocalization::VKTLocalizedString("Document is unplayable", u"Document is unplayable"_s));
    // Windows Media files play here; only one that does not decode gets this sentence.
    if (m_asset && isWindowsMediaURL(m_asset->url()))
        placeholder->setSecondaryString(VKTLocalization::VKTLocalizedString(
            "VKTMultimediaDocumentEditorArea.placeholderView.noWMFSupport",
            u"Tavrel cannot play this Windows Media file."_s));
    m_unplayablePlaceholder = placeholder;
    main->installEventFilter(this);
}
