#!/usr/bin/env python3
"""Runs the packaged menu entries as the file managers run them, on two pictures and a folder.

Usage: file_manager_menus.py ROOT WORK
ROOT is the unpacked package; WORK a scratch folder. Run on an X display with a window manager
and with the unpacked program first on PATH. Each entry's Exec is expanded by the rules of the
program that reads it: the desktop entry and Dolphin's service menus by the freedesktop rules
for Exec lines (%F: one argument a path), Nemo's actions as Nemo does with Quote=double (each path
in double quotes, the line then split as a shell would). Window entries must show the window
they name; quick entries must write the new folder beside the pictures, named after the preset,
and leave the pictures as they were. Prints one line a check; exits 1 when any failed.
"""
import configparser
import filecmp
import os
import pathlib
import shutil
import subprocess
import sys
import time

ROOT, WORK = map(pathlib.Path, sys.argv[1:3])
failures = 0


def report(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what)
    failures += 0 if ok else 1


def shell_words(line):
    """Splits a command line as GLib's g_shell_parse_argv (which Nemo runs Exec through) does:
    POSIX quoting, where inside double quotes a backslash escapes only $ ` " \\ and newline."""
    words, word, quote, started, i = [], "", None, False, 0
    while i < len(line):
        c = line[i]
        if quote == "'":
            if c == "'":
                quote = None
            else:
                word += c
        elif quote == '"':
            if c == "\\" and i + 1 < len(line) and line[i + 1] in '$`"\\\n':
                i += 1
                word += line[i]
            elif c == '"':
                quote = None
            else:
                word += c
        elif c in "'\"":
            quote, started = c, True
        elif c == "\\" and i + 1 < len(line):
            i += 1
            word, started = word + line[i], True
        elif c.isspace():
            if started:
                words.append(word)
            word, started = "", False
        else:
            word, started = word + c, True
        i += 1
    if started:
        words.append(word)
    return words


def desktop_entry_argv(exec_line, paths):
    """An Exec value read by the freedesktop rules, %F given paths. Those rules quote as a
    shell does in double quotes, so the line splits as shell_words splits it."""
    expanded = []
    for arg in shell_words(exec_line):
        expanded += paths if arg == "%F" else [arg]
    return expanded


def nemo_argv(exec_line, paths):
    def double_quoted(path):
        return '"' + "".join("\\" + c if c in '"\\`$' else c for c in path) + '"'
    return shell_words(exec_line.replace("%F", " ".join(double_quoted(p) for p in paths)))


def read(path, group=None):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser


def window_titles(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    return {subprocess.run(["xdotool", "getwindowname", w], capture_output=True,
                           text=True).stdout.strip() for w in found}


def shows_window(argv, title):
    program = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        for _ in range(150):
            if title in window_titles(program.pid):
                return True
            if program.poll() is not None:
                print(program.stderr.read().decode(errors="replace"), file=sys.stderr)
                return False
            time.sleep(0.2)
        return False
    finally:
        program.kill()
        program.wait()


def fresh_pictures():
    folder = WORK / "menus" / "照片 's $HOME"
    shutil.rmtree(folder.parent, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, colour in (("a b.jpg", "red"), ('-"c".png', "blue")):
        subprocess.run(["convert", "-size", "120x90", "xc:" + colour, str(folder / name)],
                       check=True)
    return folder, [str(folder / "a b.jpg"), str(folder / '-"c".png')]


def preset_names():
    listed = subprocess.run(["zorvelta", "resize", "--list-presets"], capture_output=True,
                            text=True)
    return [line.split("\t")[0] for line in listed.stdout.splitlines()]


def check_quick(make_argv, preset, what):
    """Runs the quick entry on two pictures, then on their folder: the outputs go into a new
    folder named after the preset (beside the pictures; inside a chosen folder), the pictures
    stay byte for byte."""
    for chosen in ("pictures", "folder"):
        folder, pictures = fresh_pictures()
        kept = WORK / "kept"
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(folder, kept)
        done = subprocess.run(make_argv(pictures if chosen == "pictures" else [str(folder)]),
                              capture_output=True, text=True, timeout=300)
        made = folder / preset.replace("/", "-")
        outputs = sorted(p.name for p in made.glob("**/*") if p.is_file()) if made.is_dir() else []
        originals = all(filecmp.cmp(kept / pathlib.Path(p).name, p, shallow=False)
                        for p in pictures)
        report(done.returncode == 0 and len(outputs) == 2 and originals,
               f"{what} on the {chosen}: {len(outputs)} files in {made.name}/, pictures kept"
               + ("" if done.returncode == 0 else f" ({done.stderr.strip()})"))


TITLES = {"--resizer": "图片处理功能", "--composer": "真人秀加水印", "--ip": "IP地址在线查询系统"}
folder, pictures = fresh_pictures()
# Every quick entry names a preset the installed resize knows.
known_presets = preset_names()

# The desktop entry: a folder opens the resizer, pictures the composer; its actions each tool.
entry = read(ROOT / "usr/share/applications/net.zorvelta.Zorvelta.desktop", "Desktop Entry")
main_exec = entry["Desktop Entry"]["Exec"]
report(shows_window(desktop_entry_argv(main_exec, [str(folder)]), TITLES["--resizer"]),
       "desktop entry with a folder shows the resizer")
report(shows_window(desktop_entry_argv(main_exec, pictures), TITLES["--composer"]),
       "desktop entry with two pictures shows the composer")
for action in entry["Desktop Entry"]["Actions"].strip(";").split(";"):
    argv = desktop_entry_argv(entry["Desktop Action " + action]["Exec"], [])
    report(shows_window(argv, TITLES[argv[1]]), f"desktop action {action}: {TITLES[argv[1]]}")

# Dolphin's service menus.
for menu in sorted((ROOT / "usr/share/kio/servicemenus").glob("*.desktop")):
    # KIO trusts a service menu in the system's folders as it is; only a user's own menus must be
    # executable, and lintian refuses an executable bit on a file that is no program.
    report(os.access(menu, os.R_OK) and not os.access(menu, os.X_OK),
           f"{menu.name} is a plain readable file")
    parsed = read(menu, "Desktop Entry")
    head = parsed["Desktop Entry"]
    actions = head.get("Actions", "").strip(";").split(";")
    report(head.get("Type") == "Service" and head.get("MimeType", "").endswith(";")
           and all(parsed.has_section("Desktop Action " + a)
                   and {"Name", "Exec"} <= set(parsed["Desktop Action " + a]) for a in actions),
           f"{menu.name} has its fields")
    for action in parsed["Desktop Entry"]["Actions"].strip(";").split(";"):
        section = parsed["Desktop Action " + action]
        folders = "inode/directory" in parsed["Desktop Entry"]["MimeType"]
        argv = desktop_entry_argv(section["Exec"], [str(folder)] if folders else pictures)
        what = f"Dolphin {section['Name']}"
        if argv[1] == "quick-resize":
            report(argv[2] in known_presets, f"{what}: preset {argv[2]} is built in")
            check_quick(lambda paths: desktop_entry_argv(section["Exec"], paths), argv[2], what)
        else:
            report(shows_window(argv, TITLES[argv[1]]), what)

# Nemo's actions.
for action in sorted((ROOT / "usr/share/nemo/actions").glob("*.nemo_action")):
    section = read(action, "Nemo Action")["Nemo Action"]
    fields = all(k in section for k in ("Name", "Exec", "Selection"))
    report(fields and ("Extensions" in section or "Mimetypes" in section)
           and section.get("Quote") == "double", f"{action.name} has its fields")
    folders = section.get("Extensions") == "dir;"
    argv = nemo_argv(section["Exec"], [str(folder)] if folders else pictures)
    what = f"Nemo {section['Name']}"
    if argv[1] == "quick-resize":
        report(argv[2] in known_presets, f"{what}: preset {argv[2]} is built in")
        check_quick(lambda paths: nemo_argv(section["Exec"], paths), argv[2], what)
    else:
        report(shows_window(argv, TITLES[argv[1]]), what)

sys.exit(1 if failures else 0)
