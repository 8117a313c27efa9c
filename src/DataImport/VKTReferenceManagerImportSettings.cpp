/*
 * Converts the import settings to and from a dictionary through one table that pairs each key with
 * a pointer to its member. Both directions loop over that table, so a switch is stored and read
 * under the same key, and the table's order does not affect the result.
 */
#include "DataImport/VKTReferenceManagerImportSettings.h"

using namespace Qt::StringLiterals;

// The array length is part of the return type, so a new switch needs the count changed in the
// header and here along with its row. A count larger than the rows would leave null keys and null
// member pointers for the loops to use.
const VKTReferenceManagerImportSettings::Switch (&VKTReferenceManagerImportSettings::switches())[14]
{
    static const Switch all[14] = {
        { "kDocumentGroupFromFirstAuthor",
          &VKTReferenceManagerImportSettings::m_documentGroupFromFirstAuthor },
        { "kDocumentGroupFromType", &VKTReferenceManagerImportSettings::m_documentGroupFromType },
        { "kDocumentGroupFromPeriodical",
          &VKTReferenceManagerImportSettings::m_documentGroupFromPeriodical },
        { "kDocumentGroupForCoAuthors",
          &VKTReferenceManagerImportSettings::m_documentGroupForCoAuthors },
        { "kDocumentGroupFromEdition",
          &VKTReferenceManagerImportSettings::m_documentGroupFromEdition },
        { "kDocumentGroupFromLanguage",
          &VKTReferenceManagerImportSettings::m_documentGroupFromLanguage },
        { "kDocumentGroupFromPublisher",
          &VKTReferenceManagerImportSettings::m_documentGroupFromPublisher },
        { "kDocumentGroupFromVolume",
          &VKTReferenceManagerImportSettings::m_documentGroupFromVolume },
        { "kDocumentGroupFromSource",
          &VKTReferenceManagerImportSettings::m_documentGroupFromSource },
        { "kDocumentGroupFromIssue", &VKTReferenceManagerImportSettings::m_documentGroupFromIssue },
        { "kDocumentGroupFromYear", &VKTReferenceManagerImportSettings::m_documentGroupFromYear },
        { "kDocumentNameFromFirstAuthor",
          &VKTReferenceManagerImportSettings::m_documentNameFromFirstAuthor },
        { "kDocumentNameFromPublishingYear",
          &VKTReferenceManagerImportSettings::m_documentNameFromPublishingYear },
        { "kImportAbstractWhenNoDocument",
          &VKTReferenceManagerImportSettings::m_importAbstractWhenNoDocument },
    };
    return all;
}

VKTReferenceManagerImportSettings
VKTReferenceManagerImportSettings::initWithDictionary(const QVariantMap &dictionary)
{
    // The defaults set here do not survive, since the table covers every member.
    VKTReferenceManagerImportSettings settings;
    settings.fromDictionary(dictionary);
    return settings;
}

QVariantMap VKTReferenceManagerImportSettings::toDictionary() const
{
    QVariantMap dictionary;
    for (const Switch &entry : switches())
        dictionary.insert(QString::fromLatin1(entry.key), this->*entry.member);
    return dictionary;
}

void VKTReferenceManagerImportSettings::fromDictionary(const QVariantMap &dictionary)
{
    // A missing key gives an invalid QVariant, whose toBool() is false. A dictionary holding only
    // "kDocumentGroupFromYear" as true therefore also turns off the type group, which is on by
    // default.
    for (const Switch &entry : switches())
        this->*entry.member = dictionary.value(QString::fromLatin1(entry.key)).toBool();
}
