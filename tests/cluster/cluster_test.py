#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Three pellumo-server processes on one PostgreSQL and one Redis, behind
HAProxy, as scripts/run-cluster starts them, over real sockets.

- Submissions spread over the three processes give one table: every
  accepted submission counted, the same ranks and pages from every process.
- A process killed during a stream of submissions loses no accepted one,
  and once its lease in Redis runs out every set is rebuilt, still whole.
- Redis killed during a stream loses none either; while it is down a read
  is right or refused, and once it is back the table is whole again.
- pellumo-server --rebuild-ranks beside running servers leaves the same table.
- Login limits by address go by each player's own address, which the front
  passes on, not by the front's.

    cluster_test.py RUN_CLUSTER BUILD_DIR
"""
import glob
import hashlib
import http.client
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

RUN_CLUSTER = sys.argv[1]
BUILD = sys.argv[2]
TABLE = "Pellumo_TB_1"  # best times: lower is better, every result counts
PLAYERS = 30
SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test


def wait_for(predicate, what, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


def get(base, path, params):
    url = f"{base}{path}?{urllib.parse.urlencode(params)}"
    try:
        with urllib.request.urlopen(url, timeout=10) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()
    except OSError as e:
        return 0, str(e)


class Cluster:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="pc-", dir="/tmp")
        os.rmdir(self.folder)  # run-cluster makes it, and wants it empty
        self.restarted_redis = None
        self.proc = subprocess.Popen(
            [RUN_CLUSTER, "--build", BUILD, "--folder", self.folder, "--lease-ms", "1000"],
            stdout=subprocess.PIPE, text=True, start_new_session=True)
        lines = []
        for line in self.proc.stdout:
            lines.append(line)
            if "ready at " in line:
                break
        else:
            raise AssertionError("run-cluster stopped before it was ready:\n" + "".join(lines))
        self.env = {}
        with open(os.path.join(self.folder, "cluster.env")) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                self.env[key] = value.strip('"')
        self.front = self.env["FRONT_URL"]
        self.servers = [f"http://127.0.0.1:{p}" for p in self.env["SERVER_PORTS"].split()]
        self.server_pids = [int(p) for p in self.env["SERVER_PIDS"].split()]
        with open(self.env["CONFIG"]) as f:
            for line in f:
                key, _, value = line.partition("=")
                if key.strip() == "score_key":
                    self.score_key = value.strip()
                if key.strip() == "account_login_secret":
                    self.login_secret = value.strip()

    def stop(self):
        if self.restarted_redis:
            self.restarted_redis.terminate()
            self.restarted_redis.wait()
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        if self.proc.returncode != 0:
            print(f"run-cluster exited with {self.proc.returncode}")
        shutil.rmtree(self.folder, ignore_errors=True)

    def logs(self):
        out = []
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), errors="replace") as f:
                    out.append(f"--- {name}\n" + "".join(f.readlines()[-20:]))
        return "\n".join(out)

    def log_of(self, index):
        with open(os.path.join(self.folder, f"server{index + 1}.log"), errors="replace") as f:
            return f.read()

    def kill_redis(self):
        os.kill(int(self.env["REDIS_PID"]), signal.SIGKILL)

    def restart_redis(self):
        run_as = self.env.get("RUN_AS", "").split()
        self.restarted_redis = subprocess.Popen(run_as + ["redis-server", self.env["REDIS_CONF"]],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)


class Scores:
    """What was sent and what was accepted, per player."""

    def __init__(self, cluster):
        self.cluster = cluster
        self.lock = threading.Lock()
        self.attempted = {}
        self.accepted = {}
        self.next_score = {}

    def submit(self, base, player):
        with self.lock:
            # Each submission of a player beats the one before.
            score = self.next_score.get(player, 500000 + 1000 * int(player[1:]))
            self.next_score[player] = score - 1
            self.attempted.setdefault(player, set()).add(score)
        text = str(score)
        digest = hashlib.md5((player + text + self.cluster.score_key).encode()).hexdigest()
        status, body = get(base, "/vanta_score_php/uAddScore.php", {
            "tb": TABLE, "order": "ASC", "name": player, "score": text,
            "allowdupliatedscore": "yes", "app": "cluster-test", "hash": digest})
        if status == 200 and body == "_kolt_succeeded_":
            with self.lock:
                self.accepted.setdefault(player, set()).add(score)
            return True
        return False

    def stream(self, bases, count, threads=4, during=None):
        """`count` submissions from `threads` threads over `bases` in turn;
        `during` runs once a third of them have been sent."""
        sent = [0]
        fired = threading.Event()
        lock = threading.Lock()

        def work(t):
            while True:
                with lock:
                    i = sent[0]
                    if i >= count:
                        return
                    sent[0] += 1
                if during and i == count // 3 and not fired.is_set():
                    fired.set()
                    during()
                self.submit(bases[i % len(bases)], f"p{i % PLAYERS:02d}")

        workers = [threading.Thread(target=work, args=(t,)) for t in range(threads)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()


def read_table(base):
    """The whole all-time table as rows (rank, name, score, time), or None
    when the server refused to answer."""
    rows = []
    total = None
    while total is None or len(rows) < total:
        status, body = get(base, "/vanta_score_php/uGetTopScores.php", {
            "tb": TABLE, "order": "ASC", "fromindex": str(len(rows)),
            "timeflag": "alltime", "name": "nobody-in-particular"})
        if status != 200:
            return None
        lines = body.split("\n")
        count = int(lines[0].split("\t")[1])
        page = [tuple(r.split("\t")[:4]) for r in lines[1].split("\r")] if count else []
        page_total = int(lines[4].split("\t")[1])
        if total is not None and page_total != total:
            return "changed"  # a write landed between two pages: read again
        total = page_total
        if count == 0:
            break
        rows.extend(page)
    return rows


def problems(rows, scores, exact):
    """What is wrong with a table, given what was accepted and attempted: every
    accepted submission is in it (a player's entry is at least as good as
    the best accepted), nothing in it was never sent, ranks run 1..n in order.
    With `exact`, nothing but accepted submissions went in."""
    found = []
    seen = {}
    for i, (rank, name, score, _when) in enumerate(rows):
        if int(rank) != i + 1:
            found.append(f"rank {rank} at position {i + 1}")
        if i > 0 and int(score) < int(rows[i - 1][2]):
            found.append(f"{name} ({score}) ranked below a worse score")
        if name in seen:
            found.append(f"{name} twice")
        seen[name] = int(score)
    for player, accepted in scores.accepted.items():
        if player not in seen:
            found.append(f"{player} missing, {len(accepted)} submissions accepted")
        elif seen[player] > min(accepted):
            found.append(f"{player} has {seen[player]}, accepted {min(accepted)}")
        elif exact and seen[player] != min(accepted):
            found.append(f"{player} has {seen[player]}, best accepted {min(accepted)}")
    for player, score in seen.items():
        if score not in scores.attempted.get(player, ()):
            found.append(f"{player} has {score}, never sent")
    return found


def same_everywhere(bases, scores, exact):
    tables = [read_table(b) for b in bases]
    if any(t is None or t == "changed" for t in tables):
        return False
    if any(t != tables[0] for t in tables):
        return False
    return not problems(tables[0], scores, exact)


def check_table(bases, scores, exact, what):
    tables = [read_table(b) for b in bases]
    for base, table in zip(bases, tables):
        assert isinstance(table, list), f"{what}: {base} gave no table"
        found = problems(table, scores, exact)
        assert not found, f"{what}: {base}: " + "; ".join(found[:10])
    for base, table in zip(bases[1:], tables[1:]):
        assert table == tables[0], f"{what}: {base} differs from {bases[0]}"
    return tables[0]


def login_from(front, source, secret, email, forged="198.51.100.1"):
    """A wrong login to `front` from the loopback address `source`, naming `forged` as the client."""
    url = urllib.parse.urlsplit(front)
    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=10,
                                            source_address=(source, 0))
    body = urllib.parse.urlencode({"email": email, "password": "guess",
                                   "secureid": secret})
    connection.request("POST", "/gas_php/account/login.php", body,
                       {"Content-Type": "application/x-www-form-urlencoded",
                        # Believed from nobody but the front: it appends its own.
                        "X-Forwarded-For": forged})
    status = connection.getresponse().status
    connection.close()
    return status


def missing_packages():
    wanted = {"postgresql": bool(glob.glob("/usr/lib/postgresql/*/bin/initdb")),
              "redis-server": bool(shutil.which("redis-server")),
              "haproxy": bool(shutil.which("haproxy") or os.path.exists("/usr/sbin/haproxy"))}
    return [name for name, there in wanted.items() if not there]


def main():
    missing = missing_packages()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/install-deps installs them)")
        sys.exit(SKIPPED)
    cluster = Cluster()
    try:
        scores = Scores(cluster)

        # 1. Spread straight over the three processes, and through the front.
        scores.stream(cluster.servers + [cluster.front], 240)
        sent = sum(len(s) for s in scores.attempted.values())
        accepted = sum(len(s) for s in scores.accepted.values())
        assert accepted == sent, f"only {accepted} of {sent} accepted:\n{cluster.logs()}"
        # Each server keeps a page it read for half a second: one table once
        # their pages are that old.
        wait_for(lambda: same_everywhere(cluster.servers + [cluster.front], scores, True),
                 "one table on every server")
        table = check_table(cluster.servers + [cluster.front], scores, True, "spread")
        assert len(table) == PLAYERS
        print(f"spread: {accepted} submissions over {len(cluster.servers)} processes, "
              f"{len(table)} players, one table")

        # 1b. Twenty failures lock the address they came from, and only it.
        # (A new account each time, so that none locks on its own.)
        for i in range(20):
            status = login_from(cluster.front, "127.0.0.2", cluster.login_secret, f"a{i}@example.com")
            assert status == 401, f"failure {i}: {status}\n{cluster.logs()}"
        assert login_from(cluster.front, "127.0.0.2", cluster.login_secret, "b@example.com") == 429
        assert login_from(cluster.front, "127.0.0.3", cluster.login_secret, "b@example.com") == 401
        print("login limits: by the player's address, through the front")

        # 1c. A process of this machine that talks straight to a server from the
        # front's own address cannot name another client: without the front's key
        # every forged address counts against its real one.
        for i in range(20):
            status = login_from(cluster.servers[0], "127.0.0.1", cluster.login_secret,
                                f"c{i}@example.com", forged=f"203.0.113.{i + 1}")
            assert status == 401, f"forged failure {i}: {status}\n{cluster.logs()}"
        status = login_from(cluster.servers[1], "127.0.0.1", cluster.login_secret,
                            "d@example.com", forged="203.0.113.99")
        assert status == 429, f"a forged X-Forwarded-For was believed: {status}"
        print("login limits: a forged X-Forwarded-For straight to a server is not believed")

        # 2. A process killed mid-stream (the front sends elsewhere).
        victim = cluster.server_pids[1]
        scores.stream([cluster.front], 300, during=lambda: os.kill(victim, signal.SIGKILL))
        live = [cluster.servers[0], cluster.servers[2], cluster.front]
        wait_for(lambda: same_everywhere(live, scores, False), "one table after a process died")
        check_table(live, scores, False, "a process killed")
        # It may have died between a commit and its rank update: its lease runs
        # out, every set is rebuilt from the rows, and the table is still whole.
        wait_for(lambda: any("stopped renewing their lease" in cluster.log_of(i) for i in (0, 2)),
                 "the killed process's lease to run out")
        wait_for(lambda: same_everywhere(live, scores, False), "one table after the rebuild")
        check_table(live, scores, False, "rebuilt after a process died")
        print(f"process killed: {sum(len(s) for s in scores.accepted.values())} accepted "
              "in all, none lost")

        # 3. Redis killed mid-stream, reads meanwhile, then Redis back.
        reads = {"answered": 0, "refused": 0}

        def kill_and_read():
            cluster.kill_redis()
            for base in live:
                with scores.lock:
                    accepted_before = {p: set(s) for p, s in scores.accepted.items()}
                table = read_table(base)
                if not isinstance(table, list):
                    reads["refused"] += 1
                    continue
                reads["answered"] += 1
                before = Scores(cluster)
                before.accepted = accepted_before
                before.attempted = scores.attempted
                found = problems(table, before, False)
                assert not found, f"read while Redis was down: {base}: " + "; ".join(found[:10])

        scores.stream([cluster.front], 300, during=kill_and_read)
        cluster.restart_redis()
        wait_for(lambda: same_everywhere(live, scores, False), "one table after Redis came back")
        check_table(live, scores, False, "Redis killed")
        print(f"Redis killed: reads while it was down: {reads['answered']} answered, "
              f"{reads['refused']} refused; table whole again after it came back")

        # 4. The operator's rebuild, with the servers running.
        before = check_table(live, scores, False, "before --rebuild-ranks")
        rebuild = subprocess.run(
            cluster.env.get("RUN_AS", "").split() +
            [cluster.env["SERVER"], "--config", cluster.env["CONFIG"], "--rebuild-ranks"],
            capture_output=True, text=True, timeout=120)
        assert rebuild.returncode == 0, rebuild.stdout + rebuild.stderr
        assert "rank sets ready" in rebuild.stderr, rebuild.stderr
        assert check_table(live, scores, False, "after --rebuild-ranks") == before
        print("--rebuild-ranks: the same table after it")
    except AssertionError:
        print(cluster.logs())
        raise
    finally:
        cluster.stop()
    print("cluster: ok")


if __name__ == "__main__":
    main()
