#pragma once

#include "Externals/WZFoundation/ViewController/WZViewController.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/Window.h"

#include <QPointer>

#include <memory>

class VKTColor;
class VKTColorTableController;

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

class VKTColorTableControllerDelegate
{
public:
    virtual ~VKTColorTableControllerDelegate();
    // \a color is null for "No Color".
    virtual void didChooseColor(VKTColorTableController *controller, VKTColor *color) { }
};

/*!
    \brief The one popover that lists the colours of a project (optionally below a "No Color"
    row) and reports the colour the user clicks to its delegate, then closes.

    editColor() loads the colours of the context (sorted by hue), sizes the popover (at least 50
    points wide: the widest name in the small system font plus 42; 16 points a colour plus 60,
    at least 30, the "No Color" row not counted), shows it at the rectangle of the positioning
    view and selects the colour's row. Rows: with "No Color", row 0 is it and colour i sits in
    row i + 1. A click beside the rows does nothing; each closing forgets the delegate.

    \note Main thread only. The delegate is not owned; the context is held weakly.
*/
class VKTColorTableController : public WZViewController,
                                public Platform::TableViewDataSource,
                                public Platform::TableViewDelegate,
                                public Platform::PopoverDelegate
{
    Q_OBJECT

public:
    static VKTColorTableController &sharedColorTableController();

    VKTColorTableController();
    ~VKTColorTableController() override;

    Platform::TableView *tableColorList();
    // The colours are the context's objects: none once the context is gone (a closed project).
    QList<VKTColor *> colors() const;
    VKTColor *selectedColor() const;
    bool isUpdatingSelection() const { return m_updatingSelection; }
    Platform::Popover *popover() const { return m_popover.data(); }
    Platform::ManagedObjectContext *managedObjectContext() const;
    // Another context forgets the colours of the last one.
    void setManagedObjectContext(Platform::ManagedObjectContext *context);
    bool allowNoColor() const { return m_allowNoColor; }
    void setAllowNoColor(bool allow);
    VKTColorTableControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTColorTableControllerDelegate *delegate) { m_delegate = delegate; }

    // Shows the popover at \a frame of \a positioningView with \a color selected.
    void editColor(VKTColor *color, QWidget *positioningView, const Platform::Rect &frame);
    // The popover's content size for the loaded colours.
    Platform::Size contentSize() const;

    void loadColors();
    void selectColor(VKTColor *color);
    // -1 for a colour not in the list; null is row 0.
    qint64 rowForColor(VKTColor *color) const;
    VKTColor *colorFowRow(qint64 row) const;
    void makePopoverIfNeeded();
    // The table's action: the clicked row's colour goes to the delegate.
    void tableViewAction();

    // --- Table ---
    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    void willDisplayCell(Platform::TableView *tableView, Platform::TextFieldCell *cell,
                         Platform::TableColumn *column, qint64 row) override;
    // --- Popover ---
    void popoverDidClose(Platform::Popover &popover) override;

protected:
    void loadView() override;

private:
    // The loaded colours while their context lives, else none.
    const QList<VKTColor *> &loadedColors() const;

    Platform::TableView *m_table = nullptr;
    QList<VKTColor *> m_colors;
    VKTColor *m_selectedColor = nullptr;
    bool m_updatingSelection = false;
    QPointer<Platform::Popover> m_popover;
    std::weak_ptr<Platform::ManagedObjectContext> m_context;
    bool m_allowNoColor = false;
    VKTColorTableControllerDelegate *m_delegate = nullptr;
};
