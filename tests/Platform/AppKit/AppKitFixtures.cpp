/*
 * Responders record handled actions in a caller-owned log and answer validation from preset
 * fields, while a scope object resets the shared application's hooks around a test.
 */
#include "AppKitFixtures.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>

namespace AppKitTest {

TestResponder::TestResponder(QString name, QStringList *log)
    : name(std::move(name))
    , log(log)
{ }

void TestResponder::answer(const QString &selector)
{
    // Name and log are read when the action runs: name "a" with selector "copy" appends "a:copy".
    addActionHandler(selector, [this, selector](QObject *) {
        if (log)
            log->append(name + u':' + selector);
    });
}

bool TestResponder::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    ++validations;
    if (hideItem)
        item.setHidden(true);
    // Off means leave the state alone, so this field cannot force an item to Off.
    if (stateToSet != Platform::ControlState::Off)
        item.setState(stateToSet);
    if (!titleToSet.isEmpty())
        item.setTitle(titleToSet);
    return validationAnswer;
}

ApplicationScope::ApplicationScope()
{
    Platform::Application &application = Platform::Application::shared();
    application.setBeepSink(&beeps);
    application.setDelegate(nullptr);
    application.setNextResponder(nullptr);
}

ApplicationScope::~ApplicationScope()
{
    Platform::Application &application = Platform::Application::shared();
    // The sink points into this object, so it must be detached before beeps is destroyed.
    application.setBeepSink(nullptr);
    application.setDelegate(nullptr);
    application.setNextResponder(nullptr);
    application.resetLaunchState();
    // Deferred deletions and did-close calls of the test's windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace AppKitTest
