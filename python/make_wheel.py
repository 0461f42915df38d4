"""Packs the built package folder (extension, Python files, stubs) as a wheel.

Written with the standard library alone, so no build backend has to be
installed: a wheel is a zip file with a dist-info folder whose RECORD lists
every file with its SHA-256.

    python3 make_wheel.py --package build/python/segra --version 0.1.0 --out build/python
"""

import argparse
import base64
import hashlib
import os
import sys
import sysconfig
import zipfile


def tag():
    """The interpreter, ABI and platform this build's extension is for."""
    interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{interpreter}-{interpreter}-{platform}"


def digest(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--package", required=True, help="the built package folder (segra/)")
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True, help="folder the wheel is written to")
    args = parser.parse_args()

    name = os.path.basename(os.path.normpath(args.package))
    files = []
    for entry in sorted(os.listdir(args.package)):
        path = os.path.join(args.package, entry)
        if os.path.isfile(path) and not entry.endswith(".pyc"):
            with open(path, "rb") as f:
                files.append((f"{name}/{entry}", f.read()))
    if not any(".so" in arcname for arcname, _ in files):
        sys.exit(f"{args.package}: no compiled extension in it; build the module first")

    dist_info = f"{name}-{args.version}.dist-info"
    metadata = (f"Metadata-Version: 2.1\nName: {name}\nVersion: {args.version}\n"
                f"Summary: Plans how to cut stock bars into ordered pieces with the least waste\n"
                f"Requires-Python: =={sys.version_info.major}.{sys.version_info.minor}.*\n")
    wheel = (f"Wheel-Version: 1.0\nGenerator: segra make_wheel.py\nRoot-Is-Purelib: false\n"
             f"Tag: {tag()}\n")
    files.append((f"{dist_info}/METADATA", metadata.encode()))
    files.append((f"{dist_info}/WHEEL", wheel.encode()))
    record = "".join(f"{arcname},{digest(data)},{len(data)}\n" for arcname, data in files)
    record += f"{dist_info}/RECORD,,\n"
    files.append((f"{dist_info}/RECORD", record.encode()))

    os.makedirs(args.out, exist_ok=True)
    target = os.path.join(args.out, f"{name}-{args.version}-{tag()}.whl")
    # Written beside the target and renamed, so that a failed run leaves no half wheel.
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for arcname, data in files:
            info = zipfile.ZipInfo(arcname, date_time=(1980, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if arcname.endswith(".so") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(partial, target)
    print(target)


if __name__ == "__main__":
    main()
