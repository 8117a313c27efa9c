#pragma once

#include "Externals/WZFoundation/ViewController/WZViewController.h"
#include "InterfaceUI/VKTEditorHost.h"

/*!
    \brief The base of every view controller of the program (areas, inspectors, wizard stages,
    popover contents): the kit's view controller with the editor commit protocol of
    VKTEditorHost. Its editors make it editing; it then registers with the first host along its
    responder chain (its view's superviews, the window, the window controller).

    "editing" is key-value observable.

    \note Main thread only.
*/
class VKTViewController : public WZViewController, public VKTEditorHost
{
    Q_OBJECT
    TAVREL_OBJECT(VKTViewController, WZViewController)

public:
    // \a nibName empty: viewNibName() (the class name).
    explicit VKTViewController(const QString &nibName = {}, QObject *parent = nullptr);
    ~VKTViewController() override;

    // "editing" (no compaction).
    bool editingValue() const { return hasLiveEditors(); }

protected:
    Platform::Responder *editorHostResponder() override { return this; }
    void editingWillChange() override;
    void editingDidChange() override;
};
