"""A real `segra serve` on 127.0.0.1 with a free port, for the tests.

The service's standard error (its access log) goes to a file, so that a full
pipe can never stall it; the port is read from its first line.
"""

import http.client
import json
import os
import random
import re
import signal
import subprocess
import tempfile
import time

TOOL = os.environ.get("SEGRA_TOOL", "segra")
EXAMPLES = os.environ.get("SEGRA_EXAMPLES", "")
LISTS = os.environ.get("SEGRA_LISTS", "")
# Under the sanitizers everything runs several times slower and memory
# figures mean nothing.
SANITIZED = os.environ.get("SEGRA_SANITIZED") == "1"
SLOW = 4 if SANITIZED else 1


class Service:
    def __init__(self, *args, token=None):
        self.dir = tempfile.TemporaryDirectory(prefix="segra-serve-")
        self.log_path = os.path.join(self.dir.name, "stderr.log")
        self.token = token
        command = [TOOL, "serve", "--listen", "127.0.0.1:0", *args]
        if token is not None:
            path = os.path.join(self.dir.name, "token")
            with open(path, "w") as f:
                f.write(token + "\n")
            os.chmod(path, 0o600)
            command += ["--token-file", path]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.log)
        self.port = self._wait_for_port()

    def _wait_for_port(self, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            match = re.search(r"serving on http://127\.0\.0\.1:(\d+)/", self.stderr())
            if match:
                return int(match.group(1))
            if self.process.poll() is not None:
                raise AssertionError("segra serve ended at once:\n" + self.stderr())
            time.sleep(0.05)
        raise AssertionError("segra serve did not start:\n" + self.stderr())

    def stderr(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def connection(self, timeout=120 * SLOW):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, token=True):
        """(status, headers as a dict, body bytes); one connection per request."""
        headers = dict(headers or {})
        if token and self.token is not None:
            headers.setdefault("Authorization", "Bearer " + self.token)
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        c = self.connection()
        try:
            c.request(method, path, body=body, headers=headers)
            r = c.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
        finally:
            c.close()

    def json(self, method, path, body=None, **kw):
        status, headers, data = self.request(method, path, body, **kw)
        return status, json.loads(data)

    def wait_for(self, job_id, states=("done", "stopped", "failed"), seconds=120 * SLOW):
        deadline = time.monotonic() + seconds
        while True:
            status, job = self.json("GET", "/v1/jobs/" + job_id)
            assert status == 200, job
            if job["state"] in states:
                return job
            assert time.monotonic() < deadline, job
            time.sleep(0.05)

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("no VmRSS")

    def stop(self, seconds=60 * SLOW):
        """SIGTERM; the exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("segra serve did not end after SIGTERM:\n" + self.stderr()[-4000:])

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        try:
            status = self.stop()
            if kind is None:
                assert status == 0, "exit status %d:\n%s" % (status, self.stderr()[-4000:])
        finally:
            self.log.close()
            self.dir.cleanup()


def small_job(name, seed, pieces=12):
    """A job that plans in moments: a few piece types on one stock length."""
    r = random.Random(seed)
    return {"name": name,
            "settings": {"kerf": 3, "effort": 1},
            "pieces": [{"length": r.randint(300, 2400), "quantity": r.randint(1, 4)} for _ in range(pieces)],
            "stock": [{"length": 6000, "quantity": "unlimited"}]}


def long_job(name="long", seconds=120):
    """A job that runs until its time limit or a stop: least cost on three
    stock lengths, mitred pieces, the highest effort."""
    r = random.Random(7)
    return {"name": name,
            "settings": {"effort": 200, "time_limit": seconds, "kerf": 4, "profile_height": 60,
                         "objective": "cost"},
            "pieces": [{"length": r.randint(300, 2900), "quantity": r.randint(1, 5),
                        "angle1": r.choice([45, 90]), "angle2": r.choice([45, 90])} for _ in range(300)],
            "stock": [{"length": length, "quantity": "unlimited", "cost": cost}
                      for length, cost in ((6000, 30), (6500, 33), (7000, 34.5))]}


def tool(*args, cwd=None):
    """Runs `segra`; (exit status, stdout bytes, stderr text)."""
    p = subprocess.run([TOOL, *args], cwd=cwd, capture_output=True, timeout=300 * SLOW)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def without_timings(plan):
    """A plan JSON less what the clock decides (each strategy's seconds)."""
    plan = json.loads(plan) if isinstance(plan, (bytes, str)) else plan
    for s in plan.get("strategy", {}).get("statistics", []):
        s.pop("seconds", None)
    return plan
