#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace Platform {

class WebView;

// The object the page's scripts reach through the web channel: one method, post(), taking a
// message as JSON text.
class WebViewBridge : public QObject
{
    Q_OBJECT

public:
    explicit WebViewBridge(WebView *view);

    Q_INVOKABLE void post(const QString &json);

private:
    QPointer<WebView> m_view;
};

} // namespace Platform
