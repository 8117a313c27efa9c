#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace VKTConverterProgram {

/*
    The warm office: one headless office per user, kept by a small keeper process (a Python
    program over the office's UNO bridge) that later converter runs hand their documents to, so
    that a run pays neither the office's start nor a second load of its document
    (docs/converter.md, "The warm office").

    Its folder is "VKTConverter/warm-office" in the cache folder ($XDG_CACHE_HOME, else
    ~/.cache), mode 0700: the office's profile, the keeper's state file (0600: the keeper's and
    the office's process ids, the office's random pipe name, the keeper's socket), the lock file
    and the keeper's log. A run takes the lock (waiting a little while another run holds it),
    checks the state file (this user's, and naming a live keeper and office of this folder),
    starts the keeper when there is none, and hands the document over the keeper's socket. The
    keeper serves one document at a time and ends the office after its idle time without a
    request, when its state file goes, or on "-endWarmOffice".

    The environment's VKT_OFFICE_IDLE_SECONDS (the bridge passes it) switches it on with that
    idle time; unset or 0, every run has a private office.
*/

// The environment entry of the idle time, in seconds.
inline constexpr char warmOfficeIdleVariable[] = "VKT_OFFICE_IDLE_SECONDS";

// A file the office stores the document as: its file URL and its filter ("name" or
// "name:options").
struct WarmOfficeTarget
{
    QString url;
    QString filter;
};

enum class WarmOfficeOutcome {
    // Every target stored.
    Converted,
    // The document did not open with the password given.
    WrongPassword,
    // The office could not open or store the document.
    Failed,
    // No warm office this time (switched off, busy, not reachable, a stale state): the run
    // takes a private office.
    Unavailable,
};

// Whether the environment switches the warm office on.
bool warmOfficeEnabled();
// The warm office's folder for this user.
QString warmOfficeFolder();

// Loads the document at \a sourceURL once in the warm office (starting it when none runs),
// with the filter \a loadFilter when given, and stores it as every target, \a password (when
// given) opening it; the password travels only over the keeper's socket.
WarmOfficeOutcome convertWithWarmOffice(const QString &sourceURL,
                                        const QList<WarmOfficeTarget> &targets,
                                        const std::optional<QString> &password,
                                        const QString &loadFilter = {});

// Ends the warm office of this user, when one runs, and waits for it; answers whether none is
// left.
bool endWarmOffice();

} // namespace VKTConverterProgram
