#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

namespace Platform {

/*!
    \brief The user's preferences: a registration domain (defaults the application registers at
    launch, kept in memory only) under a persistent domain (what was set, stored in a settings
    file).

    A key's value is its persistent value when one was set, else its registered default, else
    nil. Values are property-list values (see PropertyList): strings, numbers, booleans, dates,
    data, arrays and dictionaries of them, and they read back exactly as they were set (types,
    nesting, data bytes, dates to the millisecond).

    The typed getters answer the fallback of their kind when the value is nil or of a kind that
    does not convert: boolForKey NO, integerForKey and doubleForKey 0, stringForKey a null
    QString, dataForKey a null QByteArray, arrayForKey and dictionaryForKey an empty container
    (objectForKey tells nil from empty). Numbers convert to each other; strings convert to numbers
    and booleans by their leading number ("YES" and "true" are true); numbers give their text.

    The persistent domain is stored with QSettings in INI format, each value as an encoded
    property list. Changes are written by synchronize() and, at the latest, when the object is
    destroyed. The standard instance stores into "<application name>.ini" in the user's config
    folder (QStandardPaths::GenericConfigLocation).

    All members are thread-safe.
*/
class UserDefaults
{
public:
    // The instance of the application, created on first use with standardFilePath().
    static UserDefaults &standardUserDefaults();
    // "<GenericConfigLocation>/<application name>.ini".
    static QString standardFilePath();

    // Defaults stored in the settings file at \a filePath (created when first written).
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString filePath() const;

    // Adds \a defaults to the registration domain (replacing earlier values of the same keys).
    // Values that are not property-list values are ignored with a warning.
    void registerDefaults(const QVariantMap &defaults);

    QVariant objectForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;

    // Sets the persistent value of \a key. An invalid QVariant removes it. Returns false, and
    // changes nothing, for a value that is not a property-list value.
    bool setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Both domains merged, persistent values over registered ones.
    QVariantMap dictionaryRepresentation() const;

    // Writes pending changes to the file and reads changes other processes made. Returns false
    // when the file cannot be written or read.
    bool synchronize();

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

} // namespace Platform
