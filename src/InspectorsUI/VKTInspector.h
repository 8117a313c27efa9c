#pragma once

#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InterfaceUI/VKTViewController.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/Foundation/Rect.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QWidget;
class VKTAction;
class VKTColorChooser;
class VKTColorTableController;
class VKTColorTableControllerDelegate;
class VKTManagedObjectContext;
class WZDelayedInvocation;

namespace Platform {
class ArrayController;
class Object;
class TextField;
class View;
} // namespace Platform

// Posted on the default centre with the pane as object when a pane's height changed.
inline const QString VKTInspectorDidResize = QStringLiteral("VKTInspectorDidResize");

/*!
    \brief The base of every inspector pane: a view controller that shows one aspect (one
    inspector category) of the objects its area hands it.

    The pane learns its objects only through setInspectedObjects() (key-value observable as
    "inspectedObjects"; an empty list means nothing to show), possibly before its view is
    loaded. Its view is flipped and lays its rows out top-down (updateView()): the title at
    (4, 8), width W - 11, the first row at title bottom + 8 (8 without a title), the bottom
    separator counted only while shown. When the laid-out size differs from the view's frame
    size the pane sets it and posts VKTInspectorDidResize; its area then restacks. A change of
    the view's width lays the pane out again.

    Layouts are built in code by the Platform::Nib builder named after the pane class
    (registerLayout()).

    \note Main thread only.
*/
class VKTInspector : public VKTViewController
{
    Q_OBJECT
    TAVREL_OBJECT(VKTInspector, VKTViewController)

public:
    explicit VKTInspector(const QString &nibName = {}, QObject *parent = nullptr);
    ~VKTInspector() override;

    // The one category this pane serves. Abstract here: a hard assertion "Abstract".
    virtual QString inspectorCategory() const;
    // The object this pane shows for one selected object; a null element leaves it out. The
    // element itself here.
    virtual VKTSelectedObject
    inspectedObjectForProposedInspectedObject(const VKTSelectedObject &object) const;

    const VKTSelectionList &inspectedObjects() const { return m_inspectedObjects; }
    void setInspectedObjects(const VKTSelectionList &objects);
    bool hasInspectedObjects() const { return !m_inspectedObjects.isEmpty(); }
    // The inspected objects that still live, in order.
    QList<Platform::Object *> liveInspectedObjects() const;

    bool showTitle() const { return m_showTitle; }
    void setShowTitle(bool show) { m_showTitle = show; }
    bool showSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show) { m_showSeparator = show; }

    bool isUpdatingView() const { return m_updatingView; }
    // Lays the rows out again; nothing here.
    virtual void updateView();

    // An array controller whose content is the inspected objects; layouts bind to its
    // "selection.<path>".
    Platform::ArrayController *inspectedObjectsController() const
    {
        return m_inspectedObjectsController.get();
    }

    // The number of times the pane set its frame size (tests watch for layouts that change
    // nothing).
    int frameSizeChangeCount() const { return m_frameSizeChanges; }

protected:
    void viewDidLoad() override;
    void setUpdatingView(bool updating) { m_updatingView = updating; }

    // The layout conventions shared by every pane.
    // The title row: origin (4, 8), width W - 11; hidden unless showTitle(). Answers the y of
    // the first row.
    double layoutTitle(QWidget *titleLabel, double width) const;
    // The bottom separator at \a y, shown only with showSeparator(); answers y past it.
    double layoutSeparator(QWidget *separator, double y, double width) const;
    // Sets the view's frame size to (\a width, \a height) when it differs and then posts
    // VKTInspectorDidResize.
    void finishLayout(double width, double height);
    // Sets \a widget's frame (a Platform::View's frame, another widget's geometry) only when it
    // differs.
    static void setFrameIfChanged(QWidget *widget, const Platform::Rect &frame);
    // The width W of the pane's view.
    double viewWidth();
    // A title label in the look of every pane.
    static QWidget *makeTitleLabel(const QString &title, QWidget *parent);

    // The flipped view every pane layout starts from; it tells the pane of width changes.
    static Platform::View *makePaneView(VKTInspector *owner);
    // Shows in \a field the text \a format makes of the inspected objects' common value of
    // \a keyPath ("selection.<path>" of inspectedObjectsController()), now and after every
    // change, until unbindTexts().
    using TextFormatter = std::function<QString(const QVariant &value)>;
    void bindText(QLineEdit *field, const QString &keyPath, TextFormatter format);
    void unbindTexts();
    // The texts of the bound values: a date in the short local format, a user's name; markers
    // as the placeholders "Multiple values" and the empty text.
    static QString dateText(const QVariant &value);
    static QString plainText(const QVariant &value);

    // --- Form panes: a title, a name field whose edits become a rename action, rows below ---
    // The rename for the typed \a name of the \a selected objects (those of
    // inspectedObjectsController()); null when there is nothing to rename.
    using RenameMaker = std::function<std::shared_ptr<VKTAction>(
        const QList<Platform::Object *> &selected, const QString &name)>;
    // The rename of the selected objects of class Entity: Action(entities, name); none when no
    // selected object is one.
    template<class Entity, class Action> static RenameMaker renameSelected()
    {
        return [](const QList<Platform::Object *> &selected,
                  const QString &name) -> std::shared_ptr<VKTAction> {
            QList<Entity *> entities;
            for (Platform::Object *object : selected) {
                if (auto *entity = dynamic_cast<Entity *>(object))
                    entities.append(entity);
            }
            if (entities.isEmpty())
                return nullptr;
            return std::make_shared<Action>(entities, name);
        };
    }
    // For the renames that take one object only: \a field is read-only while several objects
    // are selected (a typed name would vanish as if saved).
    void setNameEditableForOneObjectOnly(Platform::TextField *field) const;
    // An association's target entity, everything else itself.
    static VKTSelectedObject associationTargetOrObject(const VKTSelectedObject &object);
    // An editable one-line name field.
    static Platform::TextField *makeNameField(QWidget *parent);
    // Ties \a field to "\a keyPath" ("selection.<path>") of inspectedObjectsController(),
    // read-only: the placeholders "Multiple names" and "No name"; a committed value becomes the
    // action \a rename makes, performed on the pane without progress window, heads-up message
    // or error presentation (the binding presents a refusal with "OK" and "Discard Change").
    // A change of the value lays the pane out at once, a change of the field's frame once on the
    // next pass (the invocation \a invocationName). Until unbindNameField().
    void bindNameField(Platform::TextField *field, const QString &keyPath, RenameMaker rename,
                       const QString &invocationName);
    void unbindNameField();
    // The name field at (4, \a y), width W - 11, its preferred height; answers its bottom.
    double layoutNameField(QWidget *field, double y, double width) const;
    // The layout pass of a form pane: the title, the name field, then \a rows (given the name
    // field's bottom and W, answering the y past them; by default 8 below the name field), the
    // separator and the resize report, with isUpdatingView() set throughout.
    using RowsLayout = std::function<double(double y, double width)>;
    void layoutNameForm(QWidget *titleLabel, QWidget *nameField, QWidget *separator,
                        const RowsLayout &rows = {});
    // The pending coalesced layout pass of bindNameField() (null before it).
    WZDelayedInvocation *updateViewInvocation() const { return m_updateViewInvocation.get(); }
    // Ends the pending layout pass.
    void cancelUpdateView();

    // --- Colour choosers of form panes ---
    // \a chooser shows the inspected objects' common "selection.colorByUUID", now and after every
    // change, until the observations of \a context are removed.
    void bindColorChooser(VKTColorChooser *chooser, const void *context);
    // "chooseColor:": ends the window's editing (a beep, and nothing opens, when a pending edit
    // is refused), then shows the shared colour table of \a context next to \a chooser for its
    // current colour, telling \a delegate of the choice. Without a context a soft assertion
    // "Missing managed object context" and a beep. Answers the table shown, or null.
    static VKTColorTableController *openColorTable(VKTColorChooser *chooser,
                                                   VKTManagedObjectContext *context,
                                                   bool allowNoColor,
                                                   VKTColorTableControllerDelegate *delegate);

    // The program's template image \a name (resources/Icons) at \a size points square; null
    // when it is missing.
    static QImage templateImage(const QString &name, int size);

    // Registers the builder of \a className's layout once.
    static void registerLayout(const QString &className, QWidget *(*build)(QObject *owner));

private:
    void viewWidthDidChange();
    friend class VKTInspectorView;

    QPointer<Platform::TextField> m_nameField;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    VKTSelectionList m_inspectedObjects;
    std::unique_ptr<Platform::ArrayController> m_inspectedObjectsController;
    bool m_showTitle = false;
    bool m_showSeparator = false;
    bool m_updatingView = false;
    int m_frameSizeChanges = 0;
    double m_laidOutWidth = -1;
};
