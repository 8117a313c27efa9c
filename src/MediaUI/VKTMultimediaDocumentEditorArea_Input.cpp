// The media editor's keys (playback, seeking by the window, the shuttle of the arrow keys, the
// in and out points), the double click on a quotation bar and the frame preview under the
// pointer over the ruler and the scrubber.
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Media/VKTMultimediaTimeGeometry.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QApplication>
#include <QThread>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

VKTMultimediaKeyState::Key mediaKeyOf(int qtKey, const QString &text)
{
    using Key = VKTMultimediaKeyState::Key;
    switch (qtKey) {
    case Qt::Key_Space:
        return Key::Space;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Right:
        return Key::Right;
    default:
        break;
    }
    if (text == u","_s)
        return Key::Comma;
    if (text == u"."_s)
        return Key::Period;
    return Key::Other;
}

} // namespace

bool VKTMultimediaDocumentEditorArea::handleKey(int qtKey, const QString &text, bool press,
                                                bool autoRepeat)
{
    const VKTMultimediaKeyState::Key key = mediaKeyOf(qtKey, text);
    if (key == VKTMultimediaKeyState::Key::Other || m_unplayable || m_playerFailed)
        return false;
    const bool hasPlayer = m_player != nullptr;
    const double current = hasPlayer ? m_player->currentTime().seconds() : 0;
    const VKTMultimediaKeyState::Action action = press
        ? m_keyState.keyDown(key, autoRepeat, hasPlayer, std::isfinite(current) ? current : 0,
                             hasPlayer ? m_player->rate() : 0, m_geometry.secondsInMargin)
        : m_keyState.keyUp(key, autoRepeat, hasPlayer);
    if (action.rate && m_player)
        m_player->setRate(*action.rate);
    if (action.seekTo) {
        // The time asked for is the editor's; the player stays within the medium.
        m_currentTime = VKTMultimediaTimeGeometry::timeWithSeconds(*action.seekTo);
        const QPointer<VKTMultimediaDocumentEditorArea> self(this);
        seekPlayer(m_currentTime, [self](bool) {
            if (self && self->m_player) {
                self->m_currentTime = self->m_player->currentTime();
                self->updateTime();
            }
        });
    }
    if (action.togglePlayback)
        togglePlayback();
    if (action.setInPoint)
        inPointButtonClicked(nullptr);
    if (action.createQuotationToPlayhead)
        outPointButtonClicked(nullptr);
    return action.consumed;
}

void VKTMultimediaDocumentEditorArea::marginViewDidDoubleClickQuotation(VKTMarginView *margin,
                                                                        VKTQuotation *quotation)
{
    if (QApplication::keyboardModifiers() & Qt::AltModifier) {
        VKTDocumentEditorArea::marginViewDidDoubleClickQuotation(margin, quotation);
        return;
    }
    if (quotation)
        playWithLocator(locatorForQuotation(quotation));
}

void VKTMultimediaDocumentEditorArea::pointerMovedOverRulerAtY(double rulerY)
{
    if (!viewInstalled() || !m_previewWindow || !m_verticalRulerView || !m_mainView)
        return;
    const bool playing = m_player && m_player->rate() != 0;
    if (playing || m_editingQuotation)
        return;
    const Platform::MediaTime time = timeAtOffsetInMargin(rulerY);
    Platform::Window *window = m_mainView->platformWindow();
    QWidget *top = m_mainView->window();
    // Four points left of the ruler, at the pointer's height, in the window's top-left points.
    const QPoint anchor = m_verticalRulerView->mapTo(top, QPoint(-4, int(std::lround(rulerY))));
    const double margin
        = marginView() && marginView()->window() ? marginView()->frame().width() : 0;
    m_previewWindow->setAudioPreviewMode(0);
    m_previewWindow->showAtPoint(anchor, window, 2, RulerWidth + 4.0 + margin);
    m_previewWindow->setTime(time);
}

void VKTMultimediaDocumentEditorArea::pointerMovedOverScrubberAtX(double scrubberX)
{
    if (!viewInstalled() || !m_previewWindow || !m_scrubber || !m_mainView)
        return;
    const bool playing = m_player && m_player->rate() != 0;
    if (playing || m_editingQuotation) {
        m_previewWindow->hide();
        return;
    }
    const double width = m_scrubber->frame().width();
    double share = width > 0 ? scrubberX / width : 0;
    if (!std::isfinite(share))
        share = 0;
    const double duration = m_duration.isNumeric() ? m_duration.seconds() : 0;
    const Platform::MediaTime time = VKTMultimediaTimeGeometry::timeWithSeconds(duration * share);
    const double barHeight = m_actionBar ? m_actionBar->frame().height() : 0;
    QWidget *top = m_mainView->window();
    // Four points above the action bar, at the pointer's x.
    const QPoint anchor = m_scrubber->mapTo(
        top,
        QPoint(int(std::lround(scrubberX)),
               int(std::lround(m_scrubber->height() - (barHeight + 80.0) - 4.0))));
    m_previewWindow->setAudioPreviewMode(0);
    m_previewWindow->showAtPoint(anchor, m_mainView->platformWindow(), 1,
                                 m_actionBar ? barHeight + 84.0 : 84.0);
    m_previewWindow->setTime(time);
}

void VKTMultimediaDocumentEditorArea::pointerMovedElsewhere()
{
    if (m_previewWindow)
        m_previewWindow->hide();
}
