#pragma once

#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QPointer>

class WZSeparator;

/*!
    \brief A scroll view with a background view behind everything and a 1-point separator
    (level 2) along its bottom edge, shown while part of the document lies below the visible
    area or the document is taller than it.

    The background view is owned: a new one replaces (and deletes) the previous. The border and
    the background follow the document view in place at construction or set with
    setDocumentView() (its frame changes) and the clip view's bounds changes.
*/
class VKTBorderedScrollView : public Platform::ScrollView
{
    Q_OBJECT

public:
    explicit VKTBorderedScrollView(QWidget *parent = nullptr);
    ~VKTBorderedScrollView() override;

    WZSeparator *bottomBorder() const { return m_bottomBorder; }
    QWidget *backgroundView() const { return m_backgroundView; }
    void setBackgroundView(QWidget *view);
    void setDocumentView(Platform::View *view);
    void updateBottomBorder();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void contentDidChange();
    void followDocument();

    WZSeparator *m_bottomBorder = nullptr;
    QPointer<QWidget> m_backgroundView;
    QPointer<Platform::View> m_followedDocument;
    Platform::NotificationCenter::ObserverToken m_boundsToken = 0;
};
