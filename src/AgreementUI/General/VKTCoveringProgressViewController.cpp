/*
 * Builds a tinted view with a busy bar at its centre and lets that view swallow key and mouse
 * button events. loadView() creates the widgets and hands the root to setView(). The bar belongs
 * to the root as its child, and the controller keeps only a QPointer to it.
 */
#include "AgreementUI/General/VKTCoveringProgressViewController.h"

#include "Common/VKTInterfaceColor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VKTEventConsumingView::VKTEventConsumingView(QWidget *parent)
    : Platform::View(parent)
{ }

void VKTEventConsumingView::keyPressEvent(QKeyEvent *event)
{
    // Qt offers an ignored key event to the parent widget next; accepting it ends its journey
    // here.
    event->accept();
}

void VKTEventConsumingView::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void VKTEventConsumingView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void VKTEventConsumingView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void VKTEventConsumingView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void VKTEventConsumingView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

VKTCoveringProgressViewController::VKTCoveringProgressViewController(QObject *parent)
    : VKTViewController(QString(), parent)
{ }

VKTCoveringProgressViewController::~VKTCoveringProgressViewController() = default;

// Null before loadView() has run, and null again once the bar is destroyed along with its root.
QProgressBar *VKTCoveringProgressViewController::progressIndicator() const
{
    return m_progress;
}

void VKTCoveringProgressViewController::loadView()
{
    auto *root = new VKTEventConsumingView;
    root->setObjectName(u"coveringProgressView"_s);
    // Without this, Qt would not paint the palette's Window colour behind a child widget.
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    // Alpha runs from 0 to 255, so 51 / 255 = 0.2 opacity.
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 51));
    root->setPalette(palette);
    auto *layout = new QVBoxLayout(root);
    // Shares the spare height equally with the stretch after the bar: 100 spare pixels give 50
    // above and 50 below.
    layout->addStretch(1);
    m_progress = new QProgressBar(root);
    m_progress->setObjectName(u"progressIndicator"_s);
    // Running without a known end.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setView(root);
}

VKTRespondingStackView::VKTRespondingStackView(QWidget *parent)
    : Platform::View(parent)
{ }
