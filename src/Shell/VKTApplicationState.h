#pragma once

#include "Platform/Foundation/Object.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Platform {
class Keychain;
class UserDefaults;
} // namespace Platform

/*!
    \brief The preferences that outlive a run, as typed, observable properties over the user
    defaults.

    At creation the sixteen defaults are registered, every preference is read once and passed
    through its setter, so values that differ from zero (and the four settings dictionaries) are
    written back. Setters store the new value when it differs and write it through; the
    restoration flag, the settings and the application files path flush the defaults at once.
    `applicationFilesPath` is read from the defaults on every call, under the key the resource
    manager reads (`VKTResourceManager::applicationFilesPathDefaultsKey()`).

    A stored value of the wrong type (a string where a boolean belongs, a recent-projects entry
    that is not 16 bytes) is dropped: the registered default wins and one Warning line names the
    key.

    The four settings are held as the dictionaries their classes read and write
    (`initWithDictionary:`/`toDictionary`). The tweet-import settings' sign-in token and token
    secret ("oauthToken", "oauthTokenSecret") live only in the keychain: the stored dictionary
    never holds them, one found there is moved into the keychain, and reading the settings puts
    them back into the dictionary held in memory.

    Every property is observable by key-value observing under its getter's name.

    \note Main thread, like the menus and panels that use it; the user defaults themselves are
    thread-safe.
*/
class VKTApplicationState : public Platform::Object
{
    TAVREL_OBJECT(VKTApplicationState, Platform::Object)
public:
    // The shared object over the standard user defaults and the shared keychain.
    static VKTApplicationState &sharedInstance();
    // "VKTApplicationFilesPath", the resource manager's key.
    static QString applicationFilesPathKey();
    // The keychain service of the tweet-import sign-in ("<bundle identifier>.TwitterSettings").
    static QString twitterKeychainService();

    VKTApplicationState(Platform::UserDefaults &defaults, Platform::Keychain &keychain);
    ~VKTApplicationState() override;

    void setApplicationFilesPath(const QString &path);
    QString applicationFilesPath() const;
    void setInStateRestoration(bool value);
    void setRecentProjectProxyUUIDs(const QList<QByteArray> &uuids);
    void setTwitterSettings(const QVariantMap &settings);
    void setSpssSettings(const QVariantMap &settings);
    void setReferenceManagerImportSettings(const QVariantMap &settings);
    void setDocumentDuplicationSettings(const QVariantMap &settings);
    void setShowUndoRedo(bool value);
    void setDirectQuoting(bool value);
    void setFindWrapAround(bool value);
    void setExcelExportFormat(quint64 value);
    void setExcelExportDelimiter(char16_t value);
    void setWordExportFormat(quint64 value);
    void setOpenExternally(bool value);
    void setIgnoreCodeListHeader(bool value);
    void setOverwriteCodes(bool value);
    void setOverwriteStoplist(bool value);
    void setEntitiesWindowViewMode(quint64 value);

    bool inStateRestoration() const { return m_inStateRestoration; }
    QList<QByteArray> recentProjectProxyUUIDs() const { return m_recentProjectProxyUUIDs; }
    bool showUndoRedo() const { return m_showUndoRedo; }
    bool directQuoting() const { return m_directQuoting; }
    bool findWrapAround() const { return m_findWrapAround; }
    quint64 excelExportFormat() const { return m_excelExportFormat; }
    char16_t excelExportDelimiter() const { return m_excelExportDelimiter; }
    quint64 wordExportFormat() const { return m_wordExportFormat; }
    bool openExternally() const { return m_openExternally; }
    bool ignoreCodeListHeader() const { return m_ignoreCodeListHeader; }
    bool overwriteCodes() const { return m_overwriteCodes; }
    bool overwriteStoplist() const { return m_overwriteStoplist; }
    QVariantMap twitterSettings() const { return m_twitterSettings; }
    QVariantMap spssSettings() const { return m_spssSettings; }
    QVariantMap referenceManagerImportSettings() const { return m_referenceManagerImportSettings; }
    QVariantMap documentDuplicationSettings() const { return m_documentDuplicationSettings; }
    quint64 entitiesWindowViewMode() const { return m_entitiesWindowViewMode; }

    // The sixteen registered defaults.
    static QVariantMap registeredDefaults();

private:
    void setBoolValue(bool &member, bool value, const QString &key);
    void setIntegerValue(quint64 &member, quint64 value, const QString &key);
    void setSettingsValue(QVariantMap &member, const QVariantMap &value, const QString &key,
                          const QVariantMap &stored);
    QVariant storedValue(const QString &key, bool (*isOfType)(const QVariant &),
                         const char *typeName);
    // The stored settings with the keychain's secrets; \a secretsFromDefaults names those
    // found in the stored dictionary instead.
    QVariantMap readTwitterSettings(QStringList *secretsFromDefaults);
    // Stores \a settings without their secrets; of these, only those named in \a secretsToStore
    // are written to (or, when empty, removed from) the keychain.
    void storeTwitterSettings(const QVariantMap &settings, const QStringList &secretsToStore);

    Platform::UserDefaults &m_defaults;
    Platform::Keychain &m_keychain;
    bool m_inStateRestoration = false;
    QList<QByteArray> m_recentProjectProxyUUIDs;
    bool m_showUndoRedo = false;
    bool m_directQuoting = false;
    bool m_findWrapAround = false;
    quint64 m_excelExportFormat = 0;
    char16_t m_excelExportDelimiter = 0;
    quint64 m_wordExportFormat = 0;
    bool m_openExternally = false;
    bool m_ignoreCodeListHeader = false;
    bool m_overwriteCodes = false;
    bool m_overwriteStoplist = false;
    QVariantMap m_twitterSettings;
    QVariantMap m_spssSettings;
    QVariantMap m_referenceManagerImportSettings;
    QVariantMap m_documentDuplicationSettings;
    quint64 m_entitiesWindowViewMode = 0;
};
