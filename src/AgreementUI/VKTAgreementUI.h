#pragma once

/*!
    \brief The widget side of intercoder agreement, installed at start-up: the confirmation sheet
    (VKTChangeIntercoderAgreementModeWindowController) and the switch
    (VKTChangeIntercoderAgreementModeAction) behind the project's
    "toggleIntercoderAgreementMode:" command.

    \note Main thread.
*/
namespace VKTAgreementUI {

void install();
void uninstall();

} // namespace VKTAgreementUI
