#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""pellumo-server as a service manager runs it, through its real process.

It reports readiness on NOTIFY_SOCKET; it logs one line per request (method,
path, status, duration) and never a query value or a secret; SIGHUP makes it
reopen its log file after rotation; SIGTERM stops new connections, answers
the request already being read, and exits 0.

    server_process_test.py PELLUMO_SERVER
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from free_port import free_port  # noqa: E402

SERVER = sys.argv[1]
SCORE_KEY = "k" * 12 + "0123456789abcdef"
GUEST_SECRET = "g" * 12 + "fedcba9876543210"
QUERY_VALUE = "q7u3r9yv4l5ue"
# Only a hung server takes this long, however loaded the machine is.
HANG = 60.0


def get(port, target):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{target}", timeout=HANG) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


def wait_for(predicate, what, seconds=HANG):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


class Notifications:
    """What the server tells systemd on NOTIFY_SOCKET, gathered as it comes."""

    def __init__(self, sock):
        self.sock = sock
        self.text = ""

    def until(self, word, proc):
        """True once the server has said `word`; False when it exited first."""
        deadline = time.monotonic() + HANG
        self.sock.settimeout(0.05)
        while word not in self.text:
            try:
                self.text += self.sock.recv(4096).decode() + "\n"
                continue
            except TimeoutError:
                pass
            if proc.poll() is not None:
                return False
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {word}")
        return True


def unread_by_server(port, client):
    """The bytes `client` sent that the server on `port` has not read yet, as
    the kernel counts them; None while it has no end of that connection."""
    ends = (f"0100007F:{port:04X}", f"0100007F:{client.getsockname()[1]:04X}")
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if (fields[1], fields[2]) == ends:
                return int(fields[4].split(":")[1], 16)
    return None


def main():
    tmp = tempfile.mkdtemp(prefix="pellumo-server-process-")
    proc = None
    try:
        conf = os.path.join(tmp, "server.conf")
        with open(os.open(conf, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write(f"score_key = {SCORE_KEY}\nguest_secret = {GUEST_SECRET}\n")
        log = os.path.join(tmp, "server.log")
        notify_path = os.path.join(tmp, "notify")
        notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        notify.bind(notify_path)
        env = dict(os.environ, NOTIFY_SOCKET=notify_path)
        told = Notifications(notify)

        # Ready means ready: the first request after READY=1 is answered.
        # Another process may take the free port before the server binds
        # it; the server then says so and exits, and starts on another.
        for _ in range(8):
            port = free_port()
            proc = subprocess.Popen(
                [SERVER, "--config", conf, "--port", str(port), "--log-file", log],
                env=env, stderr=subprocess.PIPE, text=True, umask=0)
            if told.until("READY=1", proc):
                break
            proc.wait(timeout=HANG)
            assert "cannot listen on" in open(log).read(), open(log).read()
        else:
            raise AssertionError("no free port in 8 tries")
        assert get(port, "/health") == (200, "ok")

        # Started with no umask at all, the database files it made are still
        # the server's alone.
        for name in ("pellumo-server.db", "pellumo-games.db"):
            mode = os.stat(os.path.join(tmp, name)).st_mode & 0o777
            assert mode == 0o600, f"{name} is {mode:o}"

        # One line per request, the path without its query.
        status, _ = get(port, f"/gas_php/register_guestuser.php?platform=x&secure={QUERY_VALUE}&app=1")
        assert status != 200, status
        get(port, "/no/such/page")
        # Each line is written once its answer is out, by the worker that
        # answered, so the lines of separate connections come in any order.
        expected = [" GET /health 200 ", f" GET /gas_php/register_guestuser.php {status} ",
                    " GET /no/such/page 404 "]

        def logged():
            lines = open(log).read().splitlines()
            return all(any(e in l and l.endswith("ms") for l in lines) for e in expected)

        wait_for(logged, "a line for each request")
        text = open(log).read()
        for secret in (QUERY_VALUE, SCORE_KEY, GUEST_SECRET, "secure="):
            assert secret not in text, f"the log shows {secret}"

        # Rotation: the file is moved away, SIGHUP, and the next lines go to a new file.
        os.rename(log, log + ".1")
        proc.send_signal(signal.SIGHUP)
        wait_for(lambda: os.path.exists(log), "a new log file after SIGHUP")
        assert get(port, "/health?after=rotation") == (200, "ok")
        wait_for(lambda: " GET /health 200 " in open(log).read(), "the request in the new log")
        assert "after=rotation" not in open(log).read()
        assert proc.poll() is None, "SIGHUP stopped the server"

        # SIGTERM while a request is half read: it is still answered, new
        # connections are not taken, and the server exits 0.
        slow = socket.create_connection(("127.0.0.1", port))
        slow.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        wait_for(lambda: unread_by_server(port, slow) == 0, "the server to read the half request")
        proc.send_signal(signal.SIGTERM)
        assert told.until("STOPPING=1", proc), "the server exited without saying it stops"

        def refused():
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return False
            except ConnectionRefusedError:
                return True
            except (ConnectionResetError, TimeoutError):
                # Caught in the queue of the socket as it closed, or its SYN
                # lost in the closing: not taken, and the next try shows it
                # closed.
                return False

        wait_for(refused, "the listening socket to close")
        slow.sendall(b"\r\n")
        slow.settimeout(10)
        answer = b""
        while True:
            chunk = slow.recv(4096)
            if not chunk:
                break
            answer += chunk
        assert answer.startswith(b"HTTP/1.1 200"), answer[:80]
        assert answer.endswith(b"ok"), answer[-80:]
        assert proc.wait(timeout=20) == 0
        text = open(log).read()
        assert "stopping (signal 15)" in text and text.rstrip().endswith("stopped"), text
        print("server process test: ok")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
