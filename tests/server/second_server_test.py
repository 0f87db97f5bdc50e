#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""A second pellumo-server on a database that a running one serves.

Each server keeps copies of its rows in memory, so a second process on the
same file would serve a table of its own. It must refuse to start, with a
line that names the file, and exit non-zero before it listens; for each of
its databases (scores, games, accounts), before it opens any of them. Once
the first one has stopped, the same start succeeds.

    second_server_test.py PELLUMO_SERVER
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from free_port import free_port  # noqa: E402

SERVER = sys.argv[1]
SECRETS = ("score_key = " + "k" * 12 + "0123456789abcdef\n"
           "guest_secret = " + "g" * 12 + "fedcba9876543210\n"
           "account_secret = " + "a" * 12 + "0123456789abcdef\n"
           "account_login_secret = " + "l" * 12 + "0123456789abcdef\n")


def healthy(port):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/health", timeout=2) as r:
            return r.status == 200
    except OSError:
        return False


def config(tmp, name, **paths):
    path = os.path.join(tmp, name + ".conf")
    with open(os.open(path, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
        f.write(SECRETS)
        for key, value in paths.items():
            f.write(f"{key} = {value}\n")
    return path


def start(conf, port):
    return subprocess.Popen([SERVER, "--config", conf, "--port", str(port)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def wait_healthy(proc, port):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if healthy(port):
            return
        assert proc.poll() is None, proc.stderr.read()
        time.sleep(0.05)
    raise AssertionError("the first server did not start")


def main():
    tmp = tempfile.mkdtemp(prefix="pellumo-second-server-")
    procs = []
    try:
        first_conf = config(tmp, "first", database="scores.db", games_database="games.db",
                            account_database="accounts.db")
        port = free_port()
        first = start(first_conf, port)
        procs.append(first)
        wait_healthy(first, port)

        cases = [
            ("the same databases", first_conf, "scores.db"),
            ("the same scores", config(tmp, "scores", database="scores.db",
                                       games_database="g2.db", account_database="a2.db"),
             "scores.db"),
            ("the same games", config(tmp, "games", database="s3.db", games_database="games.db",
                                      account_database="a3.db"), "games.db"),
            ("the same accounts", config(tmp, "accounts", database="s4.db",
                                         games_database="g4.db",
                                         account_database="accounts.db"), "accounts.db"),
        ]
        for what, conf, named in cases:
            for second_port in (free_port(), port):
                before = sorted(os.listdir(tmp))
                second = start(conf, second_port)
                procs.append(second)
                try:
                    code = second.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    raise AssertionError(f"{what}, port {second_port}: the second server runs")
                err = second.stderr.read()
                assert code != 0, f"{what}: exit code {code}"
                assert "in use by another pellumo-server" in err and named in err, (what, err)
                assert "serving" not in err, (what, err)
                if second_port != port:
                    assert not healthy(second_port), f"{what}: the second server listened"
                # Refused before it opened anything: no new, empty database left.
                assert sorted(os.listdir(tmp)) == before, (what, before, os.listdir(tmp))
        # The first one never noticed.
        assert healthy(port) and first.poll() is None

        # Its lock goes with it: once it has stopped, the same start succeeds.
        first.terminate()
        assert first.wait(timeout=20) == 0
        again = start(first_conf, port)
        procs.append(again)
        wait_healthy(again, port)
        print("second server test: ok")
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
            if p.stderr:
                p.stderr.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
