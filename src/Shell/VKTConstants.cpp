/*
 * Supplies import type lists, the local user's UUID, number formatting, contact addresses and a
 * marker path. What stays the same for a run is built on first use in function-local statics and
 * handed out from there, while the contact addresses are read from the user defaults at each call.
 * The process-wide formatter and the marker path expect the main thread.
 */
#include "Shell/VKTConstants.h"

#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/MainThread.h"

#include <QCoreApplication>

#include <mutex>

const QStringList &VKTConstants::importableDocumentFiletypes()
{
    static const QStringList types {
        Platform::kUTTypeJPEG,
        Platform::kUTTypeTIFF,
        Platform::kUTTypePNG,
        Platform::kUTTypeGIF,
        Platform::kUTTypeBMP,
        QStringLiteral("public.heif"),
        QStringLiteral("public.heic"),
        Platform::kUTTypeQuickTimeMovie,
        Platform::kUTTypeMPEG,
        Platform::kUTTypeMPEG4,
        Platform::kUTTypeMP3,
        Platform::kUTTypeMPEG4Audio,
        QStringLiteral("com.microsoft.waveform-audio"),
        QStringLiteral("wav"),
        Platform::kUTTypePDF,
        Platform::kUTTypeRTF,
        QStringLiteral("com.microsoft.word.doc"),
        QStringLiteral("org.openxmlformats.wordprocessingml.document"),
        QStringLiteral("org.oasis-open.opendocument.text"),
        Platform::kUTTypeHTML,
        QStringLiteral("txt"),
    };
    return types;
}

// Each entry also stands in the list above, which a new entry has to respect.
const QStringList &VKTConstants::importableLinkedDocumentFiletypes()
{
    static const QStringList types {
        Platform::kUTTypeQuickTimeMovie, Platform::kUTTypeMPEG,
        Platform::kUTTypeMPEG4,          Platform::kUTTypeMP3,
        Platform::kUTTypeMPEG4Audio,     QStringLiteral("com.microsoft.waveform-audio"),
        QStringLiteral("wav"),
    };
    return types;
}

QUuid VKTConstants::localUserUUIDInDefaults(Platform::UserDefaults &defaults)
{
    const QUuid stored = QUuid::fromString(defaults.stringForKey(VKTLocalUserUUIDDefaultsKey));
    if (!stored.isNull())
        return stored;
    const QUuid made = QUuid::createUuid();
    // Stored as upper-case text without braces, which fromString reads back as the same UUID, and
    // synchronized before the new identity is handed out.
    defaults.setObject(made.toString(QUuid::WithoutBraces).toUpper(), VKTLocalUserUUIDDefaultsKey);
    defaults.synchronize();
    return made;
}

QUuid VKTConstants::localUserUUID()
{
    // Initialized once even when threads race, so they cannot each make and store a UUID of their
    // own.
    static const QUuid uuid
        = localUserUUIDInDefaults(Platform::UserDefaults::standardUserDefaults());
    return uuid;
}

bool VKTConstants::isTextEditingEnabled()
{
    // Qt gives an empty list while there is no application object, and the answer is then false.
    return isTextEditingEnabledForArguments(QCoreApplication::arguments());
}

bool VKTConstants::isTextEditingEnabledForArguments(const QStringList &arguments)
{
    return arguments.contains(VKTTextEditingEnabledArgument);
}

// 42 becomes two figure spaces and "42", and 12345 stays as it is. A minus sign takes up one of
// the four places, so -5 gets two spaces.
QString VKTEntityNumberFormatter::stringFromNumber(qint64 number) const
{
    const QString digits = QString::number(number);
    if (digits.size() >= formatWidth)
        return digits;
    return QString(formatWidth - digits.size(), QChar(paddingCharacter)) + digits;
}

const VKTEntityNumberFormatter &VKTConstants::entityNumberFormatter()
{
    TAVREL_EXPECT_MAIN_THREAD();
    static const VKTEntityNumberFormatter formatter;
    return formatter;
}

const VKTEntityNumberFormatter &
VKTConstants::entityNumberFormatterForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    // The reference is to the formatter the context's cache holds, so it is not to be kept beyond
    // that cache.
    return *VKTModel::transientCacheValue<VKTEntityNumberFormatter>(
        context, VKTEntityNumberFormatterKey,
        [] { return std::make_shared<VKTEntityNumberFormatter>(); });
}

static QString addressForKey(const QString &key, const QString &fallback)
{
    // A value of another type, such as a number, and text of mere white space count as unset;
    // other text is returned trimmed.
    const QVariant value = Platform::UserDefaults::standardUserDefaults().objectForKey(key);
    if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
        return value.toString().trimmed();
    return fallback;
}

QString VKTConstants::supportEmailAddress()
{
    return addressForKey(VKTSupportEmailAddressDefaultsKey, VKTDefaultSupportEmailAddress);
}

QString VKTConstants::migrationIssuesEmailAddress()
{
    return addressForKey(VKTMigrationIssuesEmailAddressDefaultsKey,
                         VKTDefaultMigrationIssuesEmailAddress);
}

QUrl VKTConstants::URLForNoUpdates()
{
    TAVREL_EXPECT_MAIN_THREAD();
    // For the identifier org.example.app this is /usr/local/share/.org.example.app.no-updates. The
    // path is just built here, without a look at whether the file exists.
    static const QUrl url = QUrl::fromLocalFile(QStringLiteral("/usr/local/share/.")
                                                + VKTResourceManager::bundleInfo().identifier
                                                + QStringLiteral(".no-updates"));
    return url;
}
