/*
 * Loads the preferences from the user defaults into members when the object is created and writes
 * later changes back. Apart from the application files path, which has no member, a stored value
 * passes storedValue, where one of the stateIs… functions checks its type before a setter takes it
 * over. Setters make their change inside changeValueForKey, under the property name that
 * staticObjectClass registers. The two sign-in secrets travel separately: readTwitterSettings
 * merges them into the dictionary in memory, and storeTwitterSettings strips them again before the
 * defaults are written.
 */
#include "Shell/VKTApplicationState.h"

#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/System/Keychain.h"
#include "Shell/ShellLogging.h"

using namespace Qt::StringLiterals;

namespace {

// These strings are the stored format: renaming one makes the value saved under the old key
// invisible, and the registered default takes its place. They are distinct from the observable
// property names, so findWrapAround, for example, is stored under "VKTWrapAround".
const QString stateInStateRestorationKey = u"VKTInStateRestoration"_s;
const QString stateRecentProjectsKey = u"VKTRecentProjects"_s;
const QString stateShowUndoRedoKey = u"VKTShowUndoRedo"_s;
const QString stateDirectQuotingKey = u"VKTDirectQuoting"_s;
const QString stateWrapAroundKey = u"VKTWrapAround"_s;
const QString stateExcelExportFormatKey = u"VKTExcelExportFormat"_s;
const QString stateExcelExportDelimiterKey = u"VKTExcelExportDelimiter"_s;
const QString stateWordExportFormatKey = u"VKTWordExportFormat"_s;
const QString stateOpenExternallyKey = u"VKTOpenExternally"_s;
const QString stateIgnoreCodeListHeaderKey = u"VKTIgnoreCodeListHeader"_s;
const QString stateOverwriteCodesKey = u"VKTOverwriteCodes"_s;
const QString stateOverwriteStoplistKey = u"VKTOverwriteStoplist"_s;
const QString stateTwitterSettingsKey = u"VKTTwitterSettings"_s;
const QString stateSPSSSettingsKey = u"VKTSPSSSettings"_s;
const QString stateReferenceManagerImportSettingsKey = u"VKTReferenceManagerImportSettings"_s;
const QString stateDocumentDuplicationSettingsKey = u"VKTDocumentDuplicationSettings"_s;
const QString stateEntitiesWindowViewModeKey = u"VKTEntitiesWindowViewMode"_s;
// Each of these two strings serves twice, as the key inside the settings dictionary and as the
// name of the entry in the keychain, so both uses change together.
const QString stateTwitterTokenKey = u"oauthToken"_s;
const QString stateTwitterTokenSecretKey = u"oauthTokenSecret"_s;
// Used for the registered default and again when the stored delimiter is an empty string.
const char16_t stateDefaultDelimiter = u';';

// Guards the flags. Numbers are let through beside booleans, so a stored 1 reads as true through
// toBool(), while the string "true" is refused and the default applies.
bool stateIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Guards the formats and the view mode. A boolean is refused although stateIsNumber accepts it,
// and so is a negative number: 2 passes, true and -1 do not.
bool stateIsUnsigned(const QVariant &value)
{
    if (!stateIsNumber(value) || value.typeId() == QMetaType::Bool)
        return false;
    bool ok = false;
    // The left side has to run first, because toLongLong() sets ok; && guarantees that order.
    return value.toLongLong(&ok) >= 0 && ok;
}

bool stateIsString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool stateIsDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// One bad entry refuses the whole list: with two 16-byte entries and one of 15 bytes, nothing is
// kept. An empty list passes.
bool stateIsUUIDList(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    for (const QVariant &entry : value.toList()) {
        if (entry.typeId() != QMetaType::QByteArray || entry.toByteArray().size() != 16)
            return false;
    }
    return true;
}

} // namespace

// Builds the property table on the first call and returns the same object afterwards. A new
// property needs a line here under the same name its setter passes to changeValueForKey.
const Platform::ObjectClass &VKTApplicationState::staticObjectClass()
{
    using State = VKTApplicationState;
    static const auto info = [] {
        Platform::ObjectClass::Builder<State> builder(u"VKTApplicationState"_s);
        // Wraps a typed getter into one that takes the base object and answers a QVariant. The
        // cast is unchecked, so the table may only be used with objects of this class.
        const auto read = [&builder](const QString &key, auto getter) {
            builder.add(
                key,
                [getter](const Platform::Object &o) {
                    return QVariant::fromValue(getter(static_cast<const State &>(o)));
                },
                {}, false);
        };
        read(u"applicationFilesPath"_s, [](const State &s) { return s.applicationFilesPath(); });
        read(u"inStateRestoration"_s, [](const State &s) { return s.inStateRestoration(); });
        read(u"recentProjectProxyUUIDs"_s, [](const State &s) {
            // Converted entry by entry, because fromValue() on a QList<QByteArray> would give a
            // variant of another type than the QVariantList that setRecentProjectProxyUUIDs writes
            // to the defaults.
            QVariantList list;
            for (const QByteArray &uuid : s.recentProjectProxyUUIDs())
                list.append(uuid);
            return list;
        });
        read(u"showUndoRedo"_s, [](const State &s) { return s.showUndoRedo(); });
        read(u"directQuoting"_s, [](const State &s) { return s.directQuoting(); });
        read(u"findWrapAround"_s, [](const State &s) { return s.findWrapAround(); });
        read(u"excelExportFormat"_s, [](const State &s) { return s.excelExportFormat(); });
        // Shown as a one-character string, the same form in which the delimiter is stored, instead
        // of as a bare char16_t.
        read(u"excelExportDelimiter"_s,
             [](const State &s) { return QString(QChar(s.excelExportDelimiter())); });
        read(u"wordExportFormat"_s, [](const State &s) { return s.wordExportFormat(); });
        read(u"openExternally"_s, [](const State &s) { return s.openExternally(); });
        read(u"ignoreCodeListHeader"_s, [](const State &s) { return s.ignoreCodeListHeader(); });
        read(u"overwriteCodes"_s, [](const State &s) { return s.overwriteCodes(); });
        read(u"overwriteStoplist"_s, [](const State &s) { return s.overwriteStoplist(); });
        read(u"twitterSettings"_s, [](const State &s) { return s.twitterSettings(); });
        read(u"spssSettings"_s, [](const State &s) { return s.spssSettings(); });
        read(u"referenceManagerImportSettings"_s,
             [](const State &s) { return s.referenceManagerImportSettings(); });
        read(u"documentDuplicationSettings"_s,
             [](const State &s) { return s.documentDuplicationSettings(); });
        read(u"entitiesWindowViewMode"_s,
             [](const State &s) { return s.entitiesWindowViewMode(); });
        return builder.build();
    }();
    return info;
}

// Created on the first call, which therefore also runs the constructor's reads and write-backs.
// The object is never deleted, so the reference stays valid while static objects are being
// destroyed at exit.
VKTApplicationState &VKTApplicationState::sharedInstance()
{
    static VKTApplicationState *const state = new VKTApplicationState(
        Platform::UserDefaults::standardUserDefaults(), Platform::Keychain::shared());
    return *state;
}

QString VKTApplicationState::applicationFilesPathKey()
{
    return VKTResourceManager::applicationFilesPathDefaultsKey();
}

// The service name is part of where the secrets are found: after a change of the identifier or the
// suffix, entries kept under the former name are no longer read.
QString VKTApplicationState::twitterKeychainService()
{
    return VKTResourceManager::bundleInfo().identifier + u".TwitterSettings"_s;
}

// Each value must have the type its stateIs… check expects, since storedValue returns the fallback
// without checking it again. The recent projects have no entry here; with nothing stored, their
// read gives an invalid variant, which toList() turns into an empty list.
QVariantMap VKTApplicationState::registeredDefaults()
{
    // The settings classes fill their dictionaries: a fresh SPSS settings object's is below
    // (the exports' VKTSPSSExportSettings gives the same); until the others say more, a fresh
    // settings object is an empty dictionary.
    return {
        { stateInStateRestorationKey, false },
        { stateShowUndoRedoKey, true },
        { stateDirectQuotingKey, false },
        { stateWrapAroundKey, true },
        { stateExcelExportFormatKey, 0 },
        { stateExcelExportDelimiterKey, QString(QChar(stateDefaultDelimiter)) },
        { stateWordExportFormatKey, 0 },
        { stateOpenExternallyKey, false },
        { stateIgnoreCodeListHeaderKey, true },
        { stateOverwriteCodesKey, false },
        { stateOverwriteStoplistKey, false },
        // A fresh tweet query's dictionary (the data import's VKTTwitterQuery gives the same):
        // no query, screen name or credentials.
        { stateTwitterSettingsKey,
          QVariantMap { { u"resultType"_s, u"mixed"_s },
                        { u"maxTweets"_s, qint64(100) },
                        { u"includeTweets"_s, true },
                        { u"includeRetweets"_s, false },
                        { u"includeImages"_s, true },
                        { u"includeProfileImages"_s, false },
                        { u"createCodingsFromAuthors"_s, true },
                        { u"createCodingsFromHashtags"_s, true },
                        { u"createCodingsFromQueriedHashtags"_s, true },
                        { u"createCodingsFromMentions"_s, false },
                        { u"createCodingsFromLocations"_s, true },
                        { u"createCodingsFromLanguages"_s, false },
                        { u"createLinksFromAuthorLocation"_s, false },
                        { u"createCodingsFromAuthorMentioning"_s, false } } },
        // The dictionary of fresh SPSS export settings (no "exportUrl").
        { stateSPSSSettingsKey,
          QVariantMap { { u"useSeparateDataFilename"_s, false },
                        { u"dataFilename"_s, u""_s },
                        { u"createFreshDataFile"_s, true },
                        { u"includeQuotationsAuthor"_s, true },
                        { u"valueSeparator"_s, u"%"_s },
                        { u"createTaskSection"_s, true },
                        { u"createSaveOutfile"_s, true },
                        { u"exportTarget"_s, 0 } } },
        // A fresh reference-manager settings object: groups from the publication type, names
        // from first author and year, a text document from the abstract when no file is found.
        { stateReferenceManagerImportSettingsKey,
          QVariantMap { { u"kDocumentGroupFromFirstAuthor"_s, false },
                        { u"kDocumentGroupFromType"_s, true },
                        { u"kDocumentGroupFromPeriodical"_s, false },
                        { u"kDocumentGroupForCoAuthors"_s, false },
                        { u"kDocumentGroupFromEdition"_s, false },
                        { u"kDocumentGroupFromLanguage"_s, false },
                        { u"kDocumentGroupFromPublisher"_s, false },
                        { u"kDocumentGroupFromVolume"_s, false },
                        { u"kDocumentGroupFromSource"_s, false },
                        { u"kDocumentGroupFromIssue"_s, false },
                        { u"kDocumentGroupFromYear"_s, false },
                        { u"kDocumentNameFromFirstAuthor"_s, true },
                        { u"kDocumentNameFromPublishingYear"_s, true },
                        { u"kImportAbstractWhenNoDocument"_s, true } } },
        // A duplication never set up copies everything.
        { stateDocumentDuplicationSettingsKey,
          QVariantMap { { u"kIncludeComment"_s, true },
                        { u"kIncludeQuotations"_s, true },
                        { u"kIncludeQuotationsComment"_s, true },
                        { u"kIncludeQuotationsCoding"_s, true },
                        { u"kIncludeQuotationsHyperlinks"_s, true },
                        { u"kIncludeQuotationsMemos"_s, true },
                        { u"kIncludeQuotationsGroups"_s, true },
                        { u"kIncludeNetworks"_s, true } } },
        { stateEntitiesWindowViewModeKey, 0 },
    };
}

VKTApplicationState::VKTApplicationState(Platform::UserDefaults &defaults,
                                         Platform::Keychain &keychain)
    : m_defaults(defaults)
    , m_keychain(keychain)
{
    // Has to come before the first read: without registered defaults a missing key would give an
    // invalid variant, and showUndoRedo, for example, would start as false instead of true.
    m_defaults.registerDefaults(registeredDefaults());
    // These three helpers pair a type check with its conversion, so a conversion only sees a value
    // that passed the check or the fallback from storedValue. The last argument is just the
    // wording of the warning.
    const auto boolValue = [this](const QString &key) {
        return storedValue(key, stateIsNumber, "boolean").toBool();
    };
    const auto integerValue = [this](const QString &key) {
        return storedValue(key, stateIsUnsigned, "unsigned integer").toULongLong();
    };
    const auto settingsValue = [this](const QString &key) {
        return storedValue(key, stateIsDictionary, "dictionary").toMap();
    };

    // The members still hold their initial false, 0 or empty value here, and the setters compare
    // against that. A stored false returns early and writes nothing, whereas a true, even one that
    // comes from the registered defaults, is written into the defaults.
    setInStateRestoration(boolValue(stateInStateRestorationKey));
    QList<QByteArray> recent;
    for (const QVariant &uuid :
         storedValue(stateRecentProjectsKey, stateIsUUIDList, "list of 16-byte UUIDs").toList())
        recent.append(uuid.toByteArray());
    setRecentProjectProxyUUIDs(recent);
    setShowUndoRedo(boolValue(stateShowUndoRedoKey));
    setDirectQuoting(boolValue(stateDirectQuotingKey));
    setFindWrapAround(boolValue(stateWrapAroundKey));
    setExcelExportFormat(integerValue(stateExcelExportFormatKey));
    const QString delimiter
        = storedValue(stateExcelExportDelimiterKey, stateIsString, "string").toString();
    // Only the first character counts: a stored ",;" gives ',' and is written back as ",". The
    // empty case is tested first because at(0) needs a character to be there.
    setExcelExportDelimiter(delimiter.isEmpty() ? stateDefaultDelimiter
                                                : delimiter.at(0).unicode());
    setWordExportFormat(integerValue(stateWordExportFormatKey));
    setOpenExternally(boolValue(stateOpenExternallyKey));
    setIgnoreCodeListHeader(boolValue(stateIgnoreCodeListHeaderKey));
    setOverwriteCodes(boolValue(stateOverwriteCodesKey));
    setOverwriteStoplist(boolValue(stateOverwriteStoplistKey));
    // Only secrets found in the defaults go to the keychain: one that could not be read from
    // it (locked, refused) stays there untouched instead of being removed as missing.
    QStringList secretsFromDefaults;
    // The read fills secretsFromDefaults and the store consumes it, so the two calls stay in this
    // order. If the defaults held only "oauthToken", that one is written to the keychain, and the
    // keychain entry for "oauthTokenSecret" is left as it is.
    const QVariantMap twitterSettings = readTwitterSettings(&secretsFromDefaults);
    storeTwitterSettings(twitterSettings, secretsFromDefaults);
    setSpssSettings(settingsValue(stateSPSSSettingsKey));
    setReferenceManagerImportSettings(settingsValue(stateReferenceManagerImportSettingsKey));
    setDocumentDuplicationSettings(settingsValue(stateDocumentDuplicationSettingsKey));
    setEntitiesWindowViewMode(integerValue(stateEntitiesWindowViewModeKey));
}

VKTApplicationState::~VKTApplicationState() = default;

// Answers the value for key if its type fits, or an invalid variant when nothing is stored or
// registered. On a mismatch it changes the defaults, which is why it is not const: with the string
// "yes" under a flag's key, the entry is removed and the second lookup finds the registered
// default.
QVariant VKTApplicationState::storedValue(const QString &key, bool (*isOfType)(const QVariant &),
                                          const char *typeName)
{
    const QVariant value = m_defaults.objectForKey(key);
    if (!value.isValid() || isOfType(value))
        return value;
    // Dropped, so that the registered default applies from now on.
    m_defaults.removeObjectForKey(key);
    TAVREL_LOG(lcShell, Warning).noquote()
        << u"Ignoring the stored value of %1: it is not a %2; the default applies"_s.arg(
               key, QString::fromLatin1(typeName));
    return m_defaults.objectForKey(key);
}

// Gives the full dictionary for use in memory. It does not clean the stored one itself; the caller
// passes the result and the list of secrets on to storeTwitterSettings for that.
QVariantMap VKTApplicationState::readTwitterSettings(QStringList *secretsFromDefaults)
{
    QVariantMap settings
        = storedValue(stateTwitterSettingsKey, stateIsDictionary, "dictionary").toMap();
    const QString service = twitterKeychainService();
    for (const QString &key : { stateTwitterTokenKey, stateTwitterTokenSecretKey }) {
        // A secret left in the defaults by an older run moves into the keychain (the store
        // below then writes the dictionary without it).
        if (settings.contains(key)) {
            // The keychain is not consulted for this key, so the value from the defaults wins and
            // replaces whatever the keychain holds once it is stored.
            secretsFromDefaults->append(key);
            continue;
        }
        Platform::Error error;
        const std::optional<QString> secret = m_keychain.password(service, key, &error);
        // Three outcomes: a secret found is merged in, an error is logged, and a secret that is
        // absent without an error is passed over silently, as before the first sign-in. In the
        // last two cases the dictionary simply lacks the key.
        if (secret)
            settings.insert(key, *secret);
        else if (!error.isNull())
            TAVREL_LOG(lcShell, Warning).noquote()
                << u"Unable to read %1 from the keychain: %2"_s.arg(key,
                                                                    error.localizedDescription());
    }
    return settings;
}

void VKTApplicationState::setApplicationFilesPath(const QString &path)
{
    // A null path removes the entry, while an empty but non-null string is stored as it is. There
    // is no comparison with the present value, so each call writes and flushes.
    changeValueForKey(u"applicationFilesPath"_s, [&] {
        if (path.isNull())
            m_defaults.removeObjectForKey(applicationFilesPathKey());
        else
            m_defaults.setObject(path, applicationFilesPathKey());
        m_defaults.synchronize();
    });
}

QString VKTApplicationState::applicationFilesPath() const
{
    // Unlike the other preferences, a value of the wrong type is not removed here; it reads as a
    // null string, the same answer as for a missing entry.
    const QVariant value = m_defaults.objectForKey(applicationFilesPathKey());
    return stateIsString(value) ? value.toString() : QString();
}

// Keeps a member and its entry in the defaults in step. It does not announce the change: callers
// wrap it in changeValueForKey, and they compare beforehand so that an unchanged value never gets
// that far.
void VKTApplicationState::setBoolValue(bool &member, bool value, const QString &key)
{
    if (member == value)
        return;
    member = value;
    m_defaults.setBool(value, key);
}

void VKTApplicationState::setIntegerValue(quint64 &member, quint64 value, const QString &key)
{
    if (member == value)
        return;
    member = value;
    // The defaults take a signed integer, so values have to stay within 2^63 - 1. A larger one
    // would be stored as a negative number, which stateIsUnsigned refuses at the next creation.
    m_defaults.setInteger(qint64(value), key);
}

void VKTApplicationState::setInStateRestoration(bool value)
{
    // Tested before changeValueForKey, so that setting the same value again neither reports a
    // change nor flushes the defaults.
    if (m_inStateRestoration == value)
        return;
    changeValueForKey(u"inStateRestoration"_s, [&] {
        setBoolValue(m_inStateRestoration, value, stateInStateRestorationKey);
        // Survives a crash during the restoration.
        m_defaults.synchronize();
    });
}

void VKTApplicationState::setRecentProjectProxyUUIDs(const QList<QByteArray> &uuids)
{
    // The comparison respects order: the same UUIDs in another sequence count as a change and are
    // stored. Entries should be 16 bytes long, because the length is checked only on reading,
    // where a single entry of another length costs the whole list.
    if (uuids == m_recentProjectProxyUUIDs)
        return;
    changeValueForKey(u"recentProjectProxyUUIDs"_s, [&] {
        m_recentProjectProxyUUIDs = uuids;
        QVariantList list;
        for (const QByteArray &uuid : uuids)
            list.append(uuid);
        m_defaults.setObject(list, stateRecentProjectsKey);
    });
}

// Takes two dictionaries because memory and defaults may differ: value goes to the member, stored
// to the defaults. No comparison is made, so an equal dictionary is written and flushed as well.
void VKTApplicationState::setSettingsValue(QVariantMap &member, const QVariantMap &value,
                                           const QString &key, const QVariantMap &stored)
{
    member = value;
    m_defaults.setObject(stored, key);
    m_defaults.synchronize();
}

// Naming both secrets makes the given dictionary decisive for the keychain too: settings without
// "oauthToken" remove the token kept there. To change a single option, start from
// twitterSettings(), which includes the secrets.
void VKTApplicationState::setTwitterSettings(const QVariantMap &settings)
{
    storeTwitterSettings(settings,
                         QStringList { stateTwitterTokenKey, stateTwitterTokenSecretKey });
}

void VKTApplicationState::storeTwitterSettings(const QVariantMap &settings,
                                               const QStringList &secretsToStore)
{
    changeValueForKey(u"twitterSettings"_s, [&] {
        // Only this copy loses the secrets; settings keeps them for the member.
        QVariantMap stored = settings;
        const QString service = twitterKeychainService();
        for (const QString &key : { stateTwitterTokenKey, stateTwitterTokenSecretKey }) {
            // The key is taken out before the test below, so even a secret that is not to be
            // written to the keychain stays out of the defaults. A missing key gives an empty
            // string, which leads to removal.
            const QString secret = stored.take(key).toString();
            if (!secretsToStore.contains(key))
                continue;
            Platform::Error error;
            const bool done = secret.isEmpty()
                ? m_keychain.removePassword(service, key, &error)
                : m_keychain.setPassword(service, key, secret, &error);
            // Never into the defaults: without the keychain the secret lasts for this run.
            if (!done)
                TAVREL_LOG(lcShell, Warning).noquote()
                    << u"Unable to keep %1 in the keychain: %2"_s.arg(key,
                                                                      error.localizedDescription());
        }
        // Runs whether or not the keychain calls succeeded. After a failure the member still holds
        // the secret, and the defaults still receive the dictionary without it.
        setSettingsValue(m_twitterSettings, settings, stateTwitterSettingsKey, stored);
    });
}

// This dictionary and the two below hold nothing that must stay out of the defaults, so the same
// map serves as the value in memory and as the stored one. It replaces the former dictionary as a
// whole; nothing is merged.
void VKTApplicationState::setSpssSettings(const QVariantMap &settings)
{
    changeValueForKey(u"spssSettings"_s, [&] {
        setSettingsValue(m_spssSettings, settings, stateSPSSSettingsKey, settings);
    });
}

void VKTApplicationState::setReferenceManagerImportSettings(const QVariantMap &settings)
{
    changeValueForKey(u"referenceManagerImportSettings"_s, [&] {
        setSettingsValue(m_referenceManagerImportSettings, settings,
                         stateReferenceManagerImportSettingsKey, settings);
    });
}

void VKTApplicationState::setDocumentDuplicationSettings(const QVariantMap &settings)
{
    changeValueForKey(u"documentDuplicationSettings"_s, [&] {
        setSettingsValue(m_documentDuplicationSettings, settings,
                         stateDocumentDuplicationSettingsKey, settings);
    });
}

// The property argument is a plain literal: between u"" and ""_s the three pieces join into one,
// so "showUndoRedo" becomes u"showUndoRedo"_s. The outer comparison is needed although
// setBoolValue has its own, because that one would run only inside changeValueForKey.
#define VKT_APPLICATION_STATE_BOOL_SETTER(Setter, member, property, key)                           \
    void VKTApplicationState::Setter(bool value)                                                   \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        changeValueForKey(u"" property ""_s, [&] { setBoolValue(member, value, key); });           \
    }

// The third argument has to match the name registered in staticObjectClass, and the fourth is the
// key in the defaults. These setters do not flush the defaults themselves.
VKT_APPLICATION_STATE_BOOL_SETTER(setShowUndoRedo, m_showUndoRedo, "showUndoRedo",
                                  stateShowUndoRedoKey)
VKT_APPLICATION_STATE_BOOL_SETTER(setDirectQuoting, m_directQuoting, "directQuoting",
                                  stateDirectQuotingKey)
VKT_APPLICATION_STATE_BOOL_SETTER(setFindWrapAround, m_findWrapAround, "findWrapAround",
                                  stateWrapAroundKey)
VKT_APPLICATION_STATE_BOOL_SETTER(setOpenExternally, m_openExternally, "openExternally",
                                  stateOpenExternallyKey)
VKT_APPLICATION_STATE_BOOL_SETTER(setIgnoreCodeListHeader, m_ignoreCodeListHeader,
                                  "ignoreCodeListHeader", stateIgnoreCodeListHeaderKey)
VKT_APPLICATION_STATE_BOOL_SETTER(setOverwriteCodes, m_overwriteCodes, "overwriteCodes",
                                  stateOverwriteCodesKey)
VKT_APPLICATION_STATE_BOOL_SETTER(setOverwriteStoplist, m_overwriteStoplist, "overwriteStoplist",
                                  stateOverwriteStoplistKey)

#define VKT_APPLICATION_STATE_INTEGER_SETTER(Setter, member, property, key)                        \
    void VKTApplicationState::Setter(quint64 value)                                                \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        changeValueForKey(u"" property ""_s, [&] { setIntegerValue(member, value, key); });        \
    }

VKT_APPLICATION_STATE_INTEGER_SETTER(setExcelExportFormat, m_excelExportFormat, "excelExportFormat",
                                     stateExcelExportFormatKey)
VKT_APPLICATION_STATE_INTEGER_SETTER(setWordExportFormat, m_wordExportFormat, "wordExportFormat",
                                     stateWordExportFormatKey)
VKT_APPLICATION_STATE_INTEGER_SETTER(setEntitiesWindowViewMode, m_entitiesWindowViewMode,
                                     "entitiesWindowViewMode", stateEntitiesWindowViewModeKey)

void VKTApplicationState::setExcelExportDelimiter(char16_t value)
{
    // The member starts as 0, so the first value read at creation, ';' by default, differs and is
    // written back. It is stored as a string of one character, the type stateIsString expects on
    // the next read.
    if (m_excelExportDelimiter == value)
        return;
    changeValueForKey(u"excelExportDelimiter"_s, [&] {
        m_excelExportDelimiter = value;
        m_defaults.setObject(QString(QChar(value)), stateExcelExportDelimiterKey);
    });
}
