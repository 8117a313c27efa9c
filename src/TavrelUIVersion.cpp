#include <QApplication>

namespace Tavrel {

// Whether the widget side was built against the same Qt as it runs on.
bool widgetsRuntimeMatchesBuild()
{
    return QLatin1StringView(qVersion()) == QLatin1StringView(QT_VERSION_STR);
}

} // namespace Tavrel
