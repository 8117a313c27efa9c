#pragma once

#include <QString>
#include <QtGlobal>

// The platform text of the desktop edition, written as an exchange file's "creator".
inline const QString VKTHPRXCreatorPlatformStringMac = QStringLiteral("Tavrel for Mac OS X");

/*!
    \brief The program that wrote an exchange file: its platform text and version (major, minor,
    revision). The export writes it into the document's root; the exchange import reads it back.

    A value; any thread.
*/
class VKTHPRXCreatorInfo
{
public:
    VKTHPRXCreatorInfo() = default;
    VKTHPRXCreatorInfo(const QString &platform, quint64 major, quint64 minor, quint64 revision);

    // The creator of \a platform with the version of \a versionString: three or four numbers
    // joined by dots, of which the first three are major, minor and revision; any other text
    // gives 0.0.0.
    static VKTHPRXCreatorInfo creatorWithPlatformString(const QString &platform,
                                                        const QString &versionString);
    // The creator as an exchange file's root names it: with three or four components joined
    // by dots, each of the first three is the number its digits begin with (after leading
    // blanks; 0 without one), so "9.0.0b1" is 9.0.0 and "8.x.4" is 8.0.4; any other number of
    // components gives 0.0.0. A number too large to hold is the largest one.
    static VKTHPRXCreatorInfo creatorOfFileWithPlatformString(const QString &platform,
                                                              const QString &versionString);

    QString platform() const { return m_platform; }
    quint64 majorVersion() const { return m_major; }
    quint64 minorVersion() const { return m_minor; }
    quint64 revisionVersion() const { return m_revision; }

    // "major.minor.revision".
    QString versionAsString() const;

    friend bool operator==(const VKTHPRXCreatorInfo &, const VKTHPRXCreatorInfo &) = default;

private:
    QString m_platform;
    quint64 m_major = 0;
    quint64 m_minor = 0;
    quint64 m_revision = 0;
};
