"""SIGTERM: segra serve stops taking connections, gives running jobs the
grace period, stops the rest with their best plans and exits 0."""

import http.client
import json
import signal
import threading
import time

from service import SLOW, Service, long_job, small_job

GRACE = 2


def test_sigterm_under_load():
    s = Service("--workers", "2", "--queue", "8", "--grace", str(GRACE))
    try:
        held = {}

        def solve_long():
            held["answer"] = s.request("POST", "/v1/solve", long_job("held"))

        holder = threading.Thread(target=solve_long)
        holder.start()
        # The held solve must take a worker first, or a waiting job could.
        deadline = time.monotonic() + 60 * SLOW
        while s.json("GET", "/v1/health")[1]["running"] < 1:
            assert time.monotonic() < deadline
            time.sleep(0.02)
        status, running = s.json("POST", "/v1/jobs", long_job("queued long"))
        assert status == 202
        # Both workers busy: these wait in the queue.
        waiting = [s.json("POST", "/v1/jobs", small_job("w%d" % k, k))[1]["id"] for k in range(3)]

        # Clients keep asking until the service is gone.
        lock = threading.Lock()
        statuses, errors = [], []
        stop_clients = threading.Event()

        def client(k):
            while not stop_clients.is_set():
                try:
                    status, _, _ = s.request("POST", "/v1/solve", small_job("c%d" % k, k))
                    with lock:
                        statuses.append(status)
                except (ConnectionRefusedError, ConnectionResetError, http.client.RemoteDisconnected) as e:
                    # Not taken: the client knows and may try another instance.
                    with lock:
                        errors.append(type(e).__name__)
                    if isinstance(e, ConnectionRefusedError):
                        return
                time.sleep(0.05)

        clients = [threading.Thread(target=client, args=(k,)) for k in range(4)]
        for t in clients:
            t.start()
        # Both long jobs have a plan to stop with.
        deadline = time.monotonic() + 120 * SLOW
        while (s.json("GET", "/v1/jobs/" + running["id"])[1]["progress"] or {}).get("best_bars", -1) < 1:
            assert time.monotonic() < deadline
            time.sleep(0.1)
        time.sleep(0.5)
        assert s.json("GET", "/v1/jobs/" + waiting[0])[1]["state"] == "queued"

        start = time.monotonic()
        s.process.send_signal(signal.SIGTERM)
        assert s.process.wait(timeout=GRACE + 60 * SLOW) == 0, s.stderr()[-3000:]
        took = time.monotonic() - start
        # The long jobs ran on through the grace period, then stopped.
        assert GRACE - 0.5 < took < GRACE + 30 * SLOW, took

        holder.join(timeout=30)
        stop_clients.set()
        for t in clients + [holder]:
            t.join(timeout=30)
            assert not t.is_alive()
        status, headers, plan = held["answer"]
        assert status == 200 and headers["segra-job-state"] == "stopped"
        assert json.loads(plan)["totals"]["pieces_placed"] > 0
        # Every request taken was answered: a plan, queue full, or shutting down.
        assert set(statuses) <= {200, 429, 503}, statuses
        assert "ConnectionRefusedError" in errors or not errors, errors
        assert "segra: stopping: 2 running" in s.stderr()
    finally:
        if s.process.poll() is None:
            s.process.kill()
        s.process.wait()
        s.log.close()
        s.dir.cleanup()


def test_sigterm_when_idle_ends_at_once():
    s = Service("--grace", "30")
    start = time.monotonic()
    assert s.stop() == 0
    assert time.monotonic() - start < 10 * SLOW
    s.log.close()
    s.dir.cleanup()
