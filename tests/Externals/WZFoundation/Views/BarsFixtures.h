#pragma once

// Shared by the bar, tab bar and expandable view tests: a shown window whose content view hosts
// the view under test, responders that record actions and validation, small images, and
// rendering of a view alone (no window background) for pixel checks.

#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <memory>

namespace BarsTest {

// A window shown offscreen and made key, with a plain content view of the given size.
class HostWindow
{
public:
    explicit HostWindow(double width = 300, double height = 200);
    ~HostWindow();

    Platform::Window &window() { return *m_window; }
    Platform::View *content() const { return m_content; }
    // Adds \a view to the content view (which installs it).
    void host(Platform::View *view);

private:
    std::unique_ptr<Platform::Window> m_window;
    Platform::View *m_content = nullptr;
};

// Answers the selectors it is given, logs performances as "<selector>" and answers validation
// with validationAnswer.
class RecordingResponder : public QObject, public Platform::Responder
{
public:
    QObject *responderObject() override { return this; }
    void answer(const QString &selector);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    QStringList performed;
    bool validationAnswer = true;
    int validations = 0;
};

// A square image of \a size points, filled with \a color.
QImage solidImage(int size, const QColor &color);
// Renders \a view alone into a transparent image of its size.
QImage renderAlone(QWidget *view);
// Where screenshots go (a folder under the build folder); made on first use.
QString screenshotFolder();

} // namespace BarsTest
