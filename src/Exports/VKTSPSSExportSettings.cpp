/*
 * Turns the SPSS export choices into a flat QVariantMap and back. toDictionary() and
 * fromDictionary() share the key constants, so changing one changes writing and reading alike, and
 * dictionaries stored under the old key no longer supply that field. Null strings and an empty URL
 * are left out on writing, while the Booleans and the target are written whatever their value.
 */
#include "Exports/VKTSPSSExportSettings.h"

using namespace Qt::StringLiterals;

namespace {

const QString spssUseSeparateDataFilenameKey = u"useSeparateDataFilename"_s;
const QString spssDataFilenameKey = u"dataFilename"_s;
const QString spssCreateFreshDataFileKey = u"createFreshDataFile"_s;
const QString spssIncludeQuotationsAuthorKey = u"includeQuotationsAuthor"_s;
const QString spssValueSeparatorKey = u"valueSeparator"_s;
const QString spssCreateTaskSectionKey = u"createTaskSection"_s;
const QString spssCreateSaveOutfileKey = u"createSaveOutfile"_s;
const QString spssExportTargetKey = u"exportTarget"_s;
const QString spssExportURLKey = u"exportUrl"_s;

// A stored string, or none when the key is missing or holds no text.
QString spssString(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    // The type is compared, not converted: a number 5 stored under the key gives a null string,
    // not "5".
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

VKTSPSSExportSettings::VKTSPSSExportSettings()
    : m_dataFilename(u""_s)
    , m_createFreshDataFile(true)
    , m_includeQuotationsAuthor(true)
    , m_valueSeparator(u"%"_s)
    , m_createTaskSection(true)
    , m_createSaveOutfile(true)
{ }

VKTSPSSExportSettings::VKTSPSSExportSettings(const QVariantMap &dictionary)
{
    fromDictionary(dictionary);
}

QVariantMap VKTSPSSExportSettings::toDictionary() const
{
    QVariantMap dictionary {
        { spssUseSeparateDataFilenameKey, m_useSeparateDataFilename },
        { spssCreateFreshDataFileKey, m_createFreshDataFile },
        { spssIncludeQuotationsAuthorKey, m_includeQuotationsAuthor },
        { spssCreateTaskSectionKey, m_createTaskSection },
        { spssCreateSaveOutfileKey, m_createSaveOutfile },
        { spssExportTargetKey, m_exportTarget },
    };
    // Tested for null, not for empty: the default empty name is a value and is written as an empty
    // string.
    if (!m_dataFilename.isNull())
        dictionary.insert(spssDataFilenameKey, m_dataFilename);
    if (!m_valueSeparator.isNull())
        dictionary.insert(spssValueSeparatorKey, m_valueSeparator);
    // Stored as a plain path, which fromDictionary() turns back into a file URL. toLocalFile()
    // gives an empty string for a URL of another scheme, and that reads back as no URL.
    if (!m_exportURL.isEmpty())
        dictionary.insert(spssExportURLKey, m_exportURL.toLocalFile());
    return dictionary;
}

void VKTSPSSExportSettings::fromDictionary(const QVariantMap &dictionary)
{
    m_useSeparateDataFilename = dictionary.value(spssUseSeparateDataFilenameKey).toBool();
    m_dataFilename = spssString(dictionary, spssDataFilenameKey);
    m_createFreshDataFile = dictionary.value(spssCreateFreshDataFileKey).toBool();
    m_includeQuotationsAuthor = dictionary.value(spssIncludeQuotationsAuthorKey).toBool();
    m_valueSeparator = spssString(dictionary, spssValueSeparatorKey);
    m_createTaskSection = dictionary.value(spssCreateTaskSectionKey).toBool();
    m_createSaveOutfile = dictionary.value(spssCreateSaveOutfileKey).toBool();
    bool isNumber = false;
    const qlonglong target = dictionary.value(spssExportTargetKey).toLongLong(&isNumber);
    // A value that does not convert, 0 and a negative number all become 0. Without the sign test,
    // -1 would wrap to the largest unsigned number and count as a window target.
    m_exportTarget = isNumber && target > 0 ? quint64(target) : 0;
    const QString path = spssString(dictionary, spssExportURLKey);
    m_exportURL = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}
