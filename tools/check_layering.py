#!/usr/bin/env python3
"""Checks the include layering of the source tree; prints each violation and exits 1 if any.

    python3 tools/check_layering.py [ROOT]

ROOT defaults to the repository this script lives in. Each violation is printed as
"file:line: includes X (rule)". Only includes of the tree's own folders are looked at (system and
package headers pass); tests/ and bench/ are not checked, since a stand-in's tests read its insides.
"""

import pathlib
import re
import sys

# The folders of the one app library, and what builds on it.
APP_LIBRARY = ("foundation", "account", "rooms", "engine", "games", "lobby")
APP_FOLDERS = APP_LIBRARY + ("scene", "app")
TREE_FOLDERS = ("platform", "cards", "slotkit") + APP_FOLDERS + ("tests", "bench", "tools")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}

# The internal headers of each stand-in: only files of the same platform/ folder include them.
# Every other header of a platform/ folder is public.
INTERNAL_HEADERS = {
    "platform/cloud": {
        "AccessRules.h": "the rule evaluation behind Database and Storage; callers see refusals only",
        "AccountStore.h": "the auth tables of the backend file; reached through Auth and Backend",
        "BackendCore.h": "state shared by a Backend and its clients; Backend.h is the handle",
        "ClientCore.h": "one connection's queue, db connection and user; Client.h is the handle",
        "CloudPath.h": "path and id parsing the requests share; callers pass plain texts",
        "FaultInjector.h": "the fault gate; tests inject faults through Backend and CloudTypes' FaultRule",
        "IssuerScope.h": "hands completions to the issuing Player; part of the request machinery",
        "NodeStore.h": "the database's row-per-leaf SQL layout",
        "PasswordHasher.h": "password hashing stays inside the auth side",
        "SqliteDb.h": "the SQLite layer; the storage engine is not part of the interface",
        "TokenSigner.h": "token signing and keys; callers mint tokens through Backend",
        "WorkQueue.h": "the worker thread of a client connection",
        "WriteGroup.h": "the group commit of queued writes; callers issue writes through Database",
    },
    "platform/sdk": {
        "SdkWorker.h": "the worker thread the stand-ins complete on; callers see only their completions",
    },
    "platform/web": {
        "WebCodec.h": "digests, Base64 and form bodies of the transports and the service stand-in",
        "TransportWorkers.h": "the per-request worker threads of the two transports",
    },
    "platform/realtime": {
        "StreamMessage.h": "the wire form of requests and queued callbacks, shared only by the service and its client",
    },
    "platform/tween": {
        "TweenEngine.h": "the per-Player engine; tweens are made and driven through Tween.h and Tweens.h",
        "TweenNode.h": "the shared state behind tween handles; the library's own sources only",
    },
}

# (layer, rule text, may include?) for a file's folder; the first layer whose prefix matches wins.
RULES = [
    ("platform/", "platform/ includes only platform/", lambda inc: inc.startswith("platform/")),
    (
        "cards/",
        "cards/ includes only cards/, platform/core and platform/l10n",
        lambda inc: inc.startswith(("cards/", "platform/core/", "platform/l10n/")),
    ),
    (
        "foundation/kit/",
        "foundation/kit/ includes only itself and platform/",
        lambda inc: inc.startswith(("foundation/kit/", "platform/")),
    ),
    (
        "slotkit/",
        "slotkit/ includes only itself, foundation/kit/ and platform/",
        lambda inc: inc.startswith(("slotkit/", "foundation/kit/", "platform/")),
    ),
    (
        "scene/",
        "scene/ builds on the app library, never on app/",
        lambda inc: not inc.startswith(("app/", "tests/", "bench/", "tools/")),
    ),
    (
        "app/",
        "app/ includes no tests, benchmarks or tools",
        lambda inc: not inc.startswith(("tests/", "bench/", "tools/")),
    ),
]
for _folder in APP_LIBRARY:
    RULES.append(
        (
            _folder + "/",
            "the app library includes nothing of scene/ or app/",
            lambda inc: not inc.startswith(("scene/", "app/", "tests/", "bench/", "tools/")),
        )
    )

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def project_include(root, src, bracket, name):
    """The include as a path relative to root when it names a file of the tree; None otherwise."""
    if bracket == '"':
        local = (src.parent / name).resolve()
        try:
            rel = local.relative_to(root)
        except ValueError:
            rel = None
        if rel is not None and local.is_file():
            return rel.as_posix()
    norm = pathlib.PurePosixPath(name)
    if norm.parts and norm.parts[0] in TREE_FOLDERS and ".." not in norm.parts:
        return norm.as_posix()
    return None


def rule_of(rel):
    for prefix, text, allowed in RULES:
        if rel.startswith(prefix):
            return text, allowed
    return None, None


def internal_reason(inc):
    folder, _, header = inc.rpartition("/")
    return INTERNAL_HEADERS.get(folder, {}).get(header)


def check_file(root, path):
    rel = path.relative_to(root).as_posix()
    text, allowed = rule_of(rel)
    problems = []
    for n, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        inc = project_include(root, path, m.group(1), m.group(2))
        if inc is None:
            continue
        if allowed is not None and not allowed(inc):
            problems.append(f"{rel}:{n}: includes {inc} ({text})")
            continue
        reason = internal_reason(inc)
        own_folder = inc.rpartition("/")[0]
        if reason and not rel.startswith(own_folder + "/"):
            problems.append(f"{rel}:{n}: includes {inc} (internal to {own_folder}: {reason})")
    return problems


def check_tree(root):
    root = pathlib.Path(root).resolve()
    problems = []
    for top in ("platform", "cards", "slotkit") + APP_FOLDERS:
        base = root / top
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                problems += check_file(root, path)
    return problems


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[1]
    if not (root / "platform").is_dir():
        print(f"{root}: no platform/ folder here; give the source tree", file=sys.stderr)
        return 2
    problems = check_tree(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layering violation(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
