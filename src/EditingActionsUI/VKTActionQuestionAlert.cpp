/*
 * Puts an action's question on screen and maps the modal response back to a position in
 * question.buttons; install() registers present() as the handler behind VKTActionQuestions.
 */
#include "EditingActionsUI/VKTActionQuestionAlert.h"

#include "EditingActions/VKTActionQuestion.h"
#include "Platform/AppKit/Alert.h"

namespace VKTActionQuestionAlert {

void install()
{
    VKTActionQuestions::setQuestionHandler(&present);
}

VKTActionQuestionAnswer present(const VKTActionQuestion &question)
{
    Platform::Alert alert;
    alert.setMessageText(question.messageText);
    alert.setInformativeText(question.informativeText);
    for (const QString &title : question.buttons)
        alert.addButton(title);
    if (!question.suppressionText.isEmpty()) {
        alert.setShowsSuppressionButton(true);
        alert.setSuppressionButtonTitle(question.suppressionText);
    }
    const Platform::ModalResponse response = alert.runModal();
    VKTActionQuestionAnswer answer;
    // Responses count up from the first button's, so the second button gives 1. A response outside
    // the list becomes -1, which the orphan question treats as a cancel.
    const qsizetype index = response - Platform::ModalResponseFirstButton;
    answer.button = index >= 0 && index < question.buttons.size() ? index : -1;
    answer.suppressed = alert.isSuppressionButtonChecked();
    return answer;
}

} // namespace VKTActionQuestionAlert
