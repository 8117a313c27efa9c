#pragma once

#include "Platform/AppKit/Responder.h"

#include <QObject>
#include <QPointer>

namespace Platform {

class View;
class Window;

/*!
    \brief Owns a view, made on first use: from the builder named by nibName(), or by an override
    of loadView().

    The controller sits in the responder chain right after its view, and is told when its view
    moves to or from a window (before the view itself). It owns its view while the view has no
    parent widget; a view in a view tree belongs to that tree.

    \note Main thread only.
*/
class ViewController : public QObject, public Responder
{
    Q_OBJECT

public:
    // \a nibName empty: viewNibName().
    explicit ViewController(const QString &nibName = {}, QObject *parent = nullptr);
    ~ViewController() override;

    QObject *responderObject() override { return this; }
    // The responder after the view: the view's nearest responder ancestor.
    Responder *naturalNextResponder() const override;

    QString nibName() const;
    // The nib loaded when none was given: the class name (of the most derived Q_OBJECT class).
    virtual QString viewNibName() const;

    // The view, loaded first when needed. A hard assertion "Unable to load view" fails when
    // loading yields none.
    View *view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // Virtual so that a subclass may add its own rules to every change of the view, also the
    // one loadView() makes.
    virtual void setView(View *view);

    virtual void viewWillMoveToWindow(Window *newWindow) { }
    virtual void viewDidMoveToWindow() { }

protected:
    // Builds the view: by default through Nib with nibName(); a view that is not a
    // Platform::View is refused (deleted, no view).
    virtual void loadView();
    virtual void viewDidLoad() { }

private:
    QString m_nibName;
    QPointer<View> m_view;
};

} // namespace Platform
