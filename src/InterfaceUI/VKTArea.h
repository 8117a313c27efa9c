#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QIcon>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <limits>

class VKTAreaHost;

/*!
    \brief A pane of a window: a view controller with a title, a title image and tool tip for the
    item that switches to it, and the smallest and largest size of its view. A host shows it.

    The view is loaded on first use (nibName(), the class name, or an override of loadView()).
    This is the part of the area framework the windows built so far use; the tree of compound
    areas, activation, the saved state and the drag and drop of panes come with the windows that
    divide themselves into panes.

    \note Main thread.
*/
class VKTArea : public VKTViewController
{
    Q_OBJECT

public:
    explicit VKTArea(const QString &nibName = {}, QObject *parent = nullptr);
    ~VKTArea() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QIcon titleImage() const { return m_titleImage; }
    void setTitleImage(const QIcon &image) { m_titleImage = image; }
    QString titleToolTip() const { return m_titleToolTip; }
    void setTitleToolTip(const QString &toolTip) { m_titleToolTip = toolTip; }
    // 0 x 0 and the largest finite size by default.
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(const QSizeF &size) { m_minSize = size; }
    QSizeF maxSize() const { return m_maxSize; }
    void setMaxSize(const QSizeF &size) { m_maxSize = size; }

    // The host showing the area (held weakly); set by the host.
    VKTAreaHost *areaHost() const;
    void setAreaHost(VKTAreaHost *host);

private:
    QString m_title;
    QIcon m_titleImage;
    QString m_titleToolTip;
    QSizeF m_minSize { 0, 0 };
    QSizeF m_maxSize { std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };
    QPointer<VKTAreaHost> m_areaHost;
};
