#pragma once

#include "Platform/AppKit/ScrollView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QPointer>

/*!
    \brief A scroll view that follows the vertical scroll position of another (its leader),
    keeping its own horizontal position. Two may follow each other.
*/
class VKTSynchroScrollView : public Platform::ScrollView
{
    Q_OBJECT

public:
    explicit VKTSynchroScrollView(QWidget *parent = nullptr);
    ~VKTSynchroScrollView() override;

    Platform::ScrollView *synchronizedScrollView() const { return m_leader; }
    // Stops following the previous leader; null only stops.
    void setSynchronizedScrollView(Platform::ScrollView *leader);
    void stopSynchronizing();
    void synchronizedViewContentBoundsDidChange(const Platform::Notification &notification);

private:
    QPointer<Platform::ScrollView> m_leader;
    Platform::NotificationCenter::ObserverToken m_token = 0;
};
