#!/usr/bin/env python3
"""Types a command line into an interactive bash on a terminal, presses Tab (twice, for a
list of candidates) and prints what the terminal then shows, as a person would see it. The
shell starts from the given files only (sourced in order, no profile or bashrc).
Usage: press_tab.py TABS TYPED FILE..."""

import os
import pty
import select
import shlex
import signal
import sys
import tempfile
import time

PROMPT = "tab-test$ "


def read_until(fd, wanted, seconds, quiet=None):
    """What the terminal shows until wanted appears, or nothing more came for quiet seconds,
    or seconds passed."""
    seen = b""
    deadline = time.monotonic() + seconds
    last = time.monotonic()
    while time.monotonic() < deadline:
        if quiet is not None and time.monotonic() - last > quiet:
            break
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
            last = time.monotonic()
            if wanted is not None and wanted in seen:
                break
    return seen


def main():
    tabs, typed, sourced = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    rc = tempfile.NamedTemporaryFile("w", suffix=".bashrc", delete=False)
    with rc:
        for name in sourced:
            rc.write(f"source {shlex.quote(name)}\n")
        rc.write(f"PS1={shlex.quote(PROMPT)}\n")
        # Every candidate listed at once, never a pager or a question.
        rc.write("bind 'set page-completions off'\nbind 'set completion-query-items 0'\n")
    env = {"HOME": os.environ.get("HOME", "/"), "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "TERM": "dumb", "LC_ALL": "C.UTF-8"}
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe("bash", ["bash", "--noprofile", "--rcfile", rc.name, "-i"], env)
    try:
        shown = talk(fd, typed, tabs)
    finally:
        # A shell that did not end on its own (no prompt came) is ended here.
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.unlink(rc.name)
    print(typed + shown)


def talk(fd, typed, tabs):
    if PROMPT.encode() not in read_until(fd, PROMPT.encode(), 10):
        sys.exit("no prompt from bash")
    os.write(fd, typed.encode())
    read_until(fd, typed.encode(), 2)
    shown = b""
    for _ in range(tabs):
        os.write(fd, b"\t")
        shown += read_until(fd, None, 3, quiet=0.3)
    # Ctrl+U drops the line, then the shell ends.
    os.write(fd, b"\x15exit\n")
    read_until(fd, None, 2, quiet=0.3)
    return shown.decode(errors="replace").replace("\r", "")


if __name__ == "__main__":
    main()
