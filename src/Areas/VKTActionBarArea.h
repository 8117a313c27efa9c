#pragma once

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"

#include <QColor>

/*!
    \brief A leaf area whose view is the kit's action bar: a strip 21 points high that stretches
    in width (minimum 100 x 21, maximum the largest width x 21), not collapsible.

    The bar's items, edge insets, style and background colour are the area's own properties: the
    accessors load the view first, and "items", "edgeInsets", "style" and "backgroundColor" of the
    area are key-value observable through the bar's (a change made on the bar itself is reported
    too).

    \note Main thread.
*/
class VKTActionBarArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTActionBarArea, VKTArea)

public:
    explicit VKTActionBarArea(QObject *parent = nullptr);
    ~VKTActionBarArea() override;

    // The bar, loading the view when needed.
    WZActionBar *actionBar();

    WZActionBar::ItemList items();
    void setItems(const WZActionBar::ItemList &items);
    Platform::EdgeInsets edgeInsets();
    void setEdgeInsets(const Platform::EdgeInsets &insets);
    quint64 style();
    void setStyle(quint64 style);
    QColor backgroundColor();
    void setBackgroundColor(const QColor &color);

protected:
    void loadView() override;
    // Announces "actionBar", so that observers reach the bar once it exists.
    void setView(Platform::View *view) override;

private:
    WZActionBar *actionBarValue() const;
    QVariant itemsValue() const;
    QVariant edgeInsetsValue() const;
    QVariant styleValue() const;
    QVariant backgroundColorValue() const;
};
