/*
 * Chains two other actions: the support data action writes its archives, then the mail action gets
 * those that exist on disk. Both run through the same action context, so a support step that ends
 * in anything but Unchanged is handed back and no mail opens. The file names chosen here serve
 * twice, as names for the archives and as text in the mail body.
 */
#include "Library/VKTCreateFeedbackMailAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/VKTCreateMailWithAttachmentsAction.h"
#include "Library/VKTSupportDataAction.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Text/StringFormat.h"
#include "Shell/VKTConstants.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

VKTCreateFeedbackMailAction::VKTCreateFeedbackMailAction() = default;

VKTCreateFeedbackMailAction::~VKTCreateFeedbackMailAction() = default;

bool VKTCreateFeedbackMailAction::requiresLibrary() const
{
    return false;
}

bool VKTCreateFeedbackMailAction::requiresProject() const
{
    return false;
}

QString VKTCreateFeedbackMailAction::className() const
{
    return u"VKTCreateFeedbackMailAction"_s;
}

QString VKTCreateFeedbackMailAction::bodyText(const QString &infoFileName,
                                              const QString &projectsFileName,
                                              const QString &version)
{
    // The first placeholder takes the info file and the second the projects file, so a translation
    // has to keep this order.
    const QString footerFormat = VKTLocalization::VKTLocalizedString(
        "VKTCreateFeedbackMailAction.bodyFooter",
        u"NOTE:\nThis report contains info about your computer (such as CPU model, old Tavrel "
        u"crash logs, free disk space etc.) in the file “%@”.\nThe file “%@” contains your "
        u"project database, including code names etc., but excluding memo, comment, or document "
        u"content. Your data will not be given to third parties and only used for technical "
        u"improvement."_s);
    const QString footer
        = Platform::stringWithFormat(footerFormat, { infoFileName, projectsFileName });
    // The footer is filled in before this step because it has placeholders of its own. For version
    // "Tavrel v2.1" the body ends with the note, a blank line and "Tavrel v2.1".
    return Platform::stringWithFormat(
        u"(%@)\n\n\n\n%@\n\n%@"_s,
        { VKTLocalization::VKTLocalizedString("write your message here",
                                              u"write your message here"_s),
          footer, version });
}

VKTActionResultPtr VKTCreateFeedbackMailAction::performWithContext(VKTActionContext &context)
{
    const QString version
        = u"Tavrel v%1"_s.arg(Platform::Bundle::mainBundle().shortVersionString());
    const QString projectsName = u"Projects.vrqinfo"_s;
    const QString infoName = u"General.vrqinfo"_s;
    const auto support = std::make_shared<VKTSupportDataAction>(QUrl(), projectsName, infoName);
    // The action is kept in a shared pointer because its two archive URLs are read after the run.
    const VKTActionResultPtr supportResult = context.performAction(support);
    if (!supportResult->isUnchanged())
        return supportResult;

    QList<QUrl> attachments;
    // An archive with no URL or no file on disk is left out, so the mail gets zero, one or two
    // attachments.
    for (const QUrl &archive : { support->projectsZipFile(), support->infoZipFile() })
        if (!archive.isEmpty() && Platform::FileSystem::exists(archive.toLocalFile()))
            attachments << archive;
    const auto mail = std::make_shared<VKTCreateMailWithAttachmentsAction>(
        VKTConstants::supportEmailAddress(), u"Tavrel Mac Feedback"_s,
        bodyText(infoName, projectsName, version), attachments);
    return context.performAction(mail);
}
