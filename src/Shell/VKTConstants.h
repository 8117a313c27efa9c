#pragma once

#include "Common/NSKeyedArchiver+VKTError.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace Platform {
class ManagedObjectContext;
class UserDefaults;
} // namespace Platform

// VKTErrorDomain and VKTThrownExceptionErrorKey are the kit's (Common/NSKeyedArchiver+VKTError.h).
inline const QString VKTPasteboardTypeManagedObjects
    = QStringLiteral("com.tavrel.VKTPasteboardTypeManagedObjects");
inline const QString VKTPasteboardTypeDragSourceManagedObjects
    = QStringLiteral("com.tavrel.VKTPasteboardTypeDragSourceManagedObjects");
inline const QString VKTPasteboardTypeDragSourceLink
    = QStringLiteral("com.tavrel.VKTPasteboardTypeDragSourceLink");
inline const QString VKTProjectUTI = QStringLiteral("com.tavrel.project");
inline const QString VKTLibraryUTI = QStringLiteral("com.tavrel.library");
inline const QString UTTypeQHTML2 = QStringLiteral("com.tavrel.qhtml2");
inline const QString VKTConversionSummaryKey = QStringLiteral("VKTConversionSummaryKey");
inline const QString VKTDetailedErrorsKey = QStringLiteral("VKTDetailedErrorsKey");
inline const QString VKTNameKey = QStringLiteral("VKTNameKey");
inline const QString VKTEntityCountKey = QStringLiteral("VKTEntityCountKey");
inline const QString VKTDetailedCommentsErrorKey = QStringLiteral("VKTDetailedCommentsErrorKey");
inline const QString VKTDetailedDocumentsErrorKey = QStringLiteral("VKTDetailedDocumentsErrorKey");
inline const QString VKTDetailedMemosErrorKey = QStringLiteral("VKTDetailedMemosErrorKey");
inline const QString VKTModelObjectInfoKey = QStringLiteral("VKTModelObjectInfoKey");
inline const QString VKTPlainTextFirstDifferenceKey
    = QStringLiteral("VKTPlainTextFirstDifferenceKey");
inline const QString VKTAttributedStringFirstDifferenceKey
    = QStringLiteral("VKTAttributedStringFirstDifferenceKey");
inline const QString VKTNaturalRangeDescriptionKey
    = QStringLiteral("VKTNaturalRangeDescriptionKey");
inline const QString VKTStateProjectName = QStringLiteral("VKTStateProjectName");
inline const QString VKTStateWindowIndex = QStringLiteral("VKTStateWindowIndex");
inline const QString kVKTAsposeExceptionKey = QStringLiteral("kVKTAsposeExceptionKey");
inline const QString VKTRecreateMissingTextLookupTablesUserDefaultsKey
    = QStringLiteral("VKTRecreateMissingTextLookupTablesUserDefaultsKey");
inline const QString VKTMonoLogging = QStringLiteral("VKTMonoLogging");
inline const QString VKTCodebookHierarchyDelimiter = QStringLiteral("::");
inline const QString VKTStoplistWordKey = QStringLiteral("word");
inline const QString VKTStoplistRegexKey = QStringLiteral("regex");
inline const QString VKTStoplistEnabledKey = QStringLiteral("enabled");
inline const QString VKTStoplistCommentKey = QStringLiteral("comment");
inline const QString VKTEntityNumberFormatterKey = QStringLiteral("VKTEntityNumberFormatter");
// The user default of the local user's identity.
inline const QString VKTLocalUserUUIDDefaultsKey = QStringLiteral("VKTLocalUserUUID");
// The user default of the sign-in callback address of the tweet import (no address is built
// in: the import reads it from here).
inline const QString VKTTwitterCallBackURLDefaultsKey = QStringLiteral("VKTTwitterCallBackURL");
// The user defaults that hold the support addresses of the feedback mails, and the addresses
// taken while they hold none.
inline const QString VKTSupportEmailAddressDefaultsKey = QStringLiteral("VKTSupportEmailAddress");
inline const QString VKTMigrationIssuesEmailAddressDefaultsKey
    = QStringLiteral("VKTMigrationIssuesEmailAddress");
inline const QString VKTDefaultSupportEmailAddress = QStringLiteral("support@tavrel.org");
inline const QString VKTDefaultMigrationIssuesEmailAddress = QStringLiteral("migration@tavrel.org");
// The process argument that shows the new-text-document command.
inline const QString VKTTextEditingEnabledArgument
    = QStringLiteral("-com.tavrel.TextEditingEnabled");

// Switches fixed at build time; later parts read them as shell services.
inline constexpr bool VKTFeatureMarginIcons = false;
inline constexpr bool VKTFeatureDirectImport = false;

/*!
    \brief Entity numbers right-aligned in four digit-wide places: padded before the number with
    U+2007 FIGURE SPACE to a width of 4 (a minimum: longer numbers are written whole).
*/
class VKTEntityNumberFormatter
{
public:
    static constexpr int formatWidth = 4;
    static constexpr char16_t paddingCharacter = u'\u2007';
    QString stringFromNumber(qint64 number) const;
};

/*!
    \brief Process-wide constants: importable file types, the local user's identity, the
    text-editing switch, the entity number formatters and the no-updates marker.
*/
class VKTConstants
{
public:
    // Type identifiers and file extensions offered when importing documents, in offering order.
    static const QStringList &importableDocumentFiletypes();
    // Those that may be linked instead of copied (the video and audio types).
    static const QStringList &importableLinkedDocumentFiletypes();

    // The local user's UUID from "VKTLocalUserUUID" of the standard defaults, made and stored
    // there when missing or not a UUID; the same for the whole process.
    static QUuid localUserUUID();
    // The same rule over \a defaults, without the process-wide memory.
    static QUuid localUserUUIDInDefaults(Platform::UserDefaults &defaults);

    // Whether the process arguments hold "-com.tavrel.TextEditingEnabled".
    static bool isTextEditingEnabled();
    static bool isTextEditingEnabledForArguments(const QStringList &arguments);

    // The process-wide formatter (main thread only).
    static const VKTEntityNumberFormatter &entityNumberFormatter();
    // The formatter of \a context, kept in its transient cache; on the context's queue.
    static const VKTEntityNumberFormatter &
    entityNumberFormatterForManagedObjectContext(Platform::ManagedObjectContext *context);

    // The support addresses: the user default when it holds a non-empty text, else the default
    // address. Any thread.
    static QString supportEmailAddress();
    static QString migrationIssuesEmailAddress();

    // The no-updates marker: "/usr/local/share/." + bundle identifier + ".no-updates" (main
    // thread only).
    static QUrl URLForNoUpdates();
};
