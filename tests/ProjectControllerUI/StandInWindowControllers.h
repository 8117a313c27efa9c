#pragma once

// Stand-ins of window kinds that land later, under the class names the project controller's
// rules know (the sheet window accepts the managers by class name).

#include "Interface/VKTRestorable.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include <QSet>

#include <optional>

class VKTEntity;

// A code manager until the managers land.
class VKTEntityBrowserWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTEntityBrowserWindowController()
        : VKTWindowController(new Platform::Window)
    {
        window()->resize(300, 200);
    }

    // What the manager lists (the key its kind is found by).
    VKTResultType resultType = VKTResultTypeWithEntityType(8);
};

// An explorer until the explorers land: a view mode and, for chosen codes, its root entities.
class VKTEntityExplorerWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTEntityExplorerWindowController()
        : VKTWindowController(new Platform::Window)
    {
        window()->resize(300, 200);
    }

    int viewMode = 0;
    std::optional<QSet<const VKTEntity *>> rootEntities;
};

// The auto-coding window of the coding tools' module, which this suite does not link.
class VKTAutoCodingWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTAutoCodingWindowController()
        : VKTWindowController(new Platform::Window)
    {
        window()->resize(300, 200);
    }
};

// The redundant-codings window of the coding tools' module, which this suite does not link.
class VKTRedundantCodingsAnalyzerWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTRedundantCodingsAnalyzerWindowController()
        : VKTWindowController(new Platform::Window)
    {
        window()->resize(300, 200);
    }
};

// A manager that keeps its own state, as the managers will.
class RestorableManager : public VKTEntityBrowserWindowController, public VKTRestorable
{
    Q_OBJECT

public:
    std::optional<QVariantMap> stateDataForRestoration() const override
    {
        return QVariantMap { { QStringLiteral("Sort"), sort } };
    }
    void restoreStateWithData(const QVariantMap &data) override
    {
        sort = data.value(QStringLiteral("Sort")).toString();
        // As a manager whose view cannot be loaded fails after it was made.
        if (sort == QLatin1StringView("unloadable"))
            throw Platform::InternalInconsistency(QStringLiteral("Missing managed object context"));
    }
    QString sort;
};

// A window of one code, until the code windows land.
class VKTSplitTagWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTSplitTagWindowController()
        : VKTWindowController(new Platform::Window)
    { }
    const VKTEntity *tag = nullptr;
};

// The project's inspector window, until the inspectors' windows land; counts its showings.
class VKTInspectorWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTInspectorWindowController()
        : VKTWindowController(new Platform::Window)
    { }
    void showWindow(QObject *) override { ++shown; }
    int shown = 0;
};

class VKTFocusGroupsWizardController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTFocusGroupsWizardController()
        : VKTWindowController(new Platform::Window)
    { }
};
