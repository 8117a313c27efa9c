#pragma once

// Small helpers shared by the widget platform tests: responders that record what reached
// them, a counting beep sink and a clean application state per test.

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include <QObject>
#include <QStringList>

namespace AppKitTest {

// A responder that answers the selectors it is given and logs every performance as
// "<name>:<selector>" into a shared log.
class TestResponder : public QObject, public Platform::Responder
{
public:
    explicit TestResponder(QString name, QStringList *log = nullptr);

    QObject *responderObject() override { return this; }
    void answer(const QString &selector);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    QString name;
    QStringList *log;
    // What validateUserInterfaceItem() answers, and the changes it makes.
    bool validationAnswer = true;
    bool hideItem = false;
    Platform::ControlState stateToSet = Platform::ControlState::Off;
    QString titleToSet;
    int validations = 0;
};

class CountingBeepSink : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// Installs a counting beep sink and clears the key and main windows' leftovers for one test.
class ApplicationScope
{
public:
    ApplicationScope();
    ~ApplicationScope();
    CountingBeepSink beeps;
};

} // namespace AppKitTest
