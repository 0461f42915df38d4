"""The OpenAPI document that segra serve publishes, checked against the
service: every operation it describes is called, and every answer's status,
content type and JSON body must be among those it documents."""

import json
import re
import time

import pytest

from service import SLOW, Service, long_job, small_job

TOKEN = "doc-t0ken"


def lookup(doc, ref):
    assert ref.startswith("#/"), ref
    node = doc
    for part in ref[2:].split("/"):
        node = node[part]
    return node


def deref(doc, node):
    while isinstance(node, dict) and "$ref" in node:
        node = lookup(doc, node["$ref"])
    return node


def validate(doc, schema, value, where="body"):
    """The parts of JSON Schema the document uses: $ref, type, nullable,
    required, properties, items, enum."""
    schema = deref(doc, schema)
    if value is None:
        assert schema.get("nullable", False), "%s: null where %s is expected" % (where, schema.get("type"))
        return
    kinds = {"object": dict, "array": list, "string": str, "boolean": bool,
             "integer": int, "number": (int, float)}
    kind = schema.get("type")
    if kind:
        assert isinstance(value, kinds[kind]) and not (kind in ("integer", "number") and isinstance(value, bool)), \
            "%s: %r is not %s" % (where, value, kind)
    if "enum" in schema:
        assert value in schema["enum"], "%s: %r not in %s" % (where, value, schema["enum"])
    for key in schema.get("required", []):
        assert key in value, "%s: %s is missing" % (where, key)
    for key, sub in schema.get("properties", {}).items():
        if isinstance(value, dict) and key in value:
            validate(doc, sub, value[key], where + "." + key)
    if "items" in schema:
        for k, item in enumerate(value):
            validate(doc, schema["items"], item, "%s[%d]" % (where, k))


def operation_of(doc, method, path):
    for template, item in doc["paths"].items():
        pattern = "^" + re.sub(r"\{[^}]+\}", "[^/]+", template) + "$"
        if re.match(pattern, path.split("?")[0]) and method.lower() in item:
            return template, item[method.lower()]
    raise AssertionError("%s %s is not in the document" % (method, path))


@pytest.fixture(scope="module")
def served(tmp_path_factory):
    page = tmp_path_factory.mktemp("page") / "segra.html"
    page.write_text("<!doctype html><title>segra</title>")
    # One worker and no queue: a long job makes the next one wait for nothing (429).
    with Service("--workers", "1", "--queue", "0", "--page", str(page), "--max-body", "50000",
                 token=TOKEN) as s:
        status, headers, body = s.request("GET", "/v1/openapi.json", token=False)
        assert status == 200 and headers["content-type"] == "application/json"
        yield s, json.loads(body)


def check(served, seen, method, path, body=None, token=True, expect=None):
    """Calls the service and checks the answer against the document."""
    s, doc = served
    status, headers, data = s.request(method, path, body, token=token)
    if expect is not None:
        assert status == expect, (method, path, status, data[:300])
    template, op = operation_of(doc, method, path)
    responses = op["responses"]
    assert str(status) in responses, "%s %s answered %d, which is not documented" % (method, template, status)
    response = deref(doc, responses[str(status)])
    content_type = headers.get("content-type")
    assert content_type in response.get("content", {}), \
        "%s %s %d: content type %s is not documented" % (method, template, status, content_type)
    for header in response.get("headers", {}):
        assert header.lower() in headers, "%s %s %d: header %s is missing" % (method, template, status, header)
    if content_type == "application/json":
        validate(doc, response["content"][content_type]["schema"], json.loads(data), "%s %s %d" % (method, template, status))
    seen.add((method.lower(), template))
    return status, headers, data


def test_every_answer_is_documented_and_every_operation_answers(served):
    s, doc = served
    seen = set()
    small = small_job("doc", 5)
    check(served, seen, "GET", "/", token=False, expect=200)
    check(served, seen, "GET", "/v1/health", token=False, expect=200)
    check(served, seen, "GET", "/v1/version", token=False, expect=200)
    check(served, seen, "GET", "/v1/openapi.json", token=False, expect=200)

    for fmt in ("json", "csv", "svg", "pdf", "text", "saw-list"):
        check(served, seen, "POST", "/v1/solve?format=" + fmt, small, expect=200)
    check(served, seen, "POST", "/v1/solve", b'{"pieces": [', expect=400)
    check(served, seen, "POST", "/v1/solve?format=docx", small, expect=400)
    check(served, seen, "POST", "/v1/solve", small, token=False, expect=401)
    check(served, seen, "POST", "/v1/solve", json.dumps(small_job("big", 1, pieces=5000)), expect=413)

    _, _, accepted = check(served, seen, "POST", "/v1/jobs", small, expect=202)
    job = json.loads(accepted)["id"]
    check(served, seen, "POST", "/v1/jobs", b"[]", expect=400)
    check(served, seen, "POST", "/v1/jobs", small, token=False, expect=401)
    s.wait_for(job)
    check(served, seen, "GET", "/v1/jobs/" + job, expect=200)
    check(served, seen, "GET", "/v1/jobs/" + job, token=False, expect=401)
    check(served, seen, "GET", "/v1/jobs/unknown", expect=404)
    for fmt in ("json", "csv", "svg", "pdf", "text", "saw-list"):
        check(served, seen, "GET", "/v1/jobs/%s/plan?format=%s" % (job, fmt), expect=200)
    check(served, seen, "GET", "/v1/jobs/%s/plan?paper=a0&format=pdf" % job, expect=400)
    check(served, seen, "GET", "/v1/jobs/unknown/plan", expect=404)

    # The only worker busy and no room to wait.
    _, _, accepted = check(served, seen, "POST", "/v1/jobs", long_job(), expect=202)
    running = json.loads(accepted)["id"]
    s.wait_for(running, states=("running",))
    check(served, seen, "GET", "/v1/jobs/" + running, expect=200)
    check(served, seen, "GET", "/v1/jobs/%s/plan" % running, expect=409)
    _, headers, _ = check(served, seen, "POST", "/v1/jobs", small, expect=429)
    assert int(headers["retry-after"]) >= 1
    check(served, seen, "POST", "/v1/solve", small, expect=429)
    check(served, seen, "DELETE", "/v1/jobs/" + running, expect=200)
    check(served, seen, "DELETE", "/v1/jobs/unknown", expect=404)
    check(served, seen, "DELETE", "/v1/jobs/" + running, token=False, expect=401)

    documented = {(method, template) for template, item in doc["paths"].items()
                  for method in item if method in ("get", "post", "delete", "put", "patch")}
    assert documented == seen


def test_document_names_this_version(served):
    s, doc = served
    _, version = s.json("GET", "/v1/version")
    assert doc["info"]["version"] == version["version"]
    assert doc["openapi"].startswith("3.")
