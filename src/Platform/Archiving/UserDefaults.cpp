/*
 * Stores settings in an INI file, with registered fallback values kept only in memory. Each
 * setting is encoded as a binary property list and saved as a byte array under an escaped key, so
 * its type survives the text file. Reads look in the file's settings first and fall back to the
 * registered values; the typed getters then convert what they find, or give zero or empty. One
 * mutex in the private part guards both stores. Writes change the settings object, and
 * synchronize() forces them out to the file.
 */
#include "Platform/Archiving/UserDefaults.h"

#include "Platform/Archiving/PropertyList.h"
#include "Platform/Archiving/PropertyListCodec_p.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace Platform {

using PropertyListCodec::isNumber;

namespace {

// QSettings reads "/" and "\" in keys as group separators; they and "%" are escaped so that
// every key is stored as one flat entry.
QString storedKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        // "%" must be escaped too, or a key that really contains "%2F" would come back with a
        // slash. "a%2Fb" is stored as "a%252Fb".
        if (c == u'%')
            out += u"%25";
        else if (c == u'/')
            out += u"%2F";
        else if (c == u'\\')
            out += u"%5C";
        else
            out += c;
    }
    return out;
}

// Undoes storedKey() in one pass from left to right without looking again at what it has produced:
// "%252F" gives "%" and then the plain characters "2F". Near the end the slice is shorter than
// three characters and matches no code, so the rest is copied.
QString keyFromStored(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QStringView code = QStringView(stored).mid(i, 3);
        if (code == u"%25") {
            out += u'%';
            i += 2;
        } else if (code == u"%2F") {
            out += u'/';
            i += 2;
        } else if (code == u"%5C") {
            out += u'\\';
            i += 2;
        } else {
            out += stored[i];
        }
    }
    return out;
}

// The number a string starts with (after leading whitespace), as the platform reads it; 0 when
// it starts with none.
double leadingNumber(const QString &text)
{
    // Takes a sign, digits and a fraction and ignores the rest: " 12px" gives 12, "-.5x" gives
    // -0.5. Exponents are not read, so "1e3" gives 1.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    bool digits = false;
    // isDigit() also accepts the digits of other scripts; the second test limits the scan to
    // ASCII.
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 0x80) {
        ++end;
        digits = true;
    }
    if (end < trimmed.size() && trimmed[end] == u'.') {
        ++end;
        while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 0x80) {
            ++end;
            digits = true;
        }
    }
    // A lone sign or point has no digits and counts as 0.
    return digits ? trimmed.left(end).toDouble() : 0.0;
}

// Converting a double outside the integer's range is undefined in C++, so the limits are tested
// before the cast. NaN goes first because it fails both comparisons. The bound is 2^63, itself one
// too large for qint64, hence ">=". Fractions are cut toward zero: -2.7 gives -2.
qint64 clampedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace

struct UserDefaults::Private
{
    explicit Private(const QString &path)
        : settings(path, QSettings::IniFormat)
    { }

    // Guards settings and registered. It is not recursive: value() locks it, while
    // persistentValue() expects the caller to hold it.
    mutable QMutex mutex;
    QSettings settings;
    QVariantMap registered;

    // Gives an invalid value when the key is absent, when the entry is not a byte array (plain
    // text typed into the file, for example), or when its bytes do not decode. The last two are
    // logged, and value() then falls back to the registered default.
    QVariant persistentValue(const QString &key) const
    {
        const QVariant stored = settings.value(storedKey(key));
        if (!stored.isValid())
            return {};
        if (stored.typeId() != QMetaType::QByteArray) {
            TAVREL_LOG(lcPlatformArchiving, Warning)
                << "Ignoring the user default" << key << "which was not stored by this class";
            return {};
        }
        Error error;
        const QVariant value = PropertyList::fromData(stored.toByteArray(), nullptr, &error);
        if (!value.isValid())
            TAVREL_LOG(lcPlatformArchiving, Warning)
                << "Ignoring the unreadable user default" << key << ":" << error.debugDescription();
        return value;
    }

    QVariant value(const QString &key) const
    {
        QMutexLocker locker(&mutex);
        const QVariant persistent = persistentValue(key);
        return persistent.isValid() ? persistent : registered.value(key);
    }
};

UserDefaults &UserDefaults::standardUserDefaults()
{
    // Built on first use and kept until the program ends. The path is fixed at that moment, so the
    // application name has to be set before the first call.
    static UserDefaults instance(standardFilePath());
    return instance;
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
        + QCoreApplication::applicationName() + u".ini";
}

UserDefaults::UserDefaults(const QString &filePath)
    : d(std::make_unique<Private>(filePath))
{ }

UserDefaults::~UserDefaults() = default;

QString UserDefaults::filePath() const
{
    return d->settings.fileName();
}

// Adds to earlier registrations; a key registered again takes the new value. Nothing goes to the
// file, so this must be repeated in each run.
void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker locker(&d->mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!PropertyList::isValidPropertyList(*it, PropertyList::Format::Binary)) {
            TAVREL_LOG(lcPlatformArchiving, Warning)
                << "Ignoring the registered default" << it.key()
                << "which is not a property-list value";
            continue;
        }
        d->registered.insert(it.key(), *it);
    }
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    return d->value(key);
}

// Any non-zero number is true. Strings are true as "yes" or "true" in any case, or when they start
// with a non-zero number: "1x" is true, "no" and "0" are false.
bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant value = d->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(u"YES", Qt::CaseInsensitive) == 0
            || text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        return leadingNumber(text) != 0.0;
    }
    return false;
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant value = d->value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return value.toLongLong();
    // Wraps rather than clamps: 18446744073709551615 reads as -1. Reals and strings are clamped
    // instead.
    case QMetaType::ULongLong:
        return qint64(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return clampedInteger(value.toDouble());
    case QMetaType::QString:
        return clampedInteger(leadingNumber(value.toString()));
    default:
        return 0;
    }
}

// Strings count only by their leading number, so "YES" gives 0 here although boolForKey() reads it
// as true.
double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant value = d->value(key);
    if (value.typeId() == QMetaType::ULongLong)
        return double(value.toULongLong());
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString)
        return leadingNumber(value.toString());
    return 0.0;
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant value = d->value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Tested before the general number case, so that reals get the shortest digits that read back
    // as the same value. Dates, data and containers are not turned into text and give a null
    // string.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (isNumber(value))
        return value.toString();
    return {};
}

// Unlike the scalar getters, this one and the two below convert nothing: another type gives an
// empty result, the same as a missing key.
QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant value = d->value(key);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant value = d->value(key);
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = d->value(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

bool UserDefaults::setObject(const QVariant &value, const QString &key)
{
    // An invalid value means removal. It is handled before the lock is taken, since
    // removeObjectForKey() locks the same mutex.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return true;
    }
    Error error;
    // Encoding comes before the lock and before any change, so a refused value leaves the old
    // setting in place and other threads do not wait for the work.
    const QByteArray encoded = PropertyList::toData(value, PropertyList::Format::Binary, &error);
    if (encoded.isEmpty()) {
        TAVREL_LOG(lcPlatformArchiving, Warning)
            << "Refusing to set the user default" << key << ":" << error.debugDescription();
        return false;
    }
    QMutexLocker locker(&d->mutex);
    d->settings.setValue(storedKey(key), encoded);
    return true;
}

void UserDefaults::setBool(bool value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(value, key);
}

// Removes only the stored value; a registered default for the key becomes visible again.
void UserDefaults::removeObjectForKey(const QString &key)
{
    QMutexLocker locker(&d->mutex);
    d->settings.remove(storedKey(key));
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker locker(&d->mutex);
    // Starts from the registered defaults and lays the stored values over them, the same
    // precedence as value(). The whole merge runs under one lock, which is why it calls
    // persistentValue() and not value().
    QVariantMap merged = d->registered;
    const QStringList keys = d->settings.allKeys();
    for (const QString &stored : keys) {
        const QString key = keyFromStored(stored);
        const QVariant value = d->persistentValue(key);
        if (value.isValid())
            merged.insert(key, value);
    }
    return merged;
}

bool UserDefaults::synchronize()
{
    QMutexLocker locker(&d->mutex);
    const QString folder = QFileInfo(d->settings.fileName()).absolutePath();
    // mkpath() also succeeds when the folder is already there, so this is no obstacle on later
    // calls.
    if (!QDir().mkpath(folder)) {
        TAVREL_LOG(lcPlatformArchiving, Warning)
            << "Cannot create the folder of the user defaults" << folder;
        return false;
    }
    d->settings.sync();
    // sync() returns nothing, so its outcome has to be read from the status.
    if (d->settings.status() != QSettings::NoError) {
        TAVREL_LOG(lcPlatformArchiving, Warning)
            << "Synchronising the user defaults in" << d->settings.fileName() << "failed";
        return false;
    }
    return true;
}

} // namespace Platform
