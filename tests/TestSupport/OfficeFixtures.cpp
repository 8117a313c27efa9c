/*
 * Stores and converts documents by running the headless office as a child process. A store with a
 * password goes through an embedded Python script, run from a temporary folder, which starts the
 * office and drives it over a named pipe; a plain conversion calls soffice directly. Both wait up
 * to 180 s for the work and look for the target on disk before they report success.
 */
#include "TestSupport/OfficeFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Takes five arguments in the order python.start() passes them, and the password as one line on
// standard input. The random pipe name keeps parallel runs apart. The office needs time to open
// its pipe, so the connection is tried up to 1200 times with 0.05 s between, about 60 s.
const char protectScript[] = R"PY(
import subprocess, sys, time, uuid
import uno
from com.sun.star.beans import NamedValue, PropertyValue
def prop(name, value):
    p = PropertyValue(); p.Name = name; p.Value = value; return p
soffice, profile, source, target, filter_name = sys.argv[1:6]
password = sys.stdin.readline().rstrip('\n')
pipe = 'vktfixture' + uuid.uuid4().hex
office = subprocess.Popen([soffice, '--headless', '--invisible', '--norestore', '--nologo',
    '--nodefault', '-env:UserInstallation=' + profile, '--accept=pipe,name=%s;urp;' % pipe],
    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
for _ in range(1200):
    try:
        context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
        break
    except Exception:
        time.sleep(0.05)
desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
document = desktop.loadComponentFromURL(source, '_blank', 0, (prop('Hidden', True),))
if filter_name.endswith('2007 XML'):
    # The office encrypts OOXML (ECMA-376 standard encryption) only from the encryption data;
    # given a plain password it saves the file unencrypted.
    protection = prop('EncryptionData', uno.Any('[]com.sun.star.beans.NamedValue', (
        NamedValue('OOXPassword', password), NamedValue('CryptoType', 'Standard'))))
else:
    protection = prop('Password', password)
document.storeToURL(target, (prop('FilterName', filter_name), protection))
document.close(True)
try:
    desktop.terminate()
except Exception:
    pass
office.wait(timeout=60)
)PY";

} // namespace

QString TavrelTest::storeWithPassword(const QString &source, const QString &target,
                                      const QString &filter, const QString &password,
                                      const QString &profileURL)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return u"no folder for the script"_s;
    const QString script = folder.filePath(u"protect.py"_s);
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(protectScript) < 0)
        return u"the script could not be written"_s;
    // Closing flushes the buffered script to disk before python3 reads it.
    file.close();
    QProcess python;
    // The script and the office it starts in a group of their own, ended as one whatever
    // happened: an office hanging in the store outlives no test.
    python.setChildProcessModifier([] { ::setpgid(0, 0); });
    python.start(QStandardPaths::findExecutable(u"python3"_s, { u"/usr/bin"_s }),
                 { script, QStandardPaths::findExecutable(u"soffice"_s), profileURL,
                   QUrl::fromLocalFile(source).toString(), QUrl::fromLocalFile(target).toString(),
                   filter });
    if (!python.waitForStarted())
        return u"python3 could not be started"_s;
    // The child made itself group leader, so its process id is also the group's. It is read while
    // the child runs: QProcess reports 0 after the end, and kill() with 0 would hit the test's own
    // group.
    const pid_t group = pid_t(python.processId());
    // The password on standard input, as the converter program takes it.
    python.write(password.toUtf8() + '\n');
    python.closeWriteChannel();
    // The kill that follows runs after a normal end too, to catch an office the script left
    // behind; with the group already empty it does nothing.
    const bool finished = python.waitForFinished(180000);
    ::kill(-group, SIGKILL);
    if (!finished) {
        // Lets QProcess collect the killed script before its error output is read and the object
        // is destroyed.
        python.waitForFinished(10000);
        return u"the office did not store %1 within 180 s: %2"_s.arg(
            target, QString::fromUtf8(python.readAllStandardError()));
    }
    if (python.exitCode() != 0 || !QFile::exists(target))
        return u"the office did not store %1: %2"_s.arg(
            target, QString::fromUtf8(python.readAllStandardError()));
    if (filter.endsWith(u"2007 XML"_s)) {
        // An encrypted OOXML package is a compound file; a zip is the package unencrypted.
        QFile stored(target);
        // A file shorter than 8 bytes gives a shorter array, which compares unequal and so counts
        // as unencrypted.
        if (!stored.open(QIODevice::ReadOnly)
            || stored.read(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            return u"the office stored %1 unencrypted"_s.arg(target);
    }
    return QString();
}

QString TavrelTest::convertWithOffice(const QString &source, const QString &format,
                                      const QString &folder, const QString &profileURL,
                                      const QStringList &extraArguments)
{
    QProcess office;
    office.start(
        u"soffice"_s,
        QStringList { u"--headless"_s, u"--norestore"_s, u"-env:UserInstallation="_s + profileURL }
            + extraArguments
            + QStringList { u"--convert-to"_s, format, u"--outdir"_s, folder, source });
    // False for an office that could not be started as well as for a timeout; a process still
    // running is killed when QProcess is destroyed.
    if (!office.waitForFinished(180000))
        return {};
    // The office names its output itself, so the path is rebuilt: "a.b.docx" with the format
    // "csv:X:Y" gives "a.b.csv" in the folder.
    const QString written = QDir(folder).filePath(QFileInfo(source).completeBaseName() + u'.'
                                                  + format.section(u':', 0, 0));
    return QFileInfo(written).isFile() ? written : QString();
}
