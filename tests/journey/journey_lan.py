#!/usr/bin/env python3
"""Two new users play each other over a LAN, each at a copy of the program.

Each copy runs on an X server of its own with a window manager, with an
empty HOME and its own program folder, inside a network namespace of its
own: two hosts joined by a bridge, as two machines on one LAN (this needs
root, for `ip netns`). Real mouse and key input (xdotool) takes both users
through the LAN room: a rated blitz game created by one and joined by the
other, moves, a draw, a rematch, a resignation, a training game with a
takeback, and a game whose link is pulled mid-game and plugged in again.
Every step leaves a screenshot of both screens in the output folder.

It fails when a program dies, stops answering, reports a fault, or a step's
window or position does not come.

The lesson walk (--walk lesson) takes them through a lesson instead: Ann
teaches, Bo joins as her student; she puts a knight on the teaching board and
updates her student's board; Cy, a third user, comes late to the lesson from
the Player List and finds the knight on his board; she asks a
multiple-answers quiz that Bo answers right and Cy wrong, and the lesson's
chat heads its member list "Students:".

The watching walk (--walk watch) has Ann and Bo play a rated game; after
some moves Cy picks "Watch the game" on Ann's row of the Player List, sees
their position and follows the next moves.

The simul walk (--walk simul) has a third user, Cy, on a third host: Ann
invites two opponents to a simultaneous exhibition from the room's menu, Bo
and Cy join it from the Games page, Ann starts it, plays a move on each board
switching between them in the Simultaneous Games window, both answer, and Bo
resigns his board.

The simul walk takes about 70 s and runs in ./test after the journey when
./test runs as root. The games walk is run by hand (about five minutes, most
of it the link's outage, which must outlast what a session bears), on a
release program folder built with the journey hook:

  sudo tests/journey/journey_lan.py --program-folder build/release/bin \
      --program build/release/bin/qvtw --out build/lan-walk
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import journey  # noqa: E402
from journey import JourneyFailed  # noqa: E402

sys.modules.setdefault("journey", journey)
import journey_steps as steps  # noqa: E402

ROOM_LAN = 16
CREATE_GAME = 40047
TAKE_BACK = 40018
OFFER_DRAW = 40024
RESIGN = 40025
REMATCH = 40196
IN_GAME_CHAT = 40054
PLAYER_LIST = 40192
# The in-game chat window's input line and chat list, and its member list
# with the label over it.
CHAT_INPUT = "control4056"
CHAT_LIST = "control4050"
MEMBERS = "control4054"
MEMBERS_LABEL = "control4052"
# The Player List's list of the players here.
PLAYERS = "onlinePlayersList"
# The Create game window's controls.
GAME_MODE = "control3069"
CREATE = "control3082"
# The Competition List's Games page.
JOIN = "control5463"
GAMES_LIST = "control4012"
OPEN_GAMES = "control4015"
# Game mode list rows.
EXPERT = 0
TRAINING = 1
TEACHING = 2
# The teacher's board (dialog 224): the white knight tool, "Update Students'
# Board" and "Multiple Answers Quiz".
TEACH_BOARD = "224"
WHITE_KNIGHT = "30405"
UPDATE_STUDENTS = "2226"
QUIZ = "2227"
# The Simultaneous Game window: the opponents' number, "Send invitation",
# the opponents who came, the countdown and "Start"; the room's commands that
# open it and the list of the exhibition's boards.
CREATE_SIMUL = 40232
SIMUL_GAMES = 40235
SIMUL_OPPONENTS = "control5523"
SIMUL_INVITE = "control6011"
SIMUL_JOINED = "control5483"
SIMUL_COUNTDOWN = "control5485"
SIMUL_START = "control6012"
SIMUL_LIST_TITLE = "Simultaneous Games"


def run(command, check=True):
    return subprocess.run(command, check=check, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)


class Lab:
    """Two hosts, each a network namespace with one veth link to a bridge in
    a hub namespace; no default route, so the limited broadcast has a route
    of its own, as in the tests' namespace lab."""

    def __init__(self, tag="qvjl"):
        # The namespaces carry the tag and this run's process id, so walks
        # started side by side (or left by a killed run) never share a name.
        self.tag = tag
        self.prefix = f"{tag}-{os.getpid()}"
        self.hosts = {"a": "10.231.78.1", "b": "10.231.78.2"}

    def add_host(self, host, address):
        self.hosts[host] = address

    def name(self, host):
        return f"{self.prefix}-{host}"

    def build(self):
        if os.geteuid() != 0:
            raise JourneyFailed("the LAN walk-through needs root for its network namespaces")
        # Labs of walk-throughs that were killed go first.
        listed = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
        for line in listed.splitlines():
            name = line.split()[0] if line.split() else ""
            if name.startswith(self.tag + "-"):
                pid = name[len(self.tag) + 1:].split("-")[0]
                if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
                    run(["ip", "netns", "del", name], check=False)
        hub = self.name("hub")
        run(["ip", "netns", "add", hub])
        run(["ip", "-n", hub, "link", "add", "br0", "type", "bridge"])
        run(["ip", "-n", hub, "link", "set", "br0", "up"])
        for host, address in self.hosts.items():
            ns = self.name(host)
            run(["ip", "netns", "add", ns])
            run(["ip", "-n", hub, "link", "add", f"e{host}", "type", "veth", "peer", "name",
                 "eth0", "netns", ns])
            run(["ip", "-n", hub, "link", "set", f"e{host}", "master", "br0", "up"])
            run(["ip", "-n", ns, "link", "set", "lo", "up"])
            run(["ip", "-n", ns, "addr", "add", f"{address}/24", "dev", "eth0"])
            run(["ip", "-n", ns, "link", "set", "eth0", "up"])
            run(["ip", "-n", ns, "route", "add", "255.255.255.255/32", "dev", "eth0"])
        time.sleep(1)

    def unplug(self, host):
        run(["ip", "-n", self.name(host), "link", "set", "eth0", "down"])

    def plug(self, host):
        ns = self.name(host)
        run(["ip", "-n", ns, "link", "set", "eth0", "up"])
        run(["ip", "-n", ns, "route", "replace", "255.255.255.255/32", "dev", "eth0"])

    def tear_down(self):
        for host in list(self.hosts) + ["hub"]:
            ns = self.name(host)
            pids = subprocess.run(["ip", "netns", "pids", ns], capture_output=True,
                                  text=True).stdout.split()
            for pid in pids:
                try:
                    os.kill(int(pid), 9)
                except (ProcessLookupError, ValueError):
                    pass
            run(["ip", "netns", "del", ns], check=False)


class Copy(journey.Journey):
    """One user's copy of the program, started inside its host's namespace;
    its X server and window manager stay outside (the program reaches the
    server by its socket file)."""

    def __init__(self, args, user, namespace, display=None):
        copy_args = argparse.Namespace(**vars(args))
        # The X display of this copy; None takes the first free one.
        copy_args.display = display
        copy_args.out = os.path.join(args.out, user.lower())
        copy_args.leg = [user.lower()]
        super().__init__(copy_args)
        self.user = user
        self.namespace = namespace

    def start_program(self):
        if os.path.exists(self.socket_path):
            os.remove(self.socket_path)
        env = dict(self.env)
        env["QV_JOURNEY_SOCKET"] = self.socket_path
        self.log = open(self.log_path, "ab")
        self.program = subprocess.Popen(
            ["ip", "netns", "exec", self.namespace, os.path.join(self.folder, "qvtw")] +
            list(getattr(self, "words", ())),
            cwd=self.folder, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_until(lambda: os.path.exists(self.socket_path), "the program's start", 120)


def add_lab_arguments(parser, tag):
    """The options that keep one walk apart from others on the machine."""
    parser.add_argument("--first-display", type=int,
                        help="the X display of the first copy (the first free one without it)")
    parser.add_argument("--second-display", type=int,
                        help="the X display of the second copy (the next free one without it)")
    parser.add_argument("--third-display", type=int,
                        help="the X display of the third copy, where a walk has one")
    parser.add_argument("--lab-tag", default=tag,
                        help="the start of the walk's network namespace names")


class Walk:
    # The copies whose boards follow every move played; None: all of them.
    followers = None
    # What the walk's own lines begin with.
    tag = "[lan]"

    def __init__(self, args):
        self.args = args
        self.lab = Lab(args.lab_tag)
        self.ann = Copy(args, "Ann", self.lab.name("a"), args.first_display)
        self.bo = Copy(args, "Bo", self.lab.name("b"), args.second_display)
        self.copies = (self.ann, self.bo)
        if getattr(args, "walk", None) in ("lesson", "watch", "simul"):
            # A third user: the late student, the watcher, or a second opponent.
            self.lab.add_host("c", "10.231.78.3")
            self.cy = Copy(args, "Cy", self.lab.name("c"), args.third_display)
            self.copies = (self.ann, self.bo, self.cy)
        self.steps = []

    def step(self, name, action):
        start = time.monotonic()
        print(f"{self.tag} {name} ...", flush=True)
        try:
            action()
        except JourneyFailed as failed:
            seen = []
            for c in self.copies:
                c.shot(name.replace(" ", "_") + "-FAILED")
                try:
                    seen.append(f"{c.user}: {c.state()}\n{c.ask('list', 5)}")
                except JourneyFailed:
                    seen.append(f"{c.user}: no answer")
            raise JourneyFailed(f"step '{name}': {failed}\n" + "\n".join(seen))
        for c in self.copies:
            c.check_alive()
            c.shot(name.replace(" ", "_"))
        took = time.monotonic() - start
        self.steps.append((name, took))
        print(f"{self.tag} {name}: {took:.1f} s", flush=True)

    # --- what a user does ------------------------------------------------------

    @staticmethod
    def player_name(c):
        """The name the other users see the user by."""
        return c.user

    @staticmethod
    def create_player(c):
        steps.PLAYER = c.user
        steps.create_player(c)

    @staticmethod
    def enter_lan_room(c):
        steps.enter_room(c, "choice14", ROOM_LAN)
        steps.close_dialogs(c)
        c.wait_widget("Competition List", 30)

    @staticmethod
    def create_game(c, mode):
        # Create Game is offered once the LAN lobby is joined.
        c.wait_until(lambda: not c.ask(f"menupoint {CREATE_GAME}").startswith("error: greyed"),
                     "Create Game to be offered", 40)
        if c.ask(f"widget {CREATE}") == "none":
            c.menu(CREATE_GAME)
        c.wait_widget(CREATE, 20)
        # The game mode: Expert (rated) or Training, picked from its list.
        c.click(GAME_MODE)
        time.sleep(0.5)
        c.key("Home")
        for _ in range(mode):
            c.key("Down")
        c.key("Return")
        time.sleep(0.3)
        c.click(CREATE)

    def join_first_game(self, c):
        c.wait_until(lambda: c.ask(f"text {OPEN_GAMES}").endswith(": 1"), "the game to be listed",
                     40)
        # A notice still up (the last game's server closed) is read and closed first.
        if self.boxed(c):
            c.shot("notice")
            c.click("OK")
            c.wait_until(lambda: not self.boxed(c), "the notice to close", 10)
        # The game's row, under the list's header, then Join.
        c.shot("listed")
        x, y, _, _ = c.wait_widget(GAMES_LIST)
        c.click_at(x + 60, y + 25)
        c.click(JOIN)

    def wait_game_start(self, seconds=60, copies=None):
        for c in copies or self.copies:
            c.wait_state("the new game on the board", seconds, plies="0", result="0",
                         fen=lambda f: f.startswith("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"))

    def play(self, moves_by_colour):
        """Moves each side's listed moves in turn, each with the mouse on the
        board of the user whose turn it is; both boards must follow."""
        for move in moves_by_colour:
            plies = int(self.ann.state().get("plies", "0"))
            white_to_move = steps.side_to_move(self.ann.state()) == "w"
            c = self.white if white_to_move else self.black
            # A user looks at the opponent's move before answering it; a
            # piece dragged while the board still shows that move's slide
            # does not go.
            self.play_on(c, move, plies)
            for other in self.followers or self.copies:
                other.wait_state(f"the move {move}", 30,
                                 plies=lambda p: p.isdigit() and int(p) == plies + 1)

    def find_colours(self):
        """Who plays White: the copy whose board is turned with White at the
        bottom (the square e1 below e8)."""
        def white_below(c):
            return c.square("e1")[1] > c.square("e8")[1]
        self.white = self.ann if white_below(self.ann) else self.bo
        self.black = self.bo if self.white is self.ann else self.ann
        if white_below(self.black):
            raise JourneyFailed("both boards show White at the bottom")

    @staticmethod
    def from_player_list(c, player, entry, seconds=40):
        """Right-clicks the player's row of the Player List and picks the
        entry of its menu; an entry still greyed (the player's game not
        listed yet) is tried again."""
        if c.ask(f"widget {PLAYERS}") == "none":
            c.menu(PLAYER_LIST)
        c.wait_widget(PLAYERS, 20)
        deadline = time.monotonic() + seconds
        while True:
            if time.monotonic() > deadline:
                raise JourneyFailed(f"'{entry}' on {player}'s row was not offered")
            row = c.ask(f"row {PLAYERS} {player}")
            if row != "none":
                x, y, w, h = [int(v) for v in row.split()]
                c.xdotool("mousemove", x + w // 2, y + h // 2)
                c.xdotool("click", "3")
                c.wait_until(lambda: c.state().get("popup", "").startswith("QMenu"),
                             "the player's menu", 10)
                place = c.ask(f"popup {entry}")
                if place not in ("none", "error: greyed"):
                    c.shot("player-menu")
                    x, y, w, h = [int(v) for v in place.split()]
                    c.click_at(x + w // 2, y + h // 2)
                    return
                c.key("Escape")
            time.sleep(1)

    @staticmethod
    def open_chat(c):
        if c.ask(f"widget {CHAT_INPUT}") == "none":
            c.menu(IN_GAME_CHAT)
        c.wait_widget(CHAT_INPUT, 20)

    def check_members_label(self, copies, label):
        for c in copies:
            self.open_chat(c)
            c.wait_until(lambda c=c: c.ask(f"text {MEMBERS_LABEL}") == label,
                         f"the chat's member list headed '{label}'", 20)

    @staticmethod
    def check_members(copies, listed, not_listed):
        """The in-game chat's member list shows those who watch or learn,
        not those who play or teach."""
        for c in copies:
            def shown(c=c):
                return all(c.ask(f"row {MEMBERS} {name}") != "none" for name in listed) and \
                    all(c.ask(f"row {MEMBERS} {name}") == "none" for name in not_listed)
            c.wait_until(shown, f"{', '.join(listed)} and no one else in {c.user}'s member list",
                         20)

    @staticmethod
    def boxed(c):
        """The program's question or result box, when one is up."""
        active = c.state().get("active", "")
        return active.startswith("qv::MessageBoxDialog") or active == "QDialog|Game Over"

    @staticmethod
    def answer(c, button, seconds=15):
        """Waits for the program's box with that button and presses it."""
        c.wait_until(lambda: c.ask("widget " + button) != "none", f"a box with '{button}'",
                     seconds)
        c.shot("box")
        c.click(button)
        time.sleep(0.5)

    # --- the walk ----------------------------------------------------------------

    def walk(self):
        self.step("start both", lambda: [c.start_program() for c in self.copies])
        self.step("create the players", lambda: [self.create_player(c) for c in self.copies])
        self.step("enter the LAN room", lambda: [self.enter_lan_room(c) for c in self.copies])

        def rated_blitz():
            self.create_game(self.ann, EXPERT)
            self.join_first_game(self.bo)
            self.wait_game_start()
            self.find_colours()
        self.step("create a rated blitz game and join it", rated_blitz)

        def chat():
            for c in self.copies:
                if c.ask(f"widget {CHAT_INPUT}") == "none":
                    c.menu(IN_GAME_CHAT)
                c.wait_widget(CHAT_INPUT, 20)
            self.ann.click(CHAT_INPUT)
            self.ann.type("good luck")
            self.ann.key("Return")
            for c in self.copies:
                c.wait_until(lambda c=c: c.ask(f"text {CHAT_LIST}") == "Ann : good luck",
                             "the chat line on both sides", 20)
            self.bo.shot("in-game chat")
            for c in self.copies:
                c.menu(IN_GAME_CHAT)
        self.step("say good luck in the in-game chat", chat)

        self.step("play", lambda: self.play(["e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"]))

        def draw():
            self.white.menu(OFFER_DRAW)
            self.answer(self.black, "Yes")
            for c in self.copies:
                c.wait_state("the draw", 20, result=lambda r: r not in ("", "0"))
                c.wait_until(lambda c=c: self.boxed(c), "the result box", 15)
        self.step("agree a draw", draw)

        def rematch():
            # From the result box: one asks, the other agrees.
            self.answer(self.white, "Rematch")
            self.answer(self.black, "Yes")
            self.wait_game_start()
            before = self.white
            self.find_colours()
            if self.white is before:
                raise JourneyFailed("the rematch did not swap the colours")
        self.step("rematch", rematch)

        def resign():
            self.play(["d2d4", "d7d5"])
            self.black.menu(RESIGN)
            self.answer(self.black, "Yes")
            for c in self.copies:
                c.wait_state("the resignation", 20, result=lambda r: r not in ("", "0"))
                self.answer(c, "OK")
        self.step("resign", resign)

        def training_takeback():
            self.create_game(self.ann, TRAINING)
            self.join_first_game(self.bo)
            self.wait_game_start()
            self.find_colours()
            self.play(["e2e4"])
            self.white.menu(TAKE_BACK)
            self.answer(self.black, "Yes")
            for c in self.copies:
                c.wait_state("the takeback", 20, plies="0")
        self.step("take back in a training game", training_takeback)

        def unplug_and_resume():
            self.play(["d2d4", "d7d5", "c2c4"])
            self.lab.unplug("b")
            for c in self.copies:
                c.shot("unplugged")
            unplugged = time.monotonic()
            plugged = False
            answered = set()
            waiting = set()
            # Both are told the connection broke and asked whether to wait
            # for the game to go on; both say yes. The link comes back after
            # the outage, longer than a session bears.
            deadline = unplugged + self.args.outage_seconds + 180
            while True:
                if time.monotonic() > deadline:
                    raise JourneyFailed("the game was not resumed on both boards")
                if not plugged and time.monotonic() - unplugged > self.args.outage_seconds:
                    for c in self.copies:
                        c.shot("before-plugging-in")
                    self.lab.plug("b")
                    plugged = True
                for c in self.copies:
                    # The question whether to wait: yes. A box that only says
                    # who is awaited is left to count down.
                    if c.ask("widget Yes") != "none":
                        c.shot("asked")
                        c.click("Yes")
                        c.wait_until(lambda c=c: c.ask("widget Yes") == "none",
                                     "the question to close", 10)
                        answered.add(c.user)
                    elif c.ask("widget Force win") != "none" and c.user not in waiting:
                        c.shot("waiting")
                        waiting.add(c.user)
                states = [c.state() for c in self.copies]
                if plugged and len(answered) == 2 and \
                        all(s.get("plies") == "3" and s.get("result") == "0" for s in states) and \
                        states[0].get("fen") == states[1].get("fen"):
                    break
                time.sleep(0.5)
            self.find_colours()
            self.play(["g8f6"])
        self.step("pull the link mid-game and resume", unplug_and_resume)

    def lesson(self):
        self.step("start all three", lambda: [c.start_program() for c in self.copies])
        self.step("create the players", lambda: [self.create_player(c) for c in self.copies])
        self.step("enter the LAN room", lambda: [self.enter_lan_room(c) for c in self.copies])
        self.teach_lesson()

    def teach_lesson(self):
        """The lesson once the three are in the room: Ann teaches, Bo joins
        from the Games page, Cy late from the Player List, and the quiz."""

        def open_lesson():
            self.create_game(self.ann, TEACHING)
            # The teacher's board comes with the lesson's table.
            self.ann.wait_widget(TEACH_BOARD, 40)
            self.join_first_game(self.bo)
            self.bo.wait_until(lambda: self.bo.state().get("plies") == "0", "the lesson's board",
                               40)
            time.sleep(2)
        self.step("teach a lesson and join it as a student", open_lesson)

        def knight_on_d4(c):
            shown = c.state().get("shown", "").split("/")
            return len(shown) == 8 and shown[4][3] == "N"

        def knight():
            self.ann.click(WHITE_KNIGHT)
            time.sleep(0.5)
            self.ann.click_at(*self.ann.square("d4"))
            time.sleep(0.5)
            self.ann.click(UPDATE_STUDENTS)
            self.bo.wait_until(lambda: knight_on_d4(self.bo), "the knight on Bo's board", 20)
        self.step("put a knight on d4 and update the student's board", knight)

        def late_student():
            # Cy comes late, from Ann's row of the Player List: the lesson's
            # steps so far reach his board.
            ann, bo, cy = (self.player_name(c) for c in (self.ann, self.bo, self.cy))
            self.from_player_list(self.cy, ann, f"Join {ann}'s lesson!")
            self.cy.wait_until(lambda: knight_on_d4(self.cy), "the knight on Cy's board", 40)
            self.check_members_label(self.copies, "Students:")
            self.check_members(self.copies, [bo, cy], [ann])
            for c in self.copies:
                c.shot("students")
        self.step("a second student joins late from the Player List", late_student)

        def quiz():
            self.ann.click(QUIZ)
            self.ann.wait_widget("quizQuestion", 20)
            self.ann.click("quizQuestion")
            self.ann.type("Which piece jumps?")
            for i, answer in enumerate(["Bishop", "Knight", "Rook"]):
                self.ann.click(f"quizAnswer{i}")
                self.ann.type(answer)
            self.ann.click("quizChoice1")
            self.ann.shot("question")
            self.ann.click("quizSend")
            # Bo answers right, Cy wrong.
            for c, choice, told in ((self.bo, 1, "You were right"), (self.cy, 0, "Sorry, wrong")):
                c.wait_widget("quizSendAnswer", 30)
                c.shot("asked")
                c.click(f"quizChoice{choice}")
                c.click("quizSendAnswer")
                c.wait_until(lambda c=c, told=told: c.ask("text quizStatus").startswith(told),
                             f"{c.user} to hear '{told}'", 20)
                c.shot("answered")
                c.click("quizSendAnswer")
            # The teacher's countdown ends: the summary, with both answers,
            # goes into the lesson's chat and the dialog closes.
            self.ann.wait_no_modal(60)
            for c in self.copies:
                self.open_chat(c)
                c.wait_until(lambda c=c: c.ask(f"text {CHAT_LIST}").endswith("-----"),
                             "the quiz's summary in the chat", 20)
        self.step("ask a quiz and answer it", quiz)

    def watch(self):
        self.step("start all three", lambda: [c.start_program() for c in self.copies])
        self.step("create the players", lambda: [self.create_player(c) for c in self.copies])
        self.step("enter the LAN room", lambda: [self.enter_lan_room(c) for c in self.copies])
        players = (self.ann, self.bo)

        def rated_game():
            self.create_game(self.ann, EXPERT)
            self.join_first_game(self.bo)
            self.wait_game_start(copies=players)
            self.find_colours()
            self.followers = players
            self.play(["e2e4", "e7e5", "g1f3", "b8c6"])
        self.step("Ann and Bo play a rated game", rated_game)

        def same_game(c):
            want = self.ann.state()
            return lambda: all(c.state().get(k) == want.get(k) for k in ("fen", "plies"))

        def join_to_watch():
            self.from_player_list(self.cy, "Ann", "Watch the game")
            self.cy.wait_until(same_game(self.cy), "Cy to see the players' position", 40)
            self.check_members_label(self.copies, "Spectators:")
            self.check_members(self.copies, ["Cy"], ["Ann", "Bo"])
        self.step("Cy watches from the Player List", join_to_watch)

        def follow():
            self.followers = None
            self.play(["f1c4", "g8f6", "d2d3"])
            self.cy.wait_until(same_game(self.cy), "Cy to follow the moves", 20)
        self.step("Cy follows the next moves", follow)

    def simul(self):
        self.step("start the three", lambda: [c.start_program() for c in self.copies])
        self.step("create the players", lambda: [self.create_player(c) for c in self.copies])
        self.step("enter the LAN room", lambda: [self.enter_lan_room(c) for c in self.copies])
        self.give_simul()

    def give_simul(self):
        """The exhibition once the three are in the room, to Bo's
        resignation; the opponent Ann played first stays in self.first, the
        other in self.second."""
        ann = self.ann

        def invite():
            ann.wait_until(lambda: not ann.ask(f"menupoint {CREATE_SIMUL}").startswith(
                "error: greyed"), "Create Simultaneous Game to be offered", 40)
            ann.menu(CREATE_SIMUL)
            ann.wait_widget(SIMUL_OPPONENTS, 20)
            # Two opponents: the number in the spin box, typed over.
            ann.click(SIMUL_OPPONENTS)
            ann.key("ctrl+a")
            ann.type("2")
            ann.key("Tab")
            ann.shot("set-up")
            ann.click(SIMUL_INVITE)
            ann.wait_widget(SIMUL_START, 20)
        self.step("invite two opponents to a simultaneous exhibition", invite)

        def join():
            for c in (self.bo, self.cy):
                self.join_first_game(c)
                c.wait_widget("Leave this game", 40)
            ann.wait_until(lambda: ann.ask(f"text {SIMUL_JOINED}") == "2/2",
                           "both opponents in Ann's window", 40)
        self.step("Bo and Cy join the exhibition", join)

        def start():
            ann.wait_until(lambda: ann.ask(f"text {SIMUL_COUNTDOWN}") == "0", "the countdown",
                           20)
            ann.shot("ready")
            ann.click(SIMUL_START)
            # The lobby's board stands until the game begins, under the
            # start's prompt that holds every window of the copy; the game
            # has begun once the prompt is gone and its panels are up.
            for c in self.copies:
                c.wait_state("the boards", 60, plies="0", result="0")
                c.wait_until(lambda c=c: self.game_begun(c), f"the game on {c.user}'s copy", 60)
        self.step("start the exhibition", start)

        def opponent_plies(c):
            return int(c.state().get("plies", "-1") or "-1")

        def first_move():
            # Ann's shown board is one opponent's: the move reaches only him.
            before = {c.user: opponent_plies(c) for c in (self.bo, self.cy)}
            # Once the game has begun, the first drag is her move.
            self.play_on(ann, "e2e4", 0, attempts=1)
            ann.wait_until(lambda: any(opponent_plies(c) == 1 for c in (self.bo, self.cy)),
                           "the move on an opponent's board", 30)
            moved = [c for c in (self.bo, self.cy) if opponent_plies(c) == 1]
            if len(moved) != 1 or any(before[c.user] != 0 for c in moved):
                raise JourneyFailed("the move reached " + ", ".join(c.user for c in moved))
            self.first, = moved
            self.second = self.cy if self.first is self.bo else self.bo
        self.step("Ann plays e4 on the shown board", first_move)

        def switch():
            self.show_board(self.second)
            ann.wait_state("the other board", 20, plies="0")
        self.step("switch to the other board", switch)

        def second_move():
            self.play_on(ann, "d2d4", 0)
            self.second.wait_state("Ann's move", 30, plies="1")
            if opponent_plies(self.first) != 1:
                raise JourneyFailed("the first board moved again")
        self.step("Ann plays d4 on the other board", second_move)

        def answers():
            self.play_on(self.second, "d7d5", 1)
            self.play_on(self.first, "e7e5", 1)
            ann.wait_state("the answer on the shown board", 30, plies="2")
        self.step("both opponents answer", answers)

        def resign():
            self.bo.menu(RESIGN)
            self.answer(self.bo, "Yes")
            self.bo.wait_state("Bo's resignation", 20, result=lambda r: r not in ("", "0"))
            ann.shot("after-resignation")
            # Ann sees it on his board.
            if self.second is not self.bo:
                self.show_board(self.bo)
            ann.wait_state("Bo's result on Ann's board", 20, plies="2",
                           result=lambda r: r not in ("", "0"))
        self.step("Bo resigns his board", resign)

    def show_board(self, opponent):
        """Ann picks the opponent's row in the Simultaneous Games window: the
        rows stand in the boards' order, so she looks at each board in turn
        until it is the opponent's (his copy's position)."""
        ann = self.ann
        if ann.ask(f"widget {SIMUL_LIST_TITLE}") == "none":
            ann.menu(SIMUL_GAMES)
        x, y, _, _ = ann.wait_widget(SIMUL_LIST_TITLE, 20)
        ann.shot("boards")

        def showing():
            shown, his = ann.state(), opponent.state()
            return all(shown.get(k) == his.get(k) for k in ("fen", "plies"))
        for row in range(len(self.copies) - 1):
            # A click in the list's first row under its header, then the
            # keys: the row, and Return to show its board.
            ann.click_at(x + 40, y + 5 + 24 + 8)
            ann.key("Home")
            for _ in range(row):
                ann.key("Down")
            ann.key("Return")
            try:
                ann.wait_until(showing, f"{opponent.user}'s board", 5)
                return
            except JourneyFailed:
                ann.shot("another board")
        raise JourneyFailed(f"no row of the Simultaneous Games window shows {opponent.user}'s board")

    @staticmethod
    def game_begun(c):
        """No prompt holds the copy and the game's panels are up."""
        state = c.state()
        return not state.get("modal", "") and "Game Status" in state.get("windows", "").split("|")

    def play_on(self, c, move, plies, attempts=3):
        """One move with the mouse on c's shown board, at that ply."""
        for attempt in range(attempts):
            time.sleep(1)
            c.drag_move(move)
            try:
                c.wait_state(f"the move {move}", 5,
                             plies=lambda p: p.isdigit() and int(p) == plies + 1)
                return
            except JourneyFailed:
                if attempt == attempts - 1:
                    raise
                c.shot(f"move-{move}-again")

    def chosen_walk(self):
        """The walk this run takes: the games, the lesson, the watched game or
        the simul (--walk)."""
        return {"lesson": self.lesson, "watch": self.watch,
                "simul": self.simul}.get(self.args.walk, self.walk)

    def run(self):
        try:
            self.lab.build()
            for c in self.copies:
                c.make_program_folder()
                c.start_x()
            try:
                self.chosen_walk()()
            except JourneyFailed:
                if self.args.pause_on_failure:
                    print(f"{self.tag} failed; the programs stay for {self.args.pause_on_failure} s: "
                          + ", ".join(f"{c.user} DISPLAY={c.display} "
                                      f"QV_JOURNEY_SOCKET={c.socket_path}" for c in self.copies),
                          file=sys.stderr, flush=True)
                    time.sleep(self.args.pause_on_failure)
                raise
        finally:
            for c in self.copies:
                c.stop()
            self.lab.tear_down()
        total = sum(took for _, took in self.steps)
        print(f"{self.tag} passed in {total:.0f} s; screenshots in {self.args.out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--program-folder", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    parser.add_argument("--hang-seconds", type=float, default=30)
    parser.add_argument("--step-seconds", type=float, default=60)
    parser.add_argument("--input-pause", type=float, default=0.05)
    parser.add_argument("--outage-seconds", type=float, default=75)
    parser.add_argument("--walk", choices=("games", "lesson", "watch", "simul"), default="games",
                        help="the games with the link pulled, a lesson with a quiz, a "
                             "watched game, or a two-board simultaneous exhibition")
    add_lab_arguments(parser, "qvjl")
    parser.add_argument("--pause-on-failure", type=float, default=0,
                        help="seconds to leave the programs running after a failure")
    args = parser.parse_args()
    args.valgrind = False
    args.fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    os.makedirs(args.out, exist_ok=True)
    try:
        Walk(args).run()
    except JourneyFailed as failed:
        print(f"[lan] FAILED: {failed}", file=sys.stderr)
        print(f"[lan] screenshots and the programs' output: {args.out}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
