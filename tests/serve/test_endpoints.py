"""segra serve's endpoints against a real service: main paths and errors."""

import http.client
import json
import os
import re
import shutil
import socket
import time

import pytest

from service import EXAMPLES, LISTS, SANITIZED, SLOW, Service, long_job, small_job, tool, without_timings


@pytest.fixture(scope="module")
def service():
    with Service("--workers", "2", "--queue", "8", "--keep-seconds", "600", "--time-limit", "0") as s:
        yield s


def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


# The jobs the service must plan as `segra solve` does: the example, a small
# one, and one with decimals, inches and a piece no bar holds.
SAME_PLAN_JOBS = {
    "window-frames.json": None,
    "small.json": small_job("small", 3),
    "odd.json": {"settings": {"unit": "in", "kerf": 0.125},
                 "pieces": [{"length": 30.375, "quantity": 5, "angle1": 45}, {"length": 250, "label": "too long"}],
                 "stock": [{"length": 144, "quantity": 3}]},
}


# The same plan as `segra solve`, in every format the tool writes. The clock
# must not decide either plan: the service runs without a time limit
# (the module's fixture), and so does the tool here.
@pytest.mark.parametrize("name", SAME_PLAN_JOBS)
def test_plans_are_the_tools(service, tmp_path, name):
    if SANITIZED and SAME_PLAN_JOBS[name] is None:
        pytest.skip("the example's search takes minutes under the sanitizers; the ordinary build compares it")
    body = example(name) if SAME_PLAN_JOBS[name] is None else json.dumps(SAME_PLAN_JOBS[name]).encode()
    (tmp_path / name).write_bytes(body)
    code, report, err = tool("solve", name, "-q", "--time-limit", "0", "--json", "plan.json", "--csv", "plan.csv",
                             "--saw-list", "saw.txt", cwd=tmp_path)
    assert code in (0, 3), err
    code, svg, err = tool("solve", name, "-q", "--time-limit", "0", "--svg", "-", cwd=tmp_path)
    assert code in (0, 3), err
    expected = {"csv": (tmp_path / "plan.csv").read_bytes(), "svg": svg, "saw-list": (tmp_path / "saw.txt").read_bytes(),
                "text": b"".join(line for line in report.splitlines(keepends=True) if not line.startswith(b"wrote "))}

    status, headers, plan = service.request("POST", "/v1/solve", body)
    assert status == 200 and headers["segra-job-state"] == "done", plan
    assert without_timings(plan) == without_timings((tmp_path / "plan.json").read_bytes())
    status, accepted = service.json("POST", "/v1/jobs", body)
    assert status == 202
    service.wait_for(accepted["id"])
    for fmt, content in expected.items():
        status, _, answer = service.request("GET", "/v1/jobs/%s/plan?format=%s" % (accepted["id"], fmt))
        assert status == 200
        assert answer == content, fmt


def test_solve_pdf(service):
    status, headers, answer = service.request("POST", "/v1/solve?format=pdf&paper=letter", small_job("pdf", 4))
    assert status == 200
    assert headers["content-type"] == "application/pdf"
    assert answer.startswith(b"%PDF-")


# Bad jobs get the tool's own message, with the file named body.
@pytest.mark.parametrize("name", ["duplicate-key.json", "kerf-as-long-as-a-bar.json",
                                  "profile-higher-than-pieces.json"])
def test_bad_job_gets_the_readers_message(service, name):
    with open(os.path.join(LISTS, name), "rb") as f:
        body = f.read()
    status, answer = service.json("POST", "/v1/solve", body)
    assert status == 400
    code, _, err = tool("solve", name, "-q", cwd=LISTS)
    assert code == 2
    assert answer["error"] == err.strip().removeprefix("segra: ").replace(name, "body")


@pytest.mark.parametrize("path, body, message", [
    ("/v1/solve", b'{"pieces": [{"length": 1800}', r"^body:1: invalid JSON: "),
    ("/v1/solve", b"\xff\xfe not json", r"^body:1: invalid JSON"),
    ("/v1/solve", b"", r"^body:"),
    ("/v1/jobs", b'{"pieces": [{"length": 0}], "stock": [{"length": 10}]}',
     r"^body:1: pieces\[0\]\.length: must be positive, not 0$"),
    ("/v1/solve?format=docx", json.dumps(small_job("s", 1)).encode(), r"^format: must be json, csv, svg, pdf, text or saw-list, not docx$"),
    ("/v1/solve?format=pdf&paper=a3", json.dumps(small_job("s", 1)).encode(), r"^paper: must be a4 or letter, not a3$"),
])
def test_bad_request_is_400_with_the_reason(service, path, body, message):
    status, answer = service.json("POST", path, body)
    assert status == 400
    assert re.search(message, answer["error"]), answer


def test_reader_error_names_line_and_field(service):
    status, answer = service.json("POST", "/v1/solve", b'{\n "pieces": [\n  {"length": -5}\n ]\n}')
    assert status == 400
    assert answer["line"] == 3 and answer["field"] == "pieces[0].length", answer


@pytest.mark.parametrize("method, path", [("GET", "/v1/jobs/0123456789abcdef0123456789abcdef"),
                                          ("GET", "/v1/jobs/nope/plan"),
                                          ("DELETE", "/v1/jobs/nope"),
                                          ("GET", "/v1/nothing"),
                                          ("GET", "/v1/solve")])
def test_unknown_job_or_path_is_404(service, method, path):
    status, answer = service.json(method, path)
    assert status == 404
    assert answer["error"]


def test_queued_job_runs_and_keeps_its_plan(service):
    job = small_job("queued", 11)
    status, headers, answer = service.request("POST", "/v1/jobs", job)
    assert status == 202
    accepted = json.loads(answer)
    assert accepted["state"] == "queued" and re.fullmatch(r"[0-9a-f]{32}", accepted["id"])
    assert headers["location"] == "/v1/jobs/" + accepted["id"] == accepted["href"]
    done = service.wait_for(accepted["id"])
    assert done["state"] == "done" and done["plan"] == accepted["href"] + "/plan"
    progress = done["progress"]
    assert progress["strategies_started"] >= 1 and progress["best_bars"] >= 1 and progress["text"]
    status, plan = service.json("GET", done["plan"])
    assert status == 200
    _, _, now = service.request("POST", "/v1/solve", job)
    assert without_timings(plan) == without_timings(now)
    status, headers, csv = service.request("GET", done["plan"] + "?format=csv")
    assert status == 200 and headers["content-type"].startswith("text/csv") and csv.startswith(b"bar,piece,")
    status, _ = service.json("GET", done["plan"] + "?format=docx")
    assert status == 400


def test_job_warnings_name_the_pieces_left_out(service):
    status, accepted = service.json("POST", "/v1/jobs", {"pieces": [{"length": 7000, "label": "W4 side"},
                                                                    {"length": 100}],
                                                         "stock": [{"length": 6000}]})
    assert status == 202
    done = service.wait_for(accepted["id"])
    assert any("W4 side" in w and "longer than every stock bar" in w for w in done["warnings"]), done


def test_delete_stops_a_running_job_with_its_best_plan():
    with Service("--workers", "1", "--queue", "2") as s:
        status, running = s.json("POST", "/v1/jobs", long_job())
        assert status == 202
        status, waiting = s.json("POST", "/v1/jobs", long_job("waiting"))
        assert status == 202
        s.wait_for(running["id"], states=("running",))
        # A queued job leaves the queue without a plan.
        status, stopped = s.json("DELETE", "/v1/jobs/" + waiting["id"])
        assert status == 200 and stopped["state"] == "stopped" and "plan" not in stopped
        status, answer = s.json("GET", "/v1/jobs/" + waiting["id"] + "/plan")
        assert status == 409 and answer["state"] == "stopped"
        # A running one has no plan until it ends, then ends with its best one
        # (once a strategy has found one).
        deadline = time.monotonic() + 120 * SLOW
        while (s.json("GET", "/v1/jobs/" + running["id"])[1]["progress"] or {}).get("best_bars", -1) < 1:
            assert time.monotonic() < deadline
            time.sleep(0.1)
        status, answer = s.json("GET", "/v1/jobs/" + running["id"] + "/plan")
        assert status == 409 and answer["state"] == "running"
        start = time.monotonic()
        status, stopped = s.json("DELETE", "/v1/jobs/" + running["id"])
        assert time.monotonic() - start < 20 * SLOW
        assert status == 200 and stopped["state"] == "stopped", stopped
        status, headers, plan = s.request("GET", stopped["plan"])
        assert status == 200 and headers["segra-job-state"] == "stopped"
        assert json.loads(plan)["totals"]["pieces_placed"] > 0


def test_finished_jobs_are_dropped_after_their_time_and_count():
    with Service("--workers", "1", "--keep-seconds", "1", "--keep-jobs", "2") as s:
        ids = []
        for k in range(3):
            status, accepted = s.json("POST", "/v1/jobs", small_job("keep%d" % k, k, pieces=3))
            assert status == 202
            s.wait_for(accepted["id"])
            ids.append(accepted["id"])
        # The count: the oldest of three goes once the third has ended.
        assert s.json("GET", "/v1/jobs/" + ids[0])[0] == 404
        assert s.json("GET", "/v1/jobs/" + ids[2])[0] == 200
        # The time: all gone a moment later, without another request.
        time.sleep(2.5)
        assert s.json("GET", "/v1/health")[1]["kept"] == 0
        assert s.json("GET", "/v1/jobs/" + ids[2])[0] == 404


def test_run_settings_of_the_service_override_the_jobs():
    # The job asks for two minutes; the service allows one second.
    with Service("--workers", "1", "--time-limit", "1") as s:
        start = time.monotonic()
        status, headers, plan = s.request("POST", "/v1/solve", long_job())
        assert status == 200
        assert time.monotonic() - start < 60 * SLOW
        assert json.loads(plan)["totals"]["pieces_placed"] > 0


def test_health_version_and_page(tmp_path):
    page = tmp_path / "segra.html"
    page.write_text("<!doctype html><title>segra</title>")
    with Service("--workers", "3", "--queue", "5", "--page", str(page)) as s:
        status, health = s.json("GET", "/v1/health")
        assert status == 200
        assert health["status"] == "ok" and health["workers"] == 3 and health["queue"] == 5
        status, version = s.json("GET", "/v1/version")
        assert status == 200 and version["name"] == "segra" and version["plan_format_version"] == 2
        code, out, _ = tool("--version")
        assert out.decode().strip() == version["version"]
        status, headers, body = s.request("GET", "/")
        assert status == 200 and headers["content-type"].startswith("text/html")
        assert body == page.read_bytes()


def test_body_over_the_limit_is_413_and_the_connection_ends():
    with Service("--max-body", "2000") as s:
        big = json.dumps(small_job("big", 1, pieces=100)).encode()
        assert len(big) > 2000
        status, answer = s.json("POST", "/v1/solve", big)
        assert status == 413 and "2000 bytes" in answer["error"]
        # Sent in chunks, with no length to refuse at once.
        c = s.connection()
        c.putrequest("POST", "/v1/jobs")
        c.putheader("Transfer-Encoding", "chunked")
        c.endheaders()
        # The service may answer and close as soon as the limit is passed,
        # before the rest is sent: the client then meets a closed pipe, and
        # its socket may even drop the answer on the reset that follows.
        cut_short = False
        try:
            for k in range(0, len(big), 500):
                part = big[k:k + 500]
                c.send(b"%x\r\n%s\r\n" % (len(part), part))
            c.send(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            cut_short = True
        try:
            r = c.getresponse()
            assert r.status == 413
            assert r.getheader("Connection") == "close"
        except (ConnectionResetError, http.client.RemoteDisconnected):
            assert cut_short, "the service dropped a request it had read whole"
        c.close()
        # A small one still passes.
        assert s.request("POST", "/v1/solve", small_job("fits", 1, pieces=2))[0] == 200


def read_until_closed(sock, seconds):
    """What the service sends until it closes the connection (None if it does not in time)."""
    sock.settimeout(seconds)
    data = b""
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return data
            data += chunk
    except ConnectionResetError:
        return data
    except socket.timeout:
        return None


def test_slow_client_is_dropped_after_the_read_timeout():
    with Service("--read-timeout", "2") as s:
        sock = socket.create_connection(("127.0.0.1", s.port))
        body = json.dumps(small_job("slow", 1)).encode()
        sock.sendall(b"POST /v1/solve HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(body))
        start = time.monotonic()
        answer = b""
        # One byte a second; the whole body would take minutes.
        for byte in body[:60]:
            try:
                sock.send(bytes([byte]))
            except (BrokenPipeError, ConnectionResetError):
                break
            answer = read_until_closed(sock, 1.0)
            if answer is not None:
                break
        if answer is None:
            answer = read_until_closed(sock, 10)
        took = time.monotonic() - start
        sock.close()
        assert answer is not None and answer.startswith(b"HTTP/1.1 408"), answer
        assert took < 2 + 10 * SLOW, took
        # Others are served meanwhile and after.
        assert s.request("GET", "/v1/health")[0] == 200


@pytest.mark.parametrize("header, status", [(None, 401), ("Bearer wrong-token", 401), ("Basic c2VncmE=", 401),
                                            ("Bearer s3cret-Token_42", 401), ("Bearer s3cret-Token_42xx", 401),
                                            ("Bearer s3cret-Token_42x", 200), ("bearer s3cret-Token_42x", 200)])
def test_token_guards_the_jobs(header, status):
    token = "s3cret-Token_42x"
    with Service(token=token) as s:
        headers = {"Authorization": header} if header else {}
        got, answer_headers, body = s.request("POST", "/v1/solve", small_job("t", 1), headers=headers, token=False)
        assert got == status, body
        if status == 401:
            assert answer_headers["www-authenticate"].startswith("Bearer")
            # Nothing behind the token answers without it.
            assert s.request("GET", "/v1/jobs/nope", headers=headers, token=False)[0] == 401
            assert s.request("DELETE", "/v1/jobs/nope", headers=headers, token=False)[0] == 401
        # Health, version and the description stay open.
        assert s.request("GET", "/v1/health", token=False)[0] == 200
        assert s.request("GET", "/v1/openapi.json", token=False)[0] == 200
        s.stop()
        assert token not in s.stderr()


@pytest.mark.parametrize("args, message", [
    (["--listen", "localhost"], "--listen: must be HOST:PORT"),
    (["--listen", "127.0.0.1:99999"], "--listen: the port must be a number from 0 to 65535"),
    (["--listen", "::1:80"], "--listen: an IPv6 address goes in brackets"),
    (["--time-limit", "soon"], "--time-limit: "),
    (["--effort", "0"], "--effort: "),
    (["--token-file", "/nonexistent/token"], "--token-file: /nonexistent/token: cannot be read"),
    (["--page", "/nonexistent/page.html"], "--page: /nonexistent/page.html: cannot be read"),
])
def test_bad_options_end_with_status_2(args, message):
    code, _, err = tool("serve", *args)
    assert code == 2
    assert message in err, err


def test_empty_token_file_is_refused(tmp_path):
    path = tmp_path / "token"
    path.write_text("\n")
    code, _, err = tool("serve", "--token-file", str(path))
    assert code == 2 and "holds no token" in err


def test_access_log_has_one_line_per_request(service):
    # Each request carries a mark, so lines of earlier tests' requests that
    # trail their answers are not counted.
    mark = "logmark%d" % os.getpid()
    service.request("GET", "/v1/health?" + mark)
    service.request("POST", "/v1/solve?format=csv&" + mark, small_job("logged", 2))
    # A path with a control character cannot start a forged line.
    sock = socket.create_connection(("127.0.0.1", service.port))
    sock.sendall(b"GET /v1/jobs/" + mark.encode() +
                 b"\x1b[2Kforged HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    assert read_until_closed(sock, 30).startswith(b"HTTP/1.1 404")
    sock.close()

    # A line is written once its answer has gone out, so it may trail the answer.
    def marked():
        return [line for line in service.stderr().splitlines() if mark in line]
    deadline = time.monotonic() + 10 * SLOW
    while len(marked()) < 3 and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)  # long enough for a second line of the same request to show
    lines = marked()
    assert len(lines) == 3, lines
    pattern = r'^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ 127\.0\.0\.1 "(GET|POST) \S+" \d{3} \d+ bytes (\d+|-) ms$'
    for line in lines:
        assert re.match(pattern, line), line
    assert any('"POST /v1/solve?format=csv&%s" 200 ' % mark in line for line in lines), lines
    assert any('"GET /v1/jobs/%s\\x1b[2Kforged" 404 ' % mark in line for line in lines), lines
