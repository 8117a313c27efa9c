/*
 * Defines the key strings and fixed values that give a keyed archive its layout. The names
 * starting with "$" describe the archive and its object table, while those starting with "NS." are
 * entries inside the individual platform objects. They are part of the stored format, so changing
 * one makes existing archives unreadable under the new name.
 */
#pragma once

// Names of the standard keyed-archive form, shared by the archiver and the unarchiver.

#include <QString>

namespace Platform::KeyedArchive {

inline const QString archiverKey = QStringLiteral("$archiver");
inline const QString archiverName = QStringLiteral("NSKeyedArchiver");
inline const QString versionKey = QStringLiteral("$version");
inline constexpr qint64 version = 100000;
inline const QString topKey = QStringLiteral("$top");
inline const QString objectsKey = QStringLiteral("$objects");
// Fills slot 0 of the object table, which lets reference 0 stand for no object.
inline const QString nullObject = QStringLiteral("$null");
inline const QString classKey = QStringLiteral("$class");
inline const QString classNameKey = QStringLiteral("$classname");
inline const QString classesKey = QStringLiteral("$classes");

inline const QString objectsEntryKey = QStringLiteral("NS.objects");
// In a dictionary, the key at one position belongs to the value at the same position under
// "NS.objects".
inline const QString keysEntryKey = QStringLiteral("NS.keys");
inline const QString dataEntryKey = QStringLiteral("NS.data");
inline const QString stringEntryKey = QStringLiteral("NS.string");
inline const QString timeEntryKey = QStringLiteral("NS.time");
inline const QString uuidEntryKey = QStringLiteral("NS.uuidbytes");
inline const QString urlBaseKey = QStringLiteral("NS.base");
inline const QString urlRelativeKey = QStringLiteral("NS.relative");
// Tells a reader which entries a boxed value carries: 3 goes with "NS.rectval", 4 with the two
// "NS.rangeval" keys.
inline const QString specialKey = QStringLiteral("NS.special");
inline const QString rangeLocationKey = QStringLiteral("NS.rangeval.location");
inline const QString rangeLengthKey = QStringLiteral("NS.rangeval.length");
inline const QString rectKey = QStringLiteral("NS.rectval");
inline constexpr qint64 specialRect = 3;
inline constexpr qint64 specialRange = 4;

} // namespace Platform::KeyedArchive
