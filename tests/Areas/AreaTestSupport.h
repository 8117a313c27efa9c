#pragma once

// Small areas for the tests of the area tree: a leaf with a plain view, and a compound area that
// lays nothing out but records what it was asked to show and hides the children it is told to.

#include "Areas/VKTArea.h"
#include "Areas/VKTCompoundArea.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QList>
#include <QSet>

class AreaTestLeaf : public VKTArea
{

public:
    explicit AreaTestLeaf(const QString &identifier = {}, QObject *parent = nullptr)
        : VKTArea({}, parent)
    {
        if (!identifier.isNull())
            setAreaIdentifier(identifier);
    }

protected:
    void loadView() override { setView(new Platform::View); }
};

class AreaTestCompound : public VKTCompoundArea
{

public:
    explicit AreaTestCompound(const QString &identifier = {}, QObject *parent = nullptr)
        : VKTCompoundArea({}, parent)
    {
        if (!identifier.isNull())
            setAreaIdentifier(identifier);
    }

    QList<VKTArea *> visibleAreas() const override
    {
        QList<VKTArea *> shown;
        for (VKTArea *area : areas()) {
            if (!hidden.contains(area))
                shown << area;
        }
        return shown;
    }
    void showArea(VKTArea *area) override
    {
        shownAreas << area;
        hidden.remove(area);
    }
    void detachArea(VKTArea *area) override { area->setDetached(true); }
    void reattachArea(VKTArea *area) override { area->setDetached(false); }

    QSet<VKTArea *> hidden;
    QList<VKTArea *> shownAreas;

protected:
    void loadView() override { setView(new Platform::View); }
};
