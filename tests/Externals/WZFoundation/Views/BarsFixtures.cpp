/*
 * Puts views into a real shown window, records what responders are asked, and makes the images
 * that pixel checks need. HostWindow's constructor returns only after waiting for the window to
 * show and releasing held input, so host() can add views straight away. Its destructor closes and
 * destroys the window, then flushes deferred deletions so that nothing is left over for the next
 * test.
 */
#include "BarsFixtures.h"

#include "Platform/AppKit/Application.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

namespace BarsTest {

HostWindow::HostWindow(double width, double height)
    : m_window(std::make_unique<Platform::Window>())
{
    m_window->resize(int(width), int(height));
    m_content = new Platform::View(Platform::Rect(0, 0, width, height));
    m_window->setContentView(m_content);
    m_window->makeKeyAndOrderFront();
    TavrelTest::processEventsUntil([this] { return m_window->isVisible(); });
    TavrelTest::releaseHeldInput(m_window->windowHandle());
}

HostWindow::~HostWindow()
{
    m_window->closeWindow();
    m_window.reset();
    // Carries out pending deleteLater() calls now, since no event loop need run between two tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void HostWindow::host(Platform::View *view)
{
    m_content->addSubview(view);
    view->show();
}

void RecordingResponder::answer(const QString &selector)
{
    addActionHandler(selector, [this, selector](QObject *) { performed.append(selector); });
}

bool RecordingResponder::validateUserInterfaceItem(Platform::UserInterfaceItem &)
{
    ++validations;
    return validationAnswer;
}

QImage solidImage(int size, const QColor &color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QImage renderAlone(QWidget *view)
{
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawWindowBackground is left out of the flags, so pixels the view does not paint stay
    // transparent.
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString screenshotFolder()
{
    const QString folder = QStringLiteral(TAVREL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder;
}

} // namespace BarsTest
