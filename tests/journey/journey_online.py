#!/usr/bin/env python3
"""Two new users play each other through the online service, each at a copy
of the program.

qvservice runs in a network namespace of its own; each copy runs on an X
server of its own with a window manager, with an empty HOME and its own
program folder (whose qv.ini names the service's configuration address),
inside a namespace of its own; the three are hosts on one bridge (this needs
root, for `ip netns`). Real mouse and key input (xdotool) takes both users
through the online room: each creates an account and lands in the lobby,
Ann says hello in the lobby chat and Bo reads it, Ann creates a rated game
that Bo joins, they play to a mate, and each sees the result; then both
disconnect, stay logged out until they connect again, and disconnect once
more. Every step leaves a screenshot of both screens in the output folder.

It fails when a program dies, stops answering, reports a fault, or a step's
window or position does not come.

Run by hand, on a release program folder built with the journey hook:

  sudo tests/journey/journey_online.py --program-folder build/release/bin \
      --program build/release/bin/qvtw --qvservice build/release/bin/qvservice \
      --out build/online-walk
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import journey  # noqa: E402
from journey import JourneyFailed  # noqa: E402

sys.modules.setdefault("journey", journey)
import journey_lan as lan  # noqa: E402
import journey_steps as steps  # noqa: E402

SERVICE = "10.231.79.3"
WEB_PORT = 22080
ROUTER_PORT = 7700
# The online room's Connect/Disconnect command.
CONNECT = 40198
# The lobby chat and offline messages windows' menu commands.
LOBBY_CHAT = 40195
OFFLINE_MESSAGES = 40247
# The new account's dialog: name, password twice, names, e-mail, country,
# birth date, and its Set button.
ACCOUNT_FIELDS = {"control5448": None, "control5449": "journey42", "control5455": "journey42",
                  "control5456": "Journey", "control5457": "Tester"}
ACCOUNT_EMAIL = "control5458"
ACCOUNT_COUNTRY = "control5461"
ACCOUNT_YEAR = "control5580"
ACCOUNT_SET = "control5447"


class Lab(lan.Lab):
    """The LAN walk's two hosts and a third for the service, all named after
    this worktree's online lab."""

    def __init__(self, tag):
        super().__init__(tag)
        self.hosts = {"a": "10.231.79.1", "b": "10.231.79.2", "s": SERVICE}


class Copy(lan.Copy):
    def make_program_folder(self):
        super().make_program_folder()
        # The service's configuration and its web host (players directory,
        # offline messages) come from the lab's service.
        ini = os.path.join(self.folder, "qv.ini")
        with open(ini) as f:
            text = f.read()
        text = text.replace("\n[web]\nwebsite=\nhost=\n",
                            f"\n[web]\nwebsite=\nhost=http://{SERVICE}:{WEB_PORT}\n")
        if f"host=http://{SERVICE}" not in text:
            raise JourneyFailed("the program folder's qv.ini has no empty [web] host to fill")
        with open(ini, "w") as f:
            f.write(text)
            f.write(f"\n[service]\nConnectURL=http://{SERVICE}:{WEB_PORT}/pxinit.php\n")


class Walk(lan.Walk):
    def __init__(self, args):
        self.args = args
        self.lab = Lab(args.lab_tag)
        self.ann = Copy(args, "Ann", self.lab.name("a"), args.first_display)
        self.bo = Copy(args, "Bo", self.lab.name("b"), args.second_display)
        self.copies = (self.ann, self.bo)
        self.steps = []
        self.service = None

    def start_service(self):
        out = os.path.abspath(self.args.out)
        ports = os.path.join(out, "service-ports")
        if os.path.exists(ports):
            os.remove(ports)
        # A new service: no accounts from an earlier walk.
        shutil.rmtree(os.path.join(out, "service-data"), ignore_errors=True)
        ini = os.path.join(out, "served-PX.ini")
        log = open(os.path.join(out, "qvservice.log"), "ab")
        self.service = subprocess.Popen(
            ["ip", "netns", "exec", self.lab.name("s"), os.path.abspath(self.args.qvservice),
             "--data", os.path.join(out, "service-data"), "--listen",
             f"{SERVICE}:{ROUTER_PORT}", "--ports-file", ports, "--web",
             f"{SERVICE}:{WEB_PORT}", "--web-px-ini", ini], stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.exists(ports):
            if time.monotonic() > deadline or self.service.poll() is not None:
                raise JourneyFailed("qvservice did not start")
            time.sleep(0.2)
        time.sleep(0.2)
        given = dict(line.split() for line in open(ports) if len(line.split()) == 2)
        with open(ini, "w") as f:
            f.write(f"[Servers]\nRouterIP0={SERVICE}\nRouterPort0={ROUTER_PORT}\n"
                    f"IRCIP0={SERVICE}\nIRCPort0={given.get('chat', '0')}\n")
            if "nat" in given:
                f.write(f"NATServerIP0={SERVICE}\nNATServerPort0={given['nat']}\n")

    # --- what a user does ------------------------------------------------------

    @staticmethod
    def enter_online_room_with_a_new_account(c):
        group, button = steps.choice_buttons(c, "choice6")
        if c.ask("widget " + button) == "none":
            c.click(group)
        c.click(button)
        c.wait_modal("First Time OnLine", 30)
        c.click("control5442")
        c.wait_widget(ACCOUNT_SET, 20)
        for control, text in ACCOUNT_FIELDS.items():
            c.click(control)
            # The name comes filled with the player's name: it is replaced.
            c.key("ctrl+a")
            c.type(text if text is not None else c.user + "Walk")
        c.click(ACCOUNT_EMAIL)
        c.type(c.user.lower() + "@example.org")
        # A country and a birth year long past, from their lists.
        for combo, key in ((ACCOUNT_COUNTRY, "Down"), (ACCOUNT_YEAR, "Home")):
            c.click(combo)
            time.sleep(0.5)
            c.key(key)
            c.key("Return")
            time.sleep(0.3)
        c.shot("new account")
        # Return in the last list may already have sent the form.
        if c.ask("widget " + ACCOUNT_SET) != "none":
            c.click(ACCOUNT_SET)
        # "Creating user successful!": OK connects.
        lan.Walk.answer(c, "OK", 40)
        c.wait_state("room 11", 90, room=11)
        steps.close_dialogs(c)

    def lobby_chat(self):
        """Ann says hello in the lobby's chat; Bo reads it. Logged in, both
        are offered their offline messages too."""
        line = "hello from Ann"
        for c in self.copies:
            offered = c.ask(f"menupoint {OFFLINE_MESSAGES}")
            if offered.startswith("error"):
                raise JourneyFailed(f"Offline Messages after the log-in: {offered}")
            if c.ask(f"widget {lan.CHAT_INPUT}") == "none":
                c.menu(LOBBY_CHAT)
            c.wait_widget(lan.CHAT_INPUT, 20)
        self.ann.click(lan.CHAT_INPUT)
        self.ann.type(line)
        self.ann.key("Return")
        for c in self.copies:
            c.wait_until(lambda c=c: line in c.ask(f"text {lan.CHAT_LIST}"),
                         "the lobby line on both sides", 20)
        self.bo.shot("lobby chat")

    def join_first_game(self, c):
        """Join is offered once the copy's pings reach the room's host (a
        probe every few seconds): the user tries again until the join
        starts."""
        c.wait_until(lambda: c.ask(f"text {lan.OPEN_GAMES}").endswith(": 1"),
                     "the game to be listed", 40)
        c.shot("listed")
        x, y, _, _ = c.wait_widget(lan.GAMES_LIST)
        deadline = time.monotonic() + 40
        while True:
            place = c.ask(f"widget {lan.JOIN}")
            # The table's windows in place of the list: the game began.
            if place == "none":
                return
            c.click_at(x + 60, y + 25)
            jx, jy, jw, jh = (int(v) for v in place.split())
            c.click_at(jx + jw // 2, jy + jh // 2)
            try:
                c.wait_until(lambda: self.boxed(c) or c.ask(f"widget {lan.JOIN}") == "none",
                             "the join to start", 8)
                return
            except JourneyFailed:
                if time.monotonic() > deadline:
                    raise

    def reconnect(self, c):
        # The other copy's leaving may have left a notice ("Server was
        # closed" when the host went); the user reads it first.
        if c.state().get("modal", "").startswith("qv::MessageBoxDialog"):
            c.shot("notice before disconnecting")
            c.click("OK")
            c.wait_until(lambda: not c.state().get("modal"), "the notice to close", 10)
        c.menu(CONNECT)
        # The question whether to leave the service; Yes.
        c.wait_until(lambda: c.ask("widget Yes") != "none", "the disconnect question", 20)
        c.shot("disconnect question")
        c.click("Yes")
        c.wait_until(lambda: c.ask(f"menupoint {lan.CREATE_GAME}").startswith("error: greyed"),
                     "the logged-out menus", 30)
        c.shot("disconnected")
        # Nothing logs the user in again behind his back.
        time.sleep(5)
        if not c.ask(f"menupoint {lan.CREATE_GAME}").startswith("error: greyed"):
            c.shot("logged in again")
            raise JourneyFailed("the copy logged in again without Connect")
        c.menu(CONNECT)
        c.wait_until(lambda: not c.ask(f"menupoint {lan.CREATE_GAME}").startswith("error: greyed"),
                     "Create Game to be offered again", 60)

    @staticmethod
    def disconnect_once_more(c):
        """After a reconnect the disconnect question comes once, and Yes
        leaves the copy logged out."""
        c.menu(CONNECT)
        c.wait_until(lambda: c.ask("widget Yes") != "none", "the disconnect question", 20)
        c.click("Yes")
        c.wait_until(lambda: c.ask(f"menupoint {lan.CREATE_GAME}").startswith("error: greyed"),
                     "the logged-out menus", 30)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if c.ask("widget Yes") != "none":
                c.shot("the question again")
                raise JourneyFailed("the disconnect question came a second time")
            time.sleep(0.5)
        c.shot("logged out")

    # --- the walk ----------------------------------------------------------------

    def walk(self):
        self.step("start qvservice and both copies",
                  lambda: [self.start_service()] + [c.start_program() for c in self.copies])
        self.step("create the players", lambda: [self.create_player(c) for c in self.copies])
        self.step("create accounts and enter the online room",
                  lambda: [self.enter_online_room_with_a_new_account(c) for c in self.copies])
        self.step("say hello in the lobby chat", self.lobby_chat)

        def rated_game():
            self.create_game(self.ann, lan.EXPERT)
            self.join_first_game(self.bo)
            # The lobby's board shows the start position too: the table's
            # Game Status window says the game is on.
            for c in self.copies:
                c.wait_state("the table", 120,
                             windows=lambda w: "Game Status" in w.split("|"))
            self.wait_game_start(120)
            self.find_colours()
        self.step("create a rated game and join it", rated_game)

        def mate():
            self.play(["f2f3", "e7e5", "g2g4", "d8h4"])
            for c in self.copies:
                c.wait_state("the mate", 20, result=lambda r: r not in ("", "0"))
                c.wait_until(lambda c=c: self.boxed(c), "the result box", 15)
                c.shot("result")
        self.step("play to a mate", mate)

        def rating():
            # The user reads the result and closes its box; the service's
            # score of the game follows in a box of its own that names the
            # new rating.
            for c in self.copies:
                if c.state().get("modal", "").endswith("|Game Over"):
                    c.click("OK")
                    c.wait_until(lambda c=c: not c.state().get("modal", "").endswith("|Game Over"),
                                 "the result box to close", 10)
                c.wait_until(lambda c=c: "your new rating is" in c.ask("list", 5).lower(),
                             "the rating change", 60)
                c.shot("rating")
                c.click("OK")
        self.step("see the rating change", rating)
        self.step("disconnect and connect again", lambda: [self.reconnect(c)
                                                           for c in self.copies])
        self.step("disconnect once more", lambda: [self.disconnect_once_more(c)
                                                   for c in self.copies])

    def run(self):
        try:
            super().run()
        finally:
            if self.service is not None:
                self.service.terminate()
                self.service.wait(10)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--program-folder", required=True)
    parser.add_argument("--qvservice", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    parser.add_argument("--hang-seconds", type=float, default=30)
    parser.add_argument("--step-seconds", type=float, default=60)
    parser.add_argument("--input-pause", type=float, default=0.05)
    lan.add_lab_arguments(parser, "online")
    parser.add_argument("--pause-on-failure", type=float, default=0,
                        help="seconds to leave the programs running after a failure")
    args = parser.parse_args()
    args.valgrind = False
    args.fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    os.makedirs(args.out, exist_ok=True)
    try:
        Walk(args).run()
    except JourneyFailed as failed:
        print(f"[online] FAILED: {failed}", file=sys.stderr)
        print(f"[online] screenshots and the programs' output: {args.out}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
