#pragma once

// An alert presenter for tests: records what each alert showed, answers modal alerts with a
// set response, and keeps sheet alerts open until the test finishes them with a button.

#include "Platform/AppKit/Alert.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace KitUITest {

class ScriptedAlertPresenter : public Platform::AlertPresenter
{
public:
    struct Shown
    {
        QString message;
        QString informative;
        QStringList buttons;
        bool showsSuppression = false;
        QString suppressionTitle;
        Platform::Window *window = nullptr;
    };

    ScriptedAlertPresenter() { Platform::Alert::setPresenter(this); }
    ~ScriptedAlertPresenter() override { Platform::Alert::setPresenter(nullptr); }

    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        record(alert, nullptr);
        return modalResponse;
    }

    void beginSheet(Platform::Alert &alert, Platform::Window *window,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        record(alert, window);
        m_open.append({ &alert, std::move(done) });
    }

    qsizetype openSheets() const { return m_open.size(); }

    // Ends the oldest open sheet with button \a index, the suppression box set to \a check.
    void finish(int index, bool check = false)
    {
        finishWithResponse(Platform::Alert::responseForButton(index), check);
    }
    // Ends the oldest open sheet with \a response (an abort, for example).
    void finishWithResponse(Platform::ModalResponse response, bool check = false)
    {
        Open open = m_open.takeFirst();
        open.alert->setSuppressionButtonChecked(check);
        open.done(response);
    }

    QList<Shown> shown;
    Platform::ModalResponse modalResponse = Platform::ModalResponseFirstButton;

private:
    struct Open
    {
        Platform::Alert *alert;
        std::function<void(Platform::ModalResponse)> done;
    };

    void record(const Platform::Alert &alert, Platform::Window *window)
    {
        shown.append({ alert.messageText(), alert.informativeText(), alert.buttonTitles(),
                       alert.showsSuppressionButton(), alert.suppressionButtonTitle(), window });
    }

    QList<Open> m_open;
};

} // namespace KitUITest
