#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class VKTActionContext;

/*!
    \brief A question an editing action asks the user while it runs: a message, its informative
    text, the buttons (the first is the default; one titled "Cancel" answers Escape) and,
    optionally, a "do not ask again" check box.
*/
struct VKTActionQuestion
{
    QString messageText;
    QString informativeText;
    QStringList buttons;
    // Shown as a check box when not empty.
    QString suppressionText;
};

// The button chosen (its index) and the state of the check box.
struct VKTActionQuestionAnswer
{
    qsizetype button = -1;
    bool suppressed = false;
};

/*!
    Asking questions from an action. The core shows nothing: the widget layer installs the
    handler that presents a question (EditingActionsUI's VKTActionQuestionAlert at start-up;
    tests install scripts). The handler runs on the main thread, while the action's thread
    waits.
*/
namespace VKTActionQuestions {

using Handler = std::function<VKTActionQuestionAnswer(const VKTActionQuestion &question)>;
// Any thread; null removes the handler.
void setQuestionHandler(Handler handler);

// Asks \a question through \a context (its thread must not be the main thread) and answers the
// user's choice. Nothing, without asking, when the run's library controller is headless or no
// handler is installed: the action then takes the way its headless run takes.
std::optional<VKTActionQuestionAnswer> ask(VKTActionContext &context,
                                           const VKTActionQuestion &question);

} // namespace VKTActionQuestions
