// The media editor's playback: play and pause, back to the beginning, speed and mode, the end
// of the played range in each mode, playing a locator's range, seeking to a locator, the
// playhead's refresh, the quotation start marker and the snapshot of a video frame.
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "MediaUI/VKTAudioWaveformView.h"
#include "Platform/AppKit/PlayerView.h"

#include <QLabel>
#include <QToolButton>

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTAdditions.h"
#include "EditingActions/VKTCreateVideoSnapshotDocumentAction.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Media/VKTMultimediaFrameLayout.h"
#include "Media/VKTMultimediaPlaybackModes.h"
#include "Media/VKTMultimediaTimeGeometry.h"
#include "MediaUI/VKTMediaScrubberView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QThread>
#include <QToolButton>

using namespace Qt::StringLiterals;
namespace Modes = VKTMultimediaPlaybackModes;

namespace {

// Both tolerances of the seek in seekPlayer are this zero, which asks the player for the exact
// time instead of a nearby one that would be quicker to reach.
const Platform::MediaTime &zeroTolerance()
{
    static const Platform::MediaTime zero = Platform::MediaTime::zero();
    return zero;
}

} // namespace

void VKTMultimediaDocumentEditorArea::registerMediaCommands()
{
    // Binds a member function to this editor, so that the table below can hold plain member
    // pointers without captures.
    const auto command = [this](void (VKTMultimediaDocumentEditorArea::*member)(QObject *)) {
        return [this, member](QObject *sender) { (this->*member)(sender); };
    };
    const QList<std::pair<const char16_t *, void (VKTMultimediaDocumentEditorArea::*)(QObject *)>>
        commands = {
            { u"zoomIn:", &VKTMultimediaDocumentEditorArea::zoomIn },
            { u"zoomOut:", &VKTMultimediaDocumentEditorArea::zoomOut },
            { u"zoomFitInSize:", &VKTMultimediaDocumentEditorArea::zoomFitInSize },
            { u"playButtonClicked:", &VKTMultimediaDocumentEditorArea::playButtonClicked },
            { u"stopButtonClicked:", &VKTMultimediaDocumentEditorArea::stopButtonClicked },
            { u"inPointButtonClicked:", &VKTMultimediaDocumentEditorArea::inPointButtonClicked },
            { u"outPointButtonClicked:", &VKTMultimediaDocumentEditorArea::outPointButtonClicked },
            { u"createVideoSnapshotDocument:",
              &VKTMultimediaDocumentEditorArea::createVideoSnapshotDocument },
        };
    // The selector strings are compared again in validateUserInterfaceItem, so a command that is
    // added or renamed has to be changed in both places.
    for (const auto &[selector, member] : commands)
        addActionHandler(QString::fromUtf16(selector), command(member));
}

bool VKTMultimediaDocumentEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    bool handled = false;
    // The transcript's commands are tried first. The handled flag, not the result, tells whether
    // the answer counts, because false can also mean a command that is known but disabled at the
    // moment.
    const bool enabled = validateTranscriptCommand(item, &handled);
    if (handled)
        return enabled;
    // The three zoom answers below are read from m_geometry, so the heights are set before it is
    // asked.
    setGeometryHeights();
    if (action == u"zoomIn:"_s)
        return m_geometry.canZoomIn();
    if (action == u"zoomOut:"_s)
        return m_geometry.canZoomOut();
    if (action == u"zoomFitInSize:"_s) {
        // The check mark means that the margin spans exactly the whole medium: with a duration of
        // 120, secondsInMargin of 120 gives On and 60 gives Off. It is set whether or not the item
        // ends up enabled.
        item.setState(m_geometry.secondsInMargin == m_geometry.duration
                          ? Platform::ControlState::On
                          : Platform::ControlState::Off);
        return m_geometry.canZoomToFit();
    }
    if (action == u"createVideoSnapshotDocument:"_s)
        return m_ready && document() && document()->rendererType() == VKTRendererTypeVideo;
    if (action == u"playButtonClicked:"_s || action == u"stopButtonClicked:"_s
        || action == u"inPointButtonClicked:"_s || action == u"outPointButtonClicked:"_s)
        return m_ready;
    return VKTDocumentEditorArea::validateUserInterfaceItem(item);
}

// The completion may be empty. Without a player it is called with false before this method
// returns, so a caller must be ready for the callback at once as well as later.
void VKTMultimediaDocumentEditorArea::seekPlayer(const Platform::MediaTime &time,
                                                 std::function<void(bool)> completion)
{
    if (!m_player) {
        if (completion)
            completion(false);
        return;
    }
    // The keys and the scrubber ask for times outside the medium; the player stays within it.
    const double duration = m_duration.isNumeric() ? m_duration.seconds() : 0;
    // Without a numeric duration there is no end to clamp against, and the time is passed on as it
    // was asked for.
    const Platform::MediaTime target
        = duration > 0 ? VKTMultimediaTimeGeometry::clampedToMedium(time, duration) : time;
    m_player->seekToTime(target, zeroTolerance(), zeroTolerance(), std::move(completion));
}

// The player's rate decides what happens: any rate other than 0 counts as playing and is set to 0.
// Starting goes through a seek, and the rate is set only in its completion, so that playback
// doesn't run on from the old position.
void VKTMultimediaDocumentEditorArea::togglePlayback()
{
    if (!m_player)
        return;
    if (m_player->rate() != 0) {
        m_player->setRate(0);
        if (m_playButton)
            m_playButton->setToolTip(
                QCoreApplication::translate("VKTMultimediaDocumentEditorArea", "Play"));
        return;
    }
    if (const std::shared_ptr<Platform::PlayerItem> item = m_player->currentItem()) {
        // Clears the limits that playWithLocator may have left on the item; otherwise playback
        // started here would still stop at the end of that locator's range.
        item->setForwardPlaybackEndTime(Platform::MediaTime::invalid());
        item->setReversePlaybackEndTime(Platform::MediaTime::zero());
    }
    const double current = m_currentTime.isNumeric() ? m_currentTime.seconds() : 0;
    const double duration = m_duration.isNumeric() ? m_duration.seconds() : 0;
    const double start = Modes::playStartSeconds(current, duration, m_playbackMode);
    // When the start is the current position, the stored time is used as it is instead of being
    // rebuilt from seconds, which could shift it by a rounding error.
    const Platform::MediaTime target
        = start == current ? m_currentTime : VKTMultimediaTimeGeometry::timeWithSeconds(start);
    // The seek can finish after the editor is gone, so the completion checks a guarded pointer
    // before it touches a member. Its argument is ignored: playback starts even when the seek
    // reports that it did not finish.
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    seekPlayer(target, [self](bool) {
        if (self && self->m_player)
            self->m_player->setRate(self->m_playbackRate);
    });
    if (m_playButton)
        m_playButton->setToolTip(
            QCoreApplication::translate("VKTMultimediaDocumentEditorArea", "Pause"));
    if (m_previewWindow)
        m_previewWindow->hide();
}

void VKTMultimediaDocumentEditorArea::playButtonClicked(QObject *)
{
    togglePlayback();
}

void VKTMultimediaDocumentEditorArea::stopButtonClicked(QObject *)
{
    if (!m_player)
        return;
    m_player->setRate(0);
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    m_player->seekToTime(Platform::MediaTime::zero(), [self](bool) {
        if (!self)
            return;
        self->m_currentTime = self->m_player->currentTime();
        self->updateTime();
        // updateTime passes the position on only while the player runs, and the rate was set to 0
        // above, so the synchronized editor has to be updated separately.
        self->updateSynchronizedDocumentEditor();
    });
}

// The rate is kept for the next start, but handed to the player only while it is running, since a
// rate other than 0 would set a paused player going.
void VKTMultimediaDocumentEditorArea::selectPlaybackSpeed(qint64 tag)
{
    m_playbackRate = Modes::rateForSpeedTag(tag);
    if (m_player && m_player->rate() != 0)
        m_player->setRate(m_playbackRate);
}

void VKTMultimediaDocumentEditorArea::selectPlaybackMode(qint64 segment)
{
    // A segment that stands for no mode leaves the current mode unchanged.
    if (const std::optional<qint64> mode = Modes::modeForSegment(segment))
        m_playbackMode = *mode;
}

void VKTMultimediaDocumentEditorArea::selectMagnificationFactor(qint64 tag)
{
    if (const std::optional<double> factor = VKTMultimediaTimeGeometry::magnificationForTag(tag))
        magnifyVisibleRectWithFactor(*factor);
}

// Modes::actionAtEnd makes the decision and this method carries it out. The first outcome that
// applies wins: stop and clear the limits, jump and go on playing, or only change the rate. With
// none of them the player is left as it is.
void VKTMultimediaDocumentEditorArea::playerItemDidPlayToEndTime()
{
    if (!m_player)
        return;
    const std::shared_ptr<Platform::PlayerItem> item = m_player->currentItem();
    if (!item)
        return;
    const Modes::EndAction action
        = Modes::actionAtEnd(m_playbackMode, m_player->currentTime(),
                             item->reversePlaybackEndTime(), m_player->rate(), m_playbackRate);
    if (action.pauseAndResetEnds) {
        item->setForwardPlaybackEndTime(Platform::MediaTime::invalid());
        item->setReversePlaybackEndTime(Platform::MediaTime::zero());
        m_player->setRate(0);
        if (m_playButton)
            m_playButton->setChecked(false);
        return;
    }
    if (action.seekTo) {
        const QPointer<VKTMultimediaDocumentEditorArea> self(this);
        // The jump goes on at the chosen speed unless the action names a rate of its own. The
        // value is captured now, so a speed chosen during the seek doesn't alter this restart.
        const double rate = action.rate.value_or(m_playbackRate);
        m_player->setRate(0);
        seekPlayer(*action.seekTo, [self, rate](bool) {
            if (!self || !self->m_player)
                return;
            self->m_currentTime = self->m_player->currentTime();
            self->updateTime();
            self->m_player->setRate(rate);
        });
        return;
    }
    if (action.rate)
        m_player->setRate(*action.rate);
}

// A null locator, or one that is not a time locator, gives the zero range, so the seek then goes
// to the beginning.
void VKTMultimediaDocumentEditorArea::playWithLocator(const VKTLocatorPtr &locator)
{
    if (!m_player)
        return;
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
    const Platform::MediaTimeRange range
        = time ? time->timeRange() : Platform::MediaTimeRange::zero();
    m_player->pause();
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    seekPlayer(range.start(), [self, range](bool) {
        if (!self || !self->m_player)
            return;
        if (const std::shared_ptr<Platform::PlayerItem> item = self->m_player->currentItem()) {
            // The limits are set once the seek is over, just before playing. For a range from 10
            // to 14 seconds the forward end is 14 and the reverse end 10;
            // playerItemDidPlayToEndTime later hands the reverse end to actionAtEnd, so the
            // range's start has to be kept there even for forward playback.
            item->setForwardPlaybackEndTime(range.end());
            item->setReversePlaybackEndTime(range.start());
        }
        self->m_player->play();
    });
}

void VKTMultimediaDocumentEditorArea::scrollToLocator(const VKTLocatorPtr &locator, bool)
{
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
    if (!time)
        return;
    const Platform::MediaTime start = time->timeRange().start();
    seekPlayer(start);
    // Set without waiting for the seek, so that commands which read m_currentTime, such as the
    // in-point and the snapshot, already use the new position.
    m_currentTime = start;
}

void VKTMultimediaDocumentEditorArea::scrollToQuotation(VKTQuotation *quotation, bool animated)
{
    if (quotation)
        scrollToLocator(locatorForQuotation(quotation), animated);
    VKTDocumentEditorArea::scrollToQuotation(quotation, animated);
}

// The playhead is given as a range of no length: at 12.5 seconds both start and end are 12.5. The
// result is null while there is no numeric time.
VKTLocatorPtr VKTMultimediaDocumentEditorArea::currentLocator() const
{
    if (!m_currentTime.isNumeric())
        return nullptr;
    return std::make_shared<VKTTimeLocator>(
        Platform::MediaTimeRange::fromTimeToTime(m_currentTime, m_currentTime));
}

// Shows m_currentTime and doesn't ask the player for its position, so a caller must store the new
// time first, as the seek completions above do.
void VKTMultimediaDocumentEditorArea::updateTime()
{
    TAVREL_ASSERT(QThread::currentThread() == qApp->thread(), u"Main thread expected"_s);
    // A handle drag or a creating drag holds the display still.
    if (m_editingQuotation)
        return;
    // The button follows the player's rate and not the last click, so it is also corrected when
    // playback stopped for another reason.
    const bool playing = m_player && m_player->rate() != 0;
    if (m_playButton && m_playButton->isChecked() != playing)
        m_playButton->setChecked(playing);
    const Platform::MediaTime time
        = m_currentTime.isNumeric() ? m_currentTime : Platform::MediaTime::zero();
    if (m_scrubber)
        m_scrubber->setCurrentTime(time);
    if (m_positionLabel)
        m_positionLabel->setText(VKTAdditions::vkt_stringForTime(time));
    updateMarginPosition();
    if (playing)
        updateSynchronizedDocumentEditor();
}

void VKTMultimediaDocumentEditorArea::inPointButtonClicked(QObject *)
{
    setInPointTime(m_currentTime);
}

void VKTMultimediaDocumentEditorArea::setInPointTime(const Platform::MediaTime &time)
{
    m_inPointTime = time;
    updateScrubberInPointIndicator();
}

// The marker is made on first use and then only placed or taken out. It shows for an in-point
// above zero; an in-point of zero, or one that is not numeric, removes it from the main view.
void VKTMultimediaDocumentEditorArea::updateScrubberInPointIndicator()
{
    if (!m_mainView || !m_scrubber || !m_scrubberQuotationContainerView)
        return;
    if (!m_scrubberInPointIndicatorView) {
        auto *indicator = new WZView(Platform::Rect(0, 0, 9, 9));
        indicator->setObjectName(u"mediaScrubberInPointIndicator"_s);
        indicator->setBackgroundColor(QColor(0xE0, 0x30, 0x30));
        // Mouse events pass through the marker to what lies beneath it.
        indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_scrubberInPointIndicatorView = indicator;
    }
    const double duration = m_duration.isNumeric() ? m_duration.seconds() : 0;
    const double inPoint = m_inPointTime.isNumeric() ? m_inPointTime.seconds() : 0;
    const Platform::Rect scrubber = m_scrubber->frame();
    const std::optional<Platform::Point> origin = VKTMultimediaFrameLayout::inPointIndicatorOrigin(
        inPoint, duration, m_scrubberQuotationContainerView->frame().width(),
        scrubber.origin.y + scrubber.height(), m_scrubberInPointIndicatorView->frame().size,
        m_mainView->devicePixelRatioF());
    // Without an origin the marker stays exactly as it was, neither moved nor removed.
    if (!origin)
        return;
    if (m_inPointTime.isNumeric() && m_inPointTime > Platform::MediaTime::zero()) {
        if (m_scrubberInPointIndicatorView->parentWidget() != m_mainView)
            m_mainView->addSubview(m_scrubberInPointIndicatorView);
        m_scrubberInPointIndicatorView->setFrameOrigin(*origin);
        // Qt hides a widget whose parent changes, so the marker has to be shown after it was
        // added; raising keeps it above its siblings.
        m_scrubberInPointIndicatorView->show();
        m_scrubberInPointIndicatorView->raise();
    } else if (m_scrubberInPointIndicatorView->parentWidget()) {
        m_scrubberInPointIndicatorView->removeFromSuperview();
    }
}

// The frame is taken at m_currentTime, the position the editor shows, and not at a time read from
// the player.
void VKTMultimediaDocumentEditorArea::createVideoSnapshotDocument(QObject *sender)
{
    if (!document())
        return;
    Q_UNUSED(sender);
    // The action reports its own failures; the result is not looked at.
    VKTActions::performAction(
        this, std::make_shared<VKTCreateVideoSnapshotDocumentAction>(document(), m_currentTime));
}
