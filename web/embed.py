#!/usr/bin/env python3
"""Writes segra.html: the page template with its style, scripts, the example
job and the engine module (WebAssembly inside, as base64) put in place, so
that the one file opens from disk or any static server with nothing beside it."""

import argparse
import json
import pathlib
import sys


def script_text(text: str, what: str) -> str:
    # Inside <script> the HTML parser ends the element at "</script" and
    # changes state at "<!--"; in JavaScript both can be written another way.
    text = text.replace("</script", "<\\/script").replace("<!--", "<\\!--")
    if "</script" in text.lower() or "<!--" in text:
        sys.exit(f"embed.py: {what} holds text that cannot sit inside a script element")
    return text


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--page", required=True, type=pathlib.Path, help="folder of index.html, style.css, app.js, worker.js")
    parser.add_argument("--engine", required=True, type=pathlib.Path, help="segra.js built with SINGLE_FILE")
    parser.add_argument("--example", required=True, type=pathlib.Path, help="the example job JSON")
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()

    page = args.page
    html = (page / "index.html").read_text(encoding="utf-8")
    example = json.dumps(args.example.read_text(encoding="utf-8"))
    parts = {
        "/*STYLE*/": (page / "style.css").read_text(encoding="utf-8"),
        "/*ENGINE*/": script_text(args.engine.read_text(encoding="utf-8"), "the engine"),
        "/*WORKER*/": script_text((page / "worker.js").read_text(encoding="utf-8"), "worker.js"),
        "/*EXAMPLE*/": script_text(example, "the example job"),
        "/*APP*/": script_text((page / "app.js").read_text(encoding="utf-8"), "app.js"),
    }
    for marker, text in parts.items():
        if html.count(marker) != 1:
            sys.exit(f"embed.py: index.html must hold {marker} exactly once")
        before, after = html.split(marker)
        html = before + text + after
    args.out.parent.mkdir(parents=True, exist_ok=True)
    temporary = args.out.with_suffix(".tmp")
    temporary.write_text(html, encoding="utf-8")
    temporary.replace(args.out)


if __name__ == "__main__":
    main()
