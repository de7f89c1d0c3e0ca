#!/usr/bin/env python3
"""A new user's first hour, on the program as users run it.

Starts the program in its own X server with a window manager, with an empty
HOME and a fresh copy of its program folder, and drives it with real mouse
and key input (xdotool) through the steps a new user takes. The program is
built with the journey hook (QV_JOURNEY), which tells the driver where the
board's squares, the buttons and the menu commands are, and what the program
shows. Every step leaves a screenshot in the output folder.

The journey fails when the program dies, stops answering (a hang), prints a
sanitizer or runtime-error report, or a window a step waits for does not
come up.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from contextlib import contextmanager

# Menu commands, as the room menus number them.
NEW_GAME = 40007
LOAD = 40014
SAVE = 40013
LOBBY = 40207
EXIT = 40011
TAKE_BACK = 40018

# Rooms, as the program numbers them.
ROOM_LOBBY = 0
ROOM_GAME = 1

REPORT_PATTERNS = re.compile(
    r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|"
    r"==\d+== (Invalid|Conditional|Syscall param|Mismatched)|"
    r"malloc\(\): |free\(\): |double free|corrupted|Segmentation fault")


class JourneyFailed(Exception):
    pass


def which(name):
    path = shutil.which(name)
    if path is None:
        raise JourneyFailed(f"{name} is not installed")
    return path


class Journey:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.work = tempfile.mkdtemp(prefix="qv_journey_")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.folder = os.path.join(self.work, "program")
        self.socket_path = os.path.join(self.work, "hook")
        self.log_path = os.path.join(self.out, "program.log")
        self.processes = []
        self.program = None
        self.display = None
        self.shots = 0
        self.steps = []
        self.started = time.monotonic()
        self.tag = f"[journey {args.leg[0]}]" if args.leg else "[journey]"

    # --- the machine ----------------------------------------------------------

    def make_program_folder(self):
        """The program folder as the build lays it out, with the programs
        under test in place of the build's own."""
        shutil.copytree(self.args.program_folder, self.folder, symlinks=True)
        for program in self.args.program:
            target = os.path.join(self.folder, os.path.basename(program))
            if os.path.lexists(target):
                os.remove(target)
            shutil.copy2(program, target)

    def start_x(self):
        read_end, write_end = os.pipe()
        # A display number asked for, or the first free one.
        asked = [f":{self.args.display}"] if self.args.display is not None else []
        xvfb = subprocess.Popen(
            [which("Xvfb")] + asked + ["-displayfd", str(write_end), "-screen", "0",
             f"{self.args.width}x{self.args.height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or xvfb.poll() is not None:
                raise JourneyFailed("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env.update({"DISPLAY": self.display, "HOME": self.home,
                         "XDG_RUNTIME_DIR": self.work, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                         "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        self.env.pop("QT_QPA_PLATFORMTHEME", None)
        openbox = subprocess.Popen([which("openbox"), "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(openbox)
        self.wait_until(lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
            capture_output=True, text=True).stdout.find("window id") >= 0
            if shutil.which("xprop") else time.sleep(1) or True, "the window manager", 20)

    def start_program(self):
        if os.path.exists(self.socket_path):
            os.remove(self.socket_path)
        env = dict(self.env)
        env["QV_JOURNEY_SOCKET"] = self.socket_path
        command = [os.path.join(self.folder, "qvtw")]
        if self.args.valgrind:
            # Memory errors only: Qt's and Mesa's own leaks are not the journey's concern.
            command = [which("valgrind"), "--error-exitcode=99", "--num-callers=30",
                       "--leak-check=no"] + command
        self.log = open(self.log_path, "ab")
        self.program = subprocess.Popen(command, cwd=self.folder, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.wait_until(lambda: os.path.exists(self.socket_path), "the program's start", 120)

    def stop(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    # --- asking and checking --------------------------------------------------

    def running(self):
        return self.program is not None and self.program.poll() is None

    def check_alive(self):
        if self.program is not None and self.program.poll() is not None:
            raise JourneyFailed(f"the program ended (exit code {self.program.returncode})")
        self.check_log()

    def check_log(self):
        with open(self.log_path, "rb") as log:
            text = log.read().decode("utf-8", "replace")
        match = REPORT_PATTERNS.search(text)
        if match:
            start = max(0, match.start() - 200)
            raise JourneyFailed("the program reported a fault:\n" + text[start:start + 3000])

    def ask(self, question, timeout=None):
        """The hook's answer. The hook answers from the main loop, so no
        answer within the time is a hang."""
        timeout = timeout or self.args.hang_seconds
        deadline = time.monotonic() + timeout
        while True:
            self.check_alive()
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                    s.settimeout(max(0.1, deadline - time.monotonic()))
                    s.connect(self.socket_path)
                    s.sendall(question.encode() + b"\n")
                    chunks = []
                    while True:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        chunks.append(chunk)
                    return b"".join(chunks).decode("utf-8", "replace").rstrip("\n")
            except (socket.timeout, ConnectionRefusedError, ConnectionResetError, BrokenPipeError,
                    FileNotFoundError):
                if time.monotonic() > deadline:
                    raise JourneyFailed(f"the program did not answer for {timeout} s (hung?)")
                time.sleep(0.2)

    def state(self):
        answer = {}
        for line in self.ask("state").splitlines():
            key, _, value = line.partition("=")
            answer[key] = value
        return answer

    def wait_until(self, done, what, seconds=None):
        seconds = seconds or self.args.step_seconds
        deadline = time.monotonic() + seconds
        while True:
            if done():
                return
            if time.monotonic() > deadline:
                raise JourneyFailed(f"waited {seconds} s for {what}")
            time.sleep(0.25)

    def wait_state(self, what, seconds=None, **wanted):
        last = {}

        def done():
            nonlocal last
            last = self.state()
            return all(test(last.get(key, "")) if callable(test) else last.get(key) == str(test)
                       for key, test in wanted.items())
        try:
            self.wait_until(done, what, seconds)
        except JourneyFailed as failed:
            raise JourneyFailed(f"{failed}; the program shows {last}")
        return last

    def wait_widget(self, name, seconds=None):
        place = None

        def found():
            nonlocal place
            answer = self.ask("widget " + name)
            if answer == "none":
                return False
            place = [int(v) for v in answer.split()]
            return place[2] > 0 and place[3] > 0
        self.wait_until(found, f"'{name}' to be shown", seconds)
        return place

    def wait_modal(self, title, seconds=None):
        return self.wait_state(f"the dialog '{title}'", seconds,
                               modal=lambda v: v.split("|", 1)[-1] == title)

    def wait_no_modal(self, seconds=None):
        return self.wait_state("no dialog", seconds, modal="")

    def idle_figures(self, seconds=10):
        """The program's processor share and its threads' wake-ups (voluntary
        context switches) a second, measured over the time while nobody
        touches it."""
        pid = self.program.pid

        def sample():
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            ticks = int(fields[11]) + int(fields[12])  # utime + stime
            switches = {}
            for task in os.listdir(f"/proc/{pid}/task"):
                try:
                    with open(f"/proc/{pid}/task/{task}/status") as status:
                        name = ""
                        for line in status:
                            if line.startswith("Name:"):
                                name = line.split(None, 1)[1].strip()
                            if line.startswith("voluntary_ctxt_switches"):
                                switches[(task, name)] = int(line.split()[1])
                except FileNotFoundError:
                    pass
            return ticks, switches
        ticks0, switches0 = sample()
        time.sleep(seconds)
        ticks1, switches1 = sample()
        hertz = os.sysconf("SC_CLK_TCK")
        share = 100.0 * (ticks1 - ticks0) / hertz / seconds
        by_thread = {}
        for key, count in switches1.items():
            woke = count - switches0.get(key, 0)
            if woke:
                by_thread[key[1]] = by_thread.get(key[1], 0) + woke / seconds
        return share, sum(by_thread.values()), by_thread

    # --- input ------------------------------------------------------------------

    def xdotool(self, *arguments):
        subprocess.run([which("xdotool")] + [str(a) for a in arguments], env=self.env, check=True)
        time.sleep(self.args.input_pause)

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def click_at(self, x, y):
        # No --sync: it waits for the pointer to move, and it may be there already.
        self.xdotool("mousemove", x, y)
        self.xdotool("click", "1")

    def click(self, name, seconds=None):
        # A window the window manager is still placing moves under the
        # pointer: the place must hold still before the click.
        place = self.wait_widget(name, seconds)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            time.sleep(0.2)
            again = self.wait_widget(name, seconds)
            if again == place:
                break
            place = again
        x, y, w, h = place
        self.click_at(x + w // 2, y + h // 2)

    def menu(self, command):
        """Chooses the room menu's command with the mouse, as most users do."""
        for _ in range(6):
            answer = self.ask(f"menupoint {command}")
            if answer.startswith("error") or not answer:
                raise JourneyFailed(f"menu command {command}: {answer}")
            x, y, kind = answer.split()
            self.click_at(int(x), int(y))
            if kind == "final":
                return
            time.sleep(0.3)
        raise JourneyFailed(f"menu command {command}: its menus did not open")

    def menu_keys(self, command):
        """Chooses the room menu's command by its mnemonics (Alt+letter...)."""
        keys = self.ask(f"menu {command}")
        if keys.startswith("error") or not keys:
            raise JourneyFailed(f"menu command {command}: {keys}")
        for k in keys.split():
            self.key(k)
            time.sleep(0.2)

    def square(self, name):
        answer = self.ask("square " + name)
        if answer == "none":
            raise JourneyFailed(f"square {name} is not on the screen")
        x, y = answer.split()
        return int(x), int(y)

    def click_move(self, move):
        self.click_at(*self.square(move[:2]))
        self.click_at(*self.square(move[2:4]))

    def drag_move(self, move):
        x1, y1 = self.square(move[:2])
        x2, y2 = self.square(move[2:4])
        self.xdotool("mousemove", x1, y1)
        self.xdotool("mousedown", "1")
        for i in range(1, 9):
            self.xdotool("mousemove", x1 + (x2 - x1) * i // 8, y1 + (y2 - y1) * i // 8)
        self.xdotool("mouseup", "1")

    # --- steps -----------------------------------------------------------------

    def shot(self, name):
        self.shots += 1
        path = os.path.join(self.out, f"{self.shots:03d}-{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @contextmanager
    def step(self, name, ends_program=False):
        start = time.monotonic()
        print(f"{self.tag} {name} ...", flush=True)
        try:
            yield
        except JourneyFailed as failed:
            with open(os.path.join(self.out, "failure-trace.txt"), "w") as trace:
                traceback.print_exc(file=trace)
            self.shot(name.replace(" ", "_") + "-FAILED")
            seen = ""
            try:
                seen = self.ask("list", 5)
            except JourneyFailed:
                pass
            raise JourneyFailed(f"step '{name}': {failed}\nthe program shows:\n{seen}")
        if ends_program:
            self.check_log()
        else:
            self.check_alive()
        self.shot(name.replace(" ", "_").replace("/", "-"))
        took = time.monotonic() - start
        self.steps.append((name, took))
        print(f"{self.tag} {name}: {took:.1f} s", flush=True)


def run_legs(args, legs):
    """Runs each leg as a journey of its own, side by side; their output
    comes through line by line. Fails when any leg fails."""
    started = time.monotonic()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    children = {}
    for leg in legs:
        command = [sys.executable, os.path.abspath(__file__)] + sys.argv[1:] + [
            "--leg", leg, "--out", os.path.join(args.out, leg)]
        children[leg] = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    threads = []
    output = threading.Lock()
    for leg, child in children.items():
        def relay(stream=child.stdout):
            for line in iter(stream.readline, b""):
                with output:
                    sys.stdout.write(line.decode("utf-8", "replace"))
                    sys.stdout.flush()
        thread = threading.Thread(target=relay, daemon=True)
        thread.start()
        threads.append(thread)
    failed = []
    for leg, child in children.items():
        status = child.wait()
        if status != 0:
            failed.append(f"{leg} (exit status {status})")
    for thread in threads:
        thread.join(10)
    took = time.monotonic() - started
    if failed:
        print(f"[journey] FAILED: the leg(s) {', '.join(failed)}; see {args.out}", file=sys.stderr)
        return 1
    print(f"[journey] the legs {', '.join(legs)} passed side by side in {took:.0f} s")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append", required=True,
                        help="a program of the folder under test (qvtw built with the journey "
                             "hook, the engine); each replaces the program folder's own")
    parser.add_argument("--program-folder", required=True,
                        help="a program folder laid out by the build (Data, ini files, engine)")
    parser.add_argument("--out", required=True, help="folder for the screenshots and the log")
    parser.add_argument("--fixtures", default=os.path.join(os.path.dirname(__file__), "fixtures"))
    parser.add_argument("--valgrind", action="store_true")
    parser.add_argument("--display", type=int,
                        help="the X display number to use (one leg only); without it the first "
                             "free one")
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    parser.add_argument("--hang-seconds", type=float, default=30)
    parser.add_argument("--step-seconds", type=float, default=60)
    parser.add_argument("--input-pause", type=float, default=0.05)
    parser.add_argument("--leg", action="append", choices=("play", "tour"),
                        help="a leg of the journey to take (again for more); without it every "
                             "leg, side by side, each in a folder of --out of its own")
    parser.add_argument("--pause-on-failure", type=float, default=0,
                        help="seconds to leave the program running after a failure, to look at it")
    args = parser.parse_args()
    legs = args.leg or ["play", "tour"]
    if len(legs) > 1:
        return run_legs(args, legs)
    if args.valgrind:
        args.hang_seconds *= 20
        args.step_seconds *= 20

    # The steps import this file as "journey": the same module, not a second copy
    # with a JourneyFailed of its own.
    sys.modules.setdefault("journey", sys.modules[__name__])
    import journey_steps
    journey = Journey(args)
    # A watchdog: whatever hangs, the journey ends.
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(JourneyFailed("the journey's time ran out")))
    signal.alarm(int(args.step_seconds * 40))
    try:
        journey.make_program_folder()
        journey.start_x()
        journey_steps.run(journey, legs[0])
    except JourneyFailed as failed:
        print(f"{journey.tag} FAILED: {failed}", file=sys.stderr)
        print(f"{journey.tag} screenshots and the program's output: {journey.out}", file=sys.stderr)
        if args.pause_on_failure:
            print(f"{journey.tag} the program stays on DISPLAY={journey.display}, "
                  f"QV_JOURNEY_SOCKET={journey.socket_path}", file=sys.stderr, flush=True)
            time.sleep(args.pause_on_failure)
        journey.stop()
        return 1
    finally:
        signal.alarm(0)
    journey.stop()
    total = time.monotonic() - journey.started
    print(f"{journey.tag} passed in {total:.0f} s; screenshots in {journey.out}")
    return 0


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(main())
