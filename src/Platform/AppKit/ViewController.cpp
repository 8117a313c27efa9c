#include "Platform/AppKit/ViewController.h"

#include "Platform/AppKit/Nib.h"
#include "Platform/AppKit/PlatformUILogging.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

namespace Platform {

ViewController::ViewController(const QString &nibName, QObject *parent)
    : QObject(parent)
    , m_nibName(nibName)
{ }

ViewController::~ViewController()
{
    if (m_view) {
        m_view->setViewController(nullptr);
        if (!m_view->parentWidget())
            delete m_view.data();
    }
}

Responder *ViewController::naturalNextResponder() const
{
    return m_view ? m_view->ancestorResponder() : nullptr;
}

QString ViewController::nibName() const
{
    return m_nibName.isEmpty() ? viewNibName() : m_nibName;
}

QString ViewController::viewNibName() const
{
    return QString::fromLatin1(metaObject()->className());
}

View *ViewController::view()
{
    if (!m_view) {
        loadView();
        TAVREL_ASSERT(m_view != nullptr, QStringLiteral("Unable to load view"));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(View *view)
{
    if (view == m_view)
        return;
    if (m_view)
        m_view->setViewController(nullptr);
    m_view = view;
    if (view)
        view->setViewController(this);
}

void ViewController::loadView()
{
    QWidget *widget = Nib::instantiate(nibName(), this);
    auto *view = qobject_cast<View *>(widget);
    if (widget && !view) {
        TAVREL_LOG(lcPlatformUI, Warning) << "the interface" << nibName() << "is not a view";
        delete widget;
    }
    setView(view);
}

} // namespace Platform
