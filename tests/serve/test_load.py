"""segra serve under load: 200 small jobs from 8 clients at once against 2
workers and a queue of 16. Every request is answered once (200, 202, or 429
and the client tries that job again shortly), every job's plan comes back,
and its own; the queue never passes its bound, and the memory is back near
its starting level afterwards. Bounded in jobs and time: it ends by itself."""

import json
import threading
import time

from service import SANITIZED, SLOW, Service, small_job

JOBS = 200
CLIENTS = 8
WORKERS = 2
QUEUE = 16
KEEP_SECONDS = 3 * SLOW


def job_for(k):
    # Sizes vary so that the queue fills and drains; smaller under the
    # sanitizers, whose engine runs many times slower.
    return small_job("load-%d" % k, k, pieces=(2 + k % 4) if SANITIZED else (4 + k % 20))


def settle(s, seconds=60 * SLOW):
    """Waits until nothing runs, waits or is kept."""
    deadline = time.monotonic() + seconds
    while True:
        _, h = s.json("GET", "/v1/health")
        if h["running"] == 0 and h["queued"] == 0 and h["kept"] == 0:
            return
        assert time.monotonic() < deadline, h
        time.sleep(0.1)


class Load:
    """Jobs from `CLIENTS` threads at once: even ones answered at once
    (/v1/solve), the rest queued (/v1/jobs) and collected by a thread of
    their own as they end; the health watched meanwhile."""

    def __init__(self, s, jobs):
        self.s = s
        self.jobs = jobs
        self.lock = threading.Lock()
        self.answers = {}   # job -> status of its last submission (200 or 202), exactly one each
        self.refused = 0    # submissions answered 429
        self.queued = {}    # job id -> job number, for the collector
        self.plans = {}     # job -> name of the plan that came back for it
        self.failures = []
        self.next_job = 0
        self.largest_queue = 0
        self.done = threading.Event()

    def run(self):
        start = time.monotonic()
        clients = [threading.Thread(target=self.client) for _ in range(CLIENTS)]
        helpers = [threading.Thread(target=self.collector), threading.Thread(target=self.monitor)]
        for t in clients + helpers:
            t.start()
        for t in clients:
            t.join(timeout=300 * SLOW)
        self.done.set()
        for t in helpers:
            t.join(timeout=300 * SLOW)
        self.seconds = time.monotonic() - start
        assert not any(t.is_alive() for t in clients + helpers), "the load did not end in time"
        assert not self.failures, self.failures[:10]
        # Every job answered once, with a plan for each one taken, and its own.
        assert sorted(self.answers) == list(range(self.jobs))
        assert set(self.answers.values()) <= {200, 202}, set(self.answers.values())
        assert sorted(self.plans) == list(range(self.jobs))
        assert all(self.plans[k] == "load-%d" % k for k in range(self.jobs))
        return self

    def answer(self, k, status):
        with self.lock:
            if k in self.answers:
                self.failures.append("job %d answered twice" % k)
            self.answers[k] = status

    def got_plan(self, k, plan):
        with self.lock:
            if k in self.plans:
                self.failures.append("job %d has two plans" % k)
            self.plans[k] = json.loads(plan)["name"]

    def client(self):
        s = self.s
        try:
            while True:
                with self.lock:
                    k = self.next_job
                    self.next_job += 1
                if k >= self.jobs:
                    return
                while True:
                    path = "/v1/solve" if k % 4 == 0 else "/v1/jobs"
                    status, headers, body = s.request("POST", path, job_for(k))
                    if status != 429:
                        break
                    assert int(headers["retry-after"]) >= 1
                    with self.lock:
                        self.refused += 1
                    # Sooner than Retry-After asks, to keep the test short.
                    time.sleep(0.2)
                self.answer(k, status)
                if status == 200:
                    self.got_plan(k, body)
                elif status == 202:
                    with self.lock:
                        self.queued[json.loads(body)["id"]] = k
        except Exception as e:  # noqa: BLE001 - reported by run()
            with self.lock:
                self.failures.append("client: %r" % e)

    def collector(self):
        s = self.s
        while True:
            with self.lock:
                pending = list(self.queued.items())
            if not pending and self.done.is_set():
                return
            for job_id, k in pending:
                status, state = s.json("GET", "/v1/jobs/" + job_id)
                if status == 200 and state["state"] in ("queued", "running"):
                    continue
                plan_status, _, plan = s.request("GET", "/v1/jobs/%s/plan" % job_id)
                with self.lock:
                    del self.queued[job_id]
                    if status != 200 or state["state"] != "done" or plan_status != 200:
                        self.failures.append("job %d (%s): %d %s, plan %d" % (k, job_id, status, state, plan_status))
                if plan_status == 200:
                    self.got_plan(k, plan)
            time.sleep(0.02)

    def monitor(self):
        while not self.done.is_set():
            _, h = self.s.json("GET", "/v1/health")
            self.largest_queue = max(self.largest_queue, h["queued"])
            time.sleep(0.01)


def test_load():
    with Service("--workers", str(WORKERS), "--queue", str(QUEUE), "--keep-seconds", str(KEEP_SECONDS)) as s:
        # The same load once first: the start level then holds what any such
        # load brings in and keeps (threads' stacks, the allocator's arenas,
        # one per thread up to 8 per core, and their spread), so what the
        # second adds is what the jobs left behind. Under the sanitizers the
        # memory is not measured.
        if not SANITIZED:
            Load(s, JOBS).run()
        settle(s)
        time.sleep(2)  # the idle workers give freed memory back
        rss_before = s.rss_kib()

        load = Load(s, JOBS).run()
        _, health = s.json("GET", "/v1/health")
        assert load.largest_queue <= QUEUE and health["largest_queue"] <= QUEUE, (load.largest_queue, health)

        settle(s)
        # Freed memory goes back when the workers are idle; give it a few ticks.
        deadline = time.monotonic() + 15
        rss_after = s.rss_kib()
        while rss_after > rss_before * 1.1 and time.monotonic() < deadline:
            time.sleep(0.5)
            rss_after = s.rss_kib()
        print("\nload: %d jobs in %.1f s (%.1f jobs/s at %d workers), %d submissions answered 429, "
              "largest queue %d of %d, memory %d KiB before, %d KiB after"
              % (JOBS, load.seconds, JOBS / load.seconds, WORKERS, load.refused,
                 health["largest_queue"], QUEUE, rss_before, rss_after))
        if not SANITIZED:
            assert rss_after <= rss_before * 1.1, (rss_before, rss_after)
