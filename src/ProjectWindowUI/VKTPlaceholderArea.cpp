#include "ProjectWindowUI/VKTPlaceholderArea.h"

#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QIcon>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTPlaceholderArea::staticObjectClass()
{
    // Built at the first call and kept for the run, so the returned reference stays valid.
    static const auto info
        = Platform::ObjectClass::Builder<VKTPlaceholderArea>(u"VKTPlaceholderArea"_s).build();
    return info;
}

VKTPlaceholderArea::VKTPlaceholderArea(const QString &title, const QString &placeholderString,
                                       QObject *parent)
    : VKTArea({}, parent)
    , m_placeholderString(placeholderString)
{
    setTitle(title);
    // The size of the smallest pane the side columns hold, so that a column of placeholders
    // keeps its width.
    setMinSize(QSizeF(200, 122));
}

VKTPlaceholderArea::~VKTPlaceholderArea() = default;

QIcon VKTPlaceholderArea::iconNamed(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    // An icon made from an empty path is avoided: a missing resource gives a null icon, which a
    // caller can test with isNull().
    return path.isEmpty() ? QIcon() : QIcon(path);
}

void VKTPlaceholderArea::loadView()
{
    // The text is set before the view is handed over, so the area never holds a blank placeholder.
    auto *view = new VKTPlaceholderView;
    view->setString(m_placeholderString);
    setView(view);
}

const Platform::ObjectClass &VKTNavigatorPlaceholderArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTNavigatorPlaceholderArea>(
                                 u"VKTNavigatorPlaceholderArea"_s)
                                 .build();
    return info;
}

VKTNavigatorPlaceholderArea::VKTNavigatorPlaceholderArea(qint64 entityType, const QString &title,
                                                         const QString &placeholderString,
                                                         QObject *parent)
    : VKTPlaceholderArea(title, placeholderString, parent)
    , m_entityType(entityType)
{ }
