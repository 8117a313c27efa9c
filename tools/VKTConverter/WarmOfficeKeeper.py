# The keeper of the warm office (WarmOffice.h): started detached by a converter run, it starts
# one headless office with its own profile and a random pipe name, publishes its state file,
# then serves converter runs over a socket, one document at a time, until the office has been
# idle for its idle time, its state file goes, it is asked to quit or it is terminated.
#
# Arguments: the warm office's folder, the idle time in seconds, the office program.
# A request is one JSON line after the keeper's "ready": {"op": "convert", "source": URL,
# "targets": [[URL, filter], ...], "filter": the filter to load with (optional), "password": text
# (optional)} or {"op": "quit"}; the reply one
# JSON line {"status": 0 (stored), 2 (not opened or not stored), 3 (wrong password)}. No reply:
# the office failed (the run takes a private one).
import json, os, select, signal, socket, struct, subprocess, sys, threading, time, uuid
import uno
from com.sun.star.beans import PropertyValue

# Whoever can connect to the office's pipe (a socket in the shared temporary folder, named
# there for all to see) commands the office as this user and reads the documents and passwords
# it holds: the pipe, the office's profile and the keeper's files are this user's alone, whatever
# mask the run that started the keeper had.
os.umask(0o077)

folder, idle, soffice = sys.argv[1], float(sys.argv[2]), sys.argv[3]
state_path = os.path.join(folder, 'state')
profile = os.path.join(folder, 'profile')
log_file = os.fdopen(os.open(os.path.join(folder, 'keeper.log'),
                             os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600), 'a', buffering=1)


def log(text):
    log_file.write('%s [%d] %s\n' % (time.strftime('%Y-%m-%dT%H:%M:%S'), os.getpid(), text))


class Terminated(Exception):
    pass


def on_signal(number, frame):
    raise Terminated()


for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(number, on_signal)


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def state_is_ours():
    try:
        with open(state_path) as f:
            return json.load(f).get('keeper') == os.getpid()
    except Exception:
        return False


def remove_state():
    if state_is_ours():
        try:
            os.unlink(state_path)
        except OSError:
            pass


def client_gone(connection):
    try:
        return connection.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b''
    except BlockingIOError:
        return False
    except OSError:
        return True


def read_line(connection, limit):
    data = b''
    while not data.endswith(b'\n'):
        chunk = connection.recv(65536)
        if not chunk:
            return None
        data += chunk
        if len(data) > limit:
            return None
    return data


class OfficeFailed(Exception):
    pass


# How long the office may go on with the document of a run that ended before it is ended: a
# cancelled run's document is closed well within it, but a load or store that hangs would keep
# the office busy, and every later run away from it, for good.
abandoned_seconds = 10


def watch_run(connection, office, finished):
    gone_since = None
    while not finished.wait(0.5):
        if gone_since is None:
            if client_gone(connection):
                gone_since = time.monotonic()
        elif time.monotonic() - gone_since >= abandoned_seconds:
            log('the office still holds the document of a run that ended: ending it')
            try:
                os.killpg(office.pid, signal.SIGKILL)
            except OSError:
                pass
            return


def convert(desktop, request, connection, office):
    properties = (prop('Hidden', True), prop('ReadOnly', True))
    if request.get('filter'):
        properties += (prop('FilterName', request['filter']),)
    password = request.pop('password', None)
    protected = password is not None
    if protected:
        properties += (prop('Password', password),)
    password = None
    finished = threading.Event()
    watcher = threading.Thread(target=watch_run, args=(connection, office, finished), daemon=True)
    watcher.start()
    try:
        return store_document(desktop, request, connection, properties, protected)
    finally:
        finished.set()


def store_document(desktop, request, connection, properties, protected):
    log('loading a document')
    try:
        document = desktop.loadComponentFromURL(request['source'], '_blank', 0, properties)
    except uno.getClass('com.sun.star.lang.DisposedException'):
        raise OfficeFailed()
    except uno.getClass('com.sun.star.lang.IllegalArgumentException') as error:
        # The office's answer about the document (an encrypted OOXML package with a wrong
        # password ends its type detection so), not a failure of the office.
        log('the document did not open: %s' % type(error).__name__)
        document = None
    except uno.getClass('com.sun.star.uno.RuntimeException'):
        raise OfficeFailed()
    except Exception as error:
        log('the document did not open: %s' % type(error).__name__)
        document = None
    properties = None
    if document is None:
        log('the document did not open')
        return 3 if protected else 2
    status = 0
    try:
        for target, filter_text in request['targets']:
            if client_gone(connection):
                log('the run ended before its document was stored')
                status = 2
                break
            filter_name, _, options = filter_text.partition(':')
            store = (prop('FilterName', filter_name),)
            if options:
                store += (prop('FilterOptions', options),)
            try:
                document.storeToURL(target, store)
            except uno.getClass('com.sun.star.lang.DisposedException'):
                raise OfficeFailed()
            except Exception as error:
                log('the document could not be stored with %s: %s'
                    % (filter_name, type(error).__name__))
                status = 2
                break
    finally:
        try:
            document.close(True)
            log('document closed')
        except Exception:
            log('the document could not be closed')
    return status


def serve(desktop, connection, office):
    """Answers whether the keeper goes on."""
    connection.settimeout(30)
    connection.sendall(b'ready\n')
    line = read_line(connection, 1 << 20)
    if line is None:
        return True
    request = json.loads(line.decode('utf-8'))
    line = None
    if request.get('op') == 'quit':
        log('asked to end')
        connection.sendall(b'{"status": 0}\n')
        return False
    if request.get('op') != 'convert':
        return True
    connection.settimeout(None)
    status = convert(desktop, request, connection, office)
    request = None
    try:
        connection.sendall(json.dumps({'status': status}).encode('utf-8') + b'\n')
    except OSError:
        pass
    return True


def end_office(office, desktop, at_once):
    # An office whose folder went is killed: asked to terminate, it would write its profile
    # anew where the folder was.
    if at_once and office.poll() is None:
        try:
            os.killpg(office.pid, signal.SIGKILL)
        except OSError:
            pass
    if office.poll() is None and desktop is not None:
        try:
            desktop.terminate()
        except Exception:
            pass
    try:
        office.wait(timeout=15)
    except Exception:
        pass
    if office.poll() is None:
        try:
            os.killpg(office.pid, signal.SIGKILL)
        except OSError:
            pass
        office.wait()
    # What the office started ends with it.
    try:
        os.killpg(office.pid, signal.SIGKILL)
    except OSError:
        pass


def main():
    pipe = 'vkt' + uuid.uuid4().hex
    address = '\0vkt-office-' + uuid.uuid4().hex
    os.makedirs(profile, mode=0o700, exist_ok=True)
    # A lock an ended office left would keep the new one from its profile; none runs now (the
    # starting run holds the lock file and found no live office).
    try:
        os.unlink(os.path.join(profile, '.lock'))
    except OSError:
        pass
    office = subprocess.Popen(
        [soffice, '--headless', '--invisible', '--norestore', '--nologo', '--nodefault',
         '-env:UserInstallation=' + uno.systemPathToFileUrl(profile),
         '--accept=pipe,name=%s;urp;' % pipe],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    desktop = None
    server = None
    folder_went = False
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            'com.sun.star.bridge.UnoUrlResolver', local)
        context = None
        deadline = time.monotonic() + 120
        while context is None and time.monotonic() < deadline and office.poll() is None:
            try:
                context = resolver.resolve(
                    'uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            except Exception:
                time.sleep(0.02)
        if context is None:
            log('the office did not start')
            return 1
        desktop = context.ServiceManager.createInstanceWithContext(
            'com.sun.star.frame.Desktop', context)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(address)
        server.listen(8)
        state = json.dumps({'keeper': os.getpid(), 'office': office.pid, 'pipe': pipe,
                            'socket': address[1:]})
        written = state_path + '.%d' % os.getpid()
        descriptor = os.open(written, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(descriptor, 'w') as f:
            f.write(state)
        os.rename(written, state_path)
        log('office %d started' % office.pid)
        last = time.monotonic()
        while True:
            if office.poll() is not None:
                log('the office ended')
                break
            if not state_is_ours():
                log('the state file went')
                folder_went = not os.path.isdir(profile)
                break
            ready, _, _ = select.select([server], [], [], 0.5)
            if not ready:
                if time.monotonic() - last >= idle:
                    log('idle for %g s' % idle)
                    break
                continue
            connection, _ = server.accept()
            try:
                credentials = connection.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                    struct.calcsize('3i'))
                _, uid, _ = struct.unpack('3i', credentials)
                if uid != os.getuid():
                    log('refused a connection of user %d' % uid)
                    continue
                if not serve(desktop, connection, office):
                    break
            except OfficeFailed:
                log('the office failed')
                break
            except (OSError, ValueError) as error:
                log('a run ended early: %s' % type(error).__name__)
            finally:
                connection.close()
                last = time.monotonic()
    except Terminated:
        log('terminated')
    finally:
        remove_state()
        if server is not None:
            server.close()
        try:
            end_office(office, desktop, folder_went)
        except Terminated:
            os.killpg(office.pid, signal.SIGKILL)
        log('ended')
    return 0


sys.exit(main())
