#pragma once

/*!
    \brief The widget side of intercoder agreement, installed at start-up: the confirmation sheet
    (VKTChangeIntercoderAgreementModeWindowController) and the switch
    (VKTChangeIntercoderAgreementModeAction) behind the project's
    "toggleIntercoderAgreementMode:" command, and the agreement window's kind
    (VKTAgreementWindowController) behind "calculateIntercoderAgreement:".

    \note Main thread.
*/
namespace VKTAgreementUI {

void install();
void uninstall();

} // namespace VKTAgreementUI
