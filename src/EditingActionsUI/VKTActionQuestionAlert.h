#pragma once

struct VKTActionQuestion;
struct VKTActionQuestionAnswer;

/*!
    The editing actions' questions shown as application-modal alerts: the message, the
    informative text, the buttons in order and the "do not ask again" check box.
*/
namespace VKTActionQuestionAlert {

// Makes the alert the actions' question handler; the application calls it at start-up.
void install();
// Shows \a question as an alert and answers the chosen button and the check box. Main thread.
VKTActionQuestionAnswer present(const VKTActionQuestion &question);

} // namespace VKTActionQuestionAlert
