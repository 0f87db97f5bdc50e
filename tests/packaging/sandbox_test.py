#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""What the systemd unit forbids, the server never does.

systemd cannot run the unit here, so the server runs under strace as an
unprivileged user (as DynamicUser makes it), serves requests, reopens its log
and stops, and every system call it made is checked against the unit's own
SystemCallFilter= lines, every socket against RestrictAddressFamilies=, and
every mapping against MemoryDenyWriteExecute=.

    sandbox_test.py PELLUMO_SERVER UNIT_FILE
"""
import os
import pwd
import re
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

SERVER, UNIT = sys.argv[1], sys.argv[2]
groups = {}


def expand(name):
    """The system calls of a filter group, nested groups included."""
    if name not in groups:
        out = subprocess.run(["systemd-analyze", "syscall-filter", name], check=True,
                             capture_output=True, text=True).stdout.splitlines()[1:]
        calls = set()
        for line in (l.strip() for l in out):
            if line and not line.startswith("#"):
                calls |= expand(line) if line.startswith("@") else {line}
        groups[name] = calls
    return groups[name]


def unit_settings(key):
    return [l.split("=", 1)[1].strip() for l in open(UNIT) if l.startswith(key + "=")]


def allowed_calls():
    allowed, denied = set(), set()
    for value in unit_settings("SystemCallFilter"):
        deny = value.startswith("~")
        for item in value.lstrip("~").split():
            calls = expand(item) if item.startswith("@") else {item}
            (denied if deny else allowed).update(calls)
    return allowed - denied


def main():
    tmp = tempfile.mkdtemp(prefix="pellumo-sandbox-")
    proc = None
    try:
        key = os.path.join(tmp, "key")
        with open(key, "w") as f:
            f.write("0123456789abcdef0123456789abcdef\n")
        notify_path = os.path.join(tmp, "notify")
        notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        notify.bind(notify_path)
        prefix = []
        if os.geteuid() == 0:
            # Root would take other paths (SQLite gives its files to the owner of the database).
            nobody = pwd.getpwnam("nobody")
            for path in (tmp, key, notify_path):
                os.chown(path, nobody.pw_uid, nobody.pw_gid)
            prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                      "--clear-groups"]
        port = free_port()
        trace = os.path.join(tmp, "trace")
        proc = subprocess.Popen(
            prefix + ["strace", "-f", "-qq", "-o", trace, SERVER, "--port", str(port),
                      "--database", os.path.join(tmp, "db"), "--score-key-file", key,
                      "--guest-secret-file", key, "--account-secret-file", key,
                      "--account-login-secret-file", key, "--log-file", os.path.join(tmp, "log")],
            env=dict(os.environ, NOTIFY_SOCKET=notify_path))
        # Only a guard against a hang: under strace a sanitized build on a busy
        # machine may take many seconds to get ready.
        notify.settimeout(60)
        while b"READY=1" not in notify.recv(4096):
            pass
        base = f"http://127.0.0.1:{port}"
        for target in ["/health", "/", "/help/kenbo-index.htm",
                       "/vanta_score_php/uGetTopScores.php?tablename=Pellumo_TB_1&order=ASC",
                       "/vanta_score_php/uAddScore.php?tablename=Pellumo_TB_1&name=ab&score=5",
                       "/gas_php/register_guestuser.php?platform=a&secure=b&app=c"]:
            try:
                urllib.request.urlopen(base + target, timeout=30).read()
            except urllib.error.HTTPError:
                pass
        # The account service: a production-cost hash, a code mailed to the outbox, a login.
        secret = "0123456789abcdef0123456789abcdef"
        for path, form in [
                ("/gas_php/account/register.php",
                 f"username=sandbox&email=s%40example.com&password=correct+horse&secure={secret}"
                 "&firstname=a&lastname=b&age=100&sex=1&country=c&platform=Android&app=Pellumo"),
                ("/gas_php/account/login.php",
                 f"email=s%40example.com&password=correct+horse&secureid={secret}")]:
            answer = urllib.request.urlopen(base + path, data=form.encode(), timeout=30).read()
        assert answer.startswith(b"2,"), answer
        # strace runs the server as its child: signal the server itself.
        server_pid = int(subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True,
                                        text=True, check=True).stdout.split()[0])
        os.kill(server_pid, signal.SIGHUP)
        time.sleep(0.2)
        os.kill(server_pid, signal.SIGTERM)
        assert proc.wait(timeout=30) == 0

        calls, families, wx = set(), set(), []
        for line in open(trace):
            m = re.match(r"\d+\s+([a-z0-9_]+)\((.*)", line)
            if not m:
                continue
            name, args = m.groups()
            calls.add(name)
            if name == "socket":
                families.add(args.split(",")[0])
            if name in ("mmap", "mprotect") and "PROT_WRITE" in args and "PROT_EXEC" in args:
                wx.append(line.strip())
        forbidden = sorted(calls - allowed_calls())
        assert not forbidden, f"system calls the unit's filter refuses: {forbidden}"
        (families_allowed,) = unit_settings("RestrictAddressFamilies")
        assert families <= set(families_allowed.split()), families
        assert not wx, f"writable and executable memory: {wx[:3]}"
        print(f"sandbox test: {len(calls)} system calls, sockets {sorted(families)}: all allowed")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
