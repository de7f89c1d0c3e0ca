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
that Bo joins, they switch voice on at the table and Ann's microphone (a
440 Hz tone played into her copy's own sound server) is heard from Bo's
speaker, they play to a mate, and each sees the result; Bo logs out, Ann
leaves him an offline message, and Bo reads it once he is back; then both
disconnect, stay logged out until they connect again, and disconnect once
more. Every step leaves a screenshot of both screens in the output folder.

The competition walk (--walk competition) takes them through a
correspondence game instead: Ann creates it, Bo accepts it from the CC
Challenges page, each submits a move; both programs and qvservice are quit
and started again on the same folders, Ann offers a draw with her next move,
Bo declines and resigns, and Ann asks for a rematch from the end window.

The simul and lesson walks (--walk simul, --walk lesson) bring a third
user, Cy, on a third copy (--third-display) and take the LAN walk's steps
through the online room. The simul: Ann invites two opponents from the
room's menu, Bo and Cy join from the Online Games page, Ann starts, plays a
move on each board switching in the Simultaneous Games window, both answer,
Bo resigns and both copies show his board's result, and the other board
goes on. The lesson: Ann teaches, Bo joins from the Online Games page, Cy
late from the Player List; the knight Ann puts on the teaching board
reaches both, the chat heads its members "Students:", and her quiz is
answered right by Bo and wrong by Cy.

The league walk (--walk league) takes them through the competitions: Ann
(started with the unlock-all switch, her record seeded by the service's
test-only --test-seed-player with 120 games) creates a ladder with its
wizard, Bo joins it from the Ladders page, Ann challenges Bo from the
Ladder info window and Bo challenges her back, which brings him to her
game; they play it to a mate and the ladder's ranking moves on both screens.
Ann then founds a clan, invites Bo from the Player List, Bo accepts, and
each writes a line in the clan chat. Last Ann creates a round robin
tournament with its wizard, Bo and she join it, the service's clock is moved to its
start with the test-only control (asked by the lab's scripted client,
tests/netplay_driver), both are brought to their game (the Tournament info windows they left open
closing on the way), play it to a mate, are asked whether to leave the
tournament area now that it has no more games for them, stay, and the
standings show the result. The service runs with the ladder
creator's demand waived and its test clock served.

Each copy has a PulseAudio server of its own, with two null sinks: the
program plays into "speaker" (whose monitor the walk records) and captures
what the walk plays into "mic".

It fails when a program dies, stops answering, reports a fault, or a step's
window or position does not come.

Run by hand, on a release program folder built with the journey hook:

  sudo tests/journey/journey_online.py --program-folder build/release/bin \
      --program build/release/bin/qvtw --qvservice build/release/bin/qvservice \
      --out build/online-walk

and with three copies, for instance:

  sudo taskset -c 0-3 tests/journey/journey_online.py --walk simul \
      --program-folder build/release-check/bin --program build/release-check/bin/qvtw \
      --qvservice build/release-check/bin/qvservice --out build/simul-walk \
      --first-display 82 --second-display 182 --third-display 282
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import journey  # noqa: E402
from journey import JourneyFailed  # noqa: E402

sys.modules.setdefault("journey", journey)
import journey_lan as lan  # noqa: E402
import journey_steps as steps  # noqa: E402

SERVICE = "10.231.79.3"
# The third copy's host, in walks with three users.
THIRD = "10.231.79.4"
WEB_PORT = 22080
ROUTER_PORT = 7700
# The online room's Connect/Disconnect command.
CONNECT = 40198
# The lobby chat and offline messages windows' menu commands.
LOBBY_CHAT = 40195
OFFLINE_MESSAGES = 40247
# The offline messages window: New Message and the selected message's text;
# its send dialog: addressee, text and Send Message.
NEW_MESSAGE = "control2220"
MESSAGE_TEXT = "control5572"
SEND_TO = "control1015"
SEND_TEXT = "control301"
SEND_MESSAGE = "control5447"
# The room's correspondence commands and the Competition List's parts: its
# tab frame, the CC Games list with Submit Move, the CC Challenges list with
# Join, and the Create CC game window's button.
CREATE_CC_GAME = 40338
OFFER_DRAW = 40024
RESIGN = 40025
LEAVE_BOARD = 40197
COMPETITION_TABS = "control5475"
CC_GAMES_LIST = "control5642"
CC_SUBMIT = "control5875"
CC_CHALLENGES_LIST = "control5647"
CC_JOIN = "control5463"
CC_CREATE = "control5651"
CC_REMATCH_WINDOW = "ccGameOver"
# The league walk: Create Ladder, the Ladders page's list, the Ladder info
# window's player list; the switch that unlocks everything, on Ann's
# command line; the test seed that gives her a clan founder's record.
CREATE_LADDER = 40228
LADDERS_LIST = "control4014"
LADDER_PLAYERS = "control4010"
# Create Clan, the clan dialog's name, description and send button, the
# League page's list, the clan chat window and its input line.
CREATE_CLAN = 40242
CLAN_NAME = "control5559"
CLAN_DESCRIPTION = "control5560"
CLAN_SEND = "control5447"
LEAGUE_LIST = "control5557"
CLAN_CHAT = "clanChat"
# Create Tournament, the wizard's Round Robin and 5 minutes choices, the Tournaments page's
# list and the Tournament info window's players (the standings).
CREATE_TOURNAMENT = 40091
ROUND_ROBIN = "control5485"
FIVE_MINUTES = "control5498"
TOURNAMENTS_LIST = "control5505"
TOURNAMENT_PLAYERS = "control4010"
UNLOCK_ALL = "-ndddoaypxjeyln"
ANN_SEED = "AnnWalk:120:0"
# The in-game chat window's voice button.
VOICE = "voiceButton"
SOUND_RATE = 22050
TONE_HZ = 440
# The new account's dialog: name, password twice, names, e-mail, country,
# birth date, and its Set button.
ACCOUNT_FIELDS = {"control5448": None, "control5449": "journey42", "control5455": "journey42",
                  "control5456": "Journey", "control5457": "Tester"}
ACCOUNT_EMAIL = "control5458"
ACCOUNT_COUNTRY = "control5461"
ACCOUNT_YEAR = "control5580"
ACCOUNT_SET = "control5447"


def offered(c, command, what, seconds):
    """Waits until the menu command is no longer greyed on copy c."""
    c.wait_until(lambda: not c.ask(f"menupoint {command}").startswith("error: greyed"), what,
                 seconds)


class Lab(lan.Lab):
    """The LAN walk's two hosts and a third for the service, all named after
    this worktree's online lab."""

    def __init__(self, tag):
        super().__init__(tag)
        self.hosts = {"a": "10.231.79.1", "b": "10.231.79.2", "s": SERVICE}


def tone_file(path, seconds, hz=TONE_HZ):
    """A sine tone at half scale, 16-bit mono."""
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(SOUND_RATE)
        f.writeframes(b"".join(
            struct.pack("<h", int(16000 * math.sin(2 * math.pi * hz * i / SOUND_RATE)))
            for i in range(int(seconds * SOUND_RATE))))


def goertzel(samples, hz):
    """The power of one frequency in the samples."""
    k = 2 * math.cos(2 * math.pi * hz / SOUND_RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


def loudest_frequency(samples, low=380, high=500):
    """The frequency, in whole hertz between low and high, with the most
    power in the samples."""
    return max(range(low, high + 1), key=lambda hz: goertzel(samples, hz))


class PrivateSound:
    """A PulseAudio server of one copy's own, in the copy's work folder:
    no module of the machine's, a null sink "speaker" for what the program
    plays and a null sink "mic" whose monitor, as the source "microphone", is the
    program's microphone."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "native")
        for sub in ("run", "home", "state"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        self.client_conf = os.path.join(folder, "client.conf")
        with open(self.client_conf, "w") as f:
            f.write("autospawn = no\n")
        self.env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(folder, "home"),
                    "XDG_RUNTIME_DIR": os.path.join(folder, "run"),
                    "PULSE_RUNTIME_PATH": os.path.join(folder, "run", "pulse"),
                    "PULSE_STATE_PATH": os.path.join(folder, "state"),
                    "PULSE_CLIENTCONFIG": self.client_conf}
        self.server = None

    def client_env(self):
        """What a client of this server (the program, paplay, parec) needs."""
        return {"PULSE_SERVER": "unix:" + self.socket, "PULSE_CLIENTCONFIG": self.client_conf}

    def start(self):
        pulseaudio = shutil.which("pulseaudio")
        if pulseaudio is None or shutil.which("parec") is None:
            raise JourneyFailed("pulseaudio and parec are needed for the voice step")
        sink = f"rate={SOUND_RATE} channels=1 format=s16le norewinds=1"
        self.server = subprocess.Popen(
            [pulseaudio, "-n", "--daemonize=no", "--system=no", "--use-pid-file=no",
             "--exit-idle-time=-1", "--realtime=no", "--high-priority=no", "--disable-shm=yes",
             "--log-target=stderr",
             f"--load=module-null-sink sink_name=speaker {sink}",
             f"--load=module-null-sink sink_name=mic {sink}",
             # Qt lists no sink's monitor among its microphones: the mic's
             # monitor reaches the program as a source of its own.
             "--load=module-remap-source master=mic.monitor source_name=microphone",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.socket}"],
            env=self.env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.folder, "server.log"), "ab"))
        deadline = time.monotonic() + 15
        while self.pactl("info").returncode != 0:
            if time.monotonic() > deadline or self.server.poll() is not None:
                with open(os.path.join(self.folder, "server.log"), errors="replace") as log:
                    raise JourneyFailed("pulseaudio did not start: " + log.read()[-400:])
            time.sleep(0.2)
        for command in (["set-default-sink", "speaker"], ["set-default-source", "microphone"]):
            if self.pactl(*command).returncode != 0:
                raise JourneyFailed("pactl " + " ".join(command) + " failed")
        return self.server

    def pactl(self, *args):
        return subprocess.run(["pactl"] + list(args), env=dict(self.env, **self.client_env()),
                              capture_output=True, text=True, timeout=10)

    def play(self, path):
        """Plays a file into the microphone; the process, to wait for."""
        return subprocess.Popen(["paplay", "--device=mic", path],
                                env=dict(self.env, **self.client_env()),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def record(self, path):
        """Records the speaker into a raw file until the process is ended."""
        return subprocess.Popen(["parec", "--device=speaker.monitor", "--format=s16le",
                                 f"--rate={SOUND_RATE}", "--channels=1", "--raw", path],
                                env=dict(self.env, **self.client_env()),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def loud_part(samples, threshold=1000, seconds=0.5):
    """Half a second from the middle of where the samples are loud; empty
    when they never are."""
    loud = [i for i, x in enumerate(samples) if abs(x) >= threshold]
    if not loud:
        return []
    middle = (loud[0] + loud[-1]) // 2
    half = int(seconds * SOUND_RATE) // 2
    return samples[max(loud[0], middle - half):min(loud[-1], middle + half)]


def read_samples(path):
    with open(path, "rb") as f:
        data = f.read()
    return list(struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2]))


class Copy(lan.Copy):
    def start_program(self):
        # The copy's own sound devices, before Qt opens its audio.
        self.sound = PrivateSound(os.path.join(self.work, "pulse"))
        self.processes.append(self.sound.start())
        self.env.update(self.sound.client_env())
        super().start_program()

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
    tag = "[online]"

    def __init__(self, args):
        self.args = args
        self.lab = Lab(args.lab_tag)
        self.ann = Copy(args, "Ann", self.lab.name("a"), args.first_display)
        self.bo = Copy(args, "Bo", self.lab.name("b"), args.second_display)
        self.copies = (self.ann, self.bo)
        if args.walk in ("simul", "lesson"):
            # A third user: the second opponent, or the late student.
            self.lab.add_host("c", THIRD)
            self.cy = Copy(args, "Cy", self.lab.name("c"), args.third_display)
            self.copies = (self.ann, self.bo, self.cy)
        self.steps = []
        self.service = None

    def start_service(self, keep_data=False):
        out = os.path.abspath(self.args.out)
        ports = os.path.join(out, "service-ports")
        if os.path.exists(ports):
            os.remove(ports)
        # A new service: no accounts from an earlier walk. A restarted one
        # keeps its data folder.
        if not keep_data:
            shutil.rmtree(os.path.join(out, "service-data"), ignore_errors=True)
        ini = os.path.join(out, "served-PX.ini")
        log = open(os.path.join(out, "qvservice.log"), "ab")
        self.service = subprocess.Popen(
            ["ip", "netns", "exec", self.lab.name("s"), os.path.abspath(self.args.qvservice),
             "--data", os.path.join(out, "service-data"), "--listen",
             f"{SERVICE}:{ROUTER_PORT}", "--ports-file", ports, "--web",
             f"{SERVICE}:{WEB_PORT}", "--web-px-ini", ini] + self.service_options(),
            stdout=log, stderr=subprocess.STDOUT)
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

    def service_options(self):
        """The league walk's service waives the ladder creator's games and
        rating, serves the clock control and seeds Ann's record."""
        if self.args.walk != "league":
            return []
        return ["--web-ladder-experience", "0:0", "--web-test-clock", "on",
                "--test-seed-player", ANN_SEED]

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
                # An exhibition's opponent waits in the Simultaneous Game
                # window, beside the list, for its start.
                c.wait_until(lambda: self.boxed(c) or c.ask(f"widget {lan.JOIN}") == "none"
                             or c.ask("widget Leave this game") != "none",
                             "the join to start", 8)
                return
            except JourneyFailed:
                if time.monotonic() > deadline:
                    raise

    @staticmethod
    def disconnect(c):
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

    @staticmethod
    def connect(c):
        c.menu(CONNECT)
        offered(c, lan.CREATE_GAME, "Create Game to be offered again", 60)

    def reconnect(self, c):
        self.disconnect(c)
        # Nothing logs the user in again behind his back.
        time.sleep(5)
        if not c.ask(f"menupoint {lan.CREATE_GAME}").startswith("error: greyed"):
            c.shot("logged in again")
            raise JourneyFailed("the copy logged in again without Connect")
        self.connect(c)

    def voice(self):
        """Both switch voice on in the in-game chat window; a tone played
        into Ann's microphone is heard from Bo's speaker at its pitch."""
        opened = []
        for c in self.copies:
            if c.ask(f"widget {VOICE}") == "none":
                c.menu(lan.IN_GAME_CHAT)
                opened.append(c)
            c.click(VOICE)
        # The peers' probes (one a second) find each other first.
        time.sleep(3)
        for c in self.copies:
            if "could not start" in c.ask("list", 5):
                raise JourneyFailed(f"{c.user}'s voice chat did not start")
        tone = os.path.join(self.ann.work, "tone.wav")
        tone_file(tone, 3)
        heard = os.path.join(os.path.abspath(self.args.out), "bo-speaker.raw")
        recorder = self.bo.sound.record(heard)
        try:
            time.sleep(0.5)
            self.ann.sound.play(tone).wait(20)
            time.sleep(1.5)
        finally:
            recorder.terminate()
            recorder.wait(5)
        self.bo.shot("voice")
        samples = read_samples(heard)
        part = loud_part(samples)
        if len(part) < SOUND_RATE // 4:
            loudest = max((abs(x) for x in samples), default=0)
            raise JourneyFailed(f"Bo's speaker did not play Ann's tone (loudest sample {loudest} "
                                f"of {len(samples)} recorded)")
        pitch = loudest_frequency(part)
        print(f"[online] Bo heard Ann's {TONE_HZ} Hz tone at {pitch} Hz", flush=True)
        if abs(pitch - TONE_HZ) > 5:
            raise JourneyFailed(f"Bo heard Ann's {TONE_HZ} Hz tone at {pitch} Hz")
        # Voice off again; the board is left as it was for the moves.
        for c in self.copies:
            c.click(VOICE)
        for c in opened:
            c.menu(lan.IN_GAME_CHAT)

    def offline_message(self):
        """Bo logs out; Ann leaves him a message from the Offline Messages
        window; Bo logs in again and reads it there."""
        text = "see you tomorrow Bo"
        self.disconnect(self.bo)
        a = self.ann
        if a.ask(f"widget {NEW_MESSAGE}") == "none":
            a.menu(OFFLINE_MESSAGES)
        a.click(NEW_MESSAGE)
        a.click(SEND_TO)
        a.type("BoWalk")
        a.click(SEND_TEXT)
        a.type(text)
        a.shot("offline message written")
        a.click(SEND_MESSAGE)
        a.wait_until(lambda: a.ask(f"widget {SEND_TO}") == "none", "the message to be sent", 20)
        self.close_offline_messages(a)
        self.connect(self.bo)
        # An unread message brings the window up by itself.
        self.bo.wait_until(lambda: text in self.bo.ask(f"text {MESSAGE_TEXT}"),
                           "the offline message in Bo's window", 40)
        self.bo.shot("offline message read")
        self.close_offline_messages(self.bo)

    @staticmethod
    def close_offline_messages(c):
        """The window is closed by its title bar: in its first place it lies
        over the room's menus."""
        title = "Offline Messages"
        x, y, w, _ = c.wait_widget(title)
        c.click_at(x + w // 2, y - 10)
        c.key("alt+F4")
        c.wait_until(lambda: title not in c.state().get("windows", "").split("|"),
                     f"'{title}' to close", 20)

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

    def enter_with_new_accounts(self):
        """Starts qvservice and every copy; each user makes a player and an
        online account and enters the online room."""
        copies = "both" if len(self.copies) == 2 else "the three"
        self.step(f"start qvservice and {copies} copies",
                  lambda: [self.start_service()] + [c.start_program() for c in self.copies])
        self.step("create the players", lambda: [self.create_player(c) for c in self.copies])
        self.step("create accounts and enter the online room",
                  lambda: [self.enter_online_room_with_a_new_account(c) for c in self.copies])

    def walk(self):
        self.enter_with_new_accounts()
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
        self.step("talk by voice", self.voice)

        def status_line(c):
            return c.state().get("status", "").split("|")[0]

        def mate():
            # Each status line names the opening after every move, the
            # mover's own as well as the answering player's.
            for move in ("f2f3", "e7e5"):
                self.play([move])
                self.ann.wait_until(lambda: status_line(self.ann) == status_line(self.bo),
                                    f"both status lines to name the opening after {move}", 10)
                print(f"[online] status lines after {move}: '{status_line(self.ann)}'",
                      flush=True)
                self.white.shot("opening")
            self.play(["g2g4", "d8h4"])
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
                if self.result_box_up(c):
                    c.click("OK")
                    c.wait_until(lambda c=c: not self.result_box_up(c),
                                 "the result box to close", 10)
                c.wait_until(lambda c=c: "your new rating is" in c.ask("list", 5).lower(),
                             "the rating change", 60)
                c.shot("rating")
                c.click("OK")
        self.step("see the rating change", rating)
        self.step("leave an offline message to a logged-out player", self.offline_message)
        self.step("disconnect and connect again", lambda: [self.reconnect(c)
                                                           for c in self.copies])
        self.step("disconnect once more", lambda: [self.disconnect_once_more(c)
                                                   for c in self.copies])

    # --- the competition walk ---------------------------------------------------

    def stop_service(self):
        """qvservice is ended as its operator would (SIGTERM) and waited for."""
        self.service.terminate()
        try:
            self.service.wait(20)
        except subprocess.TimeoutExpired:
            raise JourneyFailed("qvservice did not end on SIGTERM within 20 s")
        if self.service.returncode not in (0, -15):
            raise JourneyFailed(f"qvservice ended with {self.service.returncode}")

    @staticmethod
    def select_tab(c, text):
        """Shows a page of the Competition List by clicking its tab; the list
        itself comes up first when it is hidden. At a finished game's table
        the lobby's lists are not offered: the user leaves the board first,
        and the table's windows go with it. When the other player left the
        finished game's table first, its session is gone: the user reads that
        and closes the box."""
        if "server was closed" in c.ask("list", 5).lower():
            c.shot("server closed")
            c.click("OK", 3)
        if c.ask(f"widget {COMPETITION_TABS}") == "none":
            if c.ask(f"menupoint {steps.COMPETITION_LIST}").startswith("error: greyed"):
                # The lobby's layout may bring the list back by itself.
                c.menu(LEAVE_BOARD)
                offered(c, steps.COMPETITION_LIST, "the Competition List to be offered", 20)
                time.sleep(1)
            if c.ask(f"widget {COMPETITION_TABS}") == "none":
                c.menu(steps.COMPETITION_LIST)
        c.wait_widget(COMPETITION_TABS, 20)
        place = c.ask(f"tab {COMPETITION_TABS}|{text}")
        if place in ("none", "") or place.startswith("error"):
            raise JourneyFailed(f"the Competition List has no tab '{text}': {place}")
        x, y = (int(v) for v in place.split())
        c.click_at(x, y)

    def show_tab_again(self, c, text):
        """A page asks the host for its rows when it is shown: the user looks
        at another page and comes back."""
        self.select_tab(c, "Online Games")
        c.wait_until(lambda: c.ask(f"widget {lan.GAMES_LIST}") != "none",
                     "the Online Games page", 10)
        time.sleep(1)
        self.select_tab(c, text)

    @staticmethod
    def notice(c, contains, seconds=30):
        """Waits for the program to say the text, in its status line or in a
        box; a box is read and closed."""
        wanted = contains.lower()

        def said():
            return (wanted in c.state().get("status", "").lower()
                    or wanted in c.ask("list", 5).lower())
        c.wait_until(said, f"the notice '{contains}'", seconds)
        c.shot("notice")
        # The text may stand in the status line alone; a box that closes by
        # itself may be gone before the user gets to it.
        if c.state().get("modal") or c.ask("widget OK") != "none":
            try:
                c.click("OK", 3)
            except JourneyFailed:
                if c.ask("widget OK") != "none":
                    raise

    @staticmethod
    def close_window(c, title):
        """A tool window closed by its title bar, as a user does."""
        x, y, w, _ = c.wait_widget(title)
        c.click_at(x + w // 2, y - 10)
        c.key("alt+F4")
        c.wait_until(lambda: title not in c.state().get("windows", "").split("|"),
                     f"'{title}' to close", 20)

    def first_row(self, c, widget, what, seconds=40):
        """Waits for the first row of a list, then the list's place."""
        def listed():
            shown = c.ask(f"text {widget}")
            return shown not in ("", "none")
        c.wait_until(listed, what, seconds)
        return c.wait_widget(widget)

    def cc_row(self, c, status, seconds=40):
        """Looks at the CC Games page (shown again, so it asks the host)
        until the newest game's row says the status; the row's place."""
        deadline = time.monotonic() + seconds
        while True:
            self.show_tab_again(c, "CC Games")
            try:
                c.wait_until(lambda: status in c.ask(f"cells {CC_GAMES_LIST}").split("|"),
                             f"'{status}' on the CC Games page", 5)
                return c.wait_widget(CC_GAMES_LIST)
            except JourneyFailed:
                if time.monotonic() > deadline:
                    raise JourneyFailed(f"the CC Games page shows '{c.ask(f'cells {CC_GAMES_LIST}')}'"
                                        f", not '{status}'")

    def open_cc_game(self, c, plies, status="Your Turn"):
        """Opens the newest game of the CC Games page on the board (a double
        click on its row) once its row says the status, and waits for its
        moves."""
        x, y, _, _ = self.cc_row(c, status)
        c.shot("cc games")
        c.xdotool("mousemove", x + 30, y + 30)
        c.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        c.wait_state(f"the correspondence game after {plies} plies", 30,
                     plies=str(plies), fen=lambda f: f != "")

    @staticmethod
    def cc_move(c, move, plies):
        """A move on the board; it stays there until it is submitted."""
        for attempt in range(3):
            time.sleep(1)
            c.drag_move(move)
            try:
                c.wait_state(f"the move {move}", 5, plies=str(plies + 1))
                return
            except JourneyFailed:
                if attempt == 2:
                    raise
                c.shot(f"move-{move}-again")

    def submit_cc_move(self, c):
        self.select_tab(c, "CC Games")
        c.wait_until(lambda: c.ask(f"widget {CC_SUBMIT}") != "none", "Submit Move", 10)
        c.click(CC_SUBMIT)
        self.notice(c, "submitted successfully")

    def quit_program(self, c):
        """File > Exit, Yes to leaving the service; the program ends by
        itself with exit code 0."""
        c.menu(journey.EXIT)
        steps.answer_questions(c, lambda texts: "No" if "save" in texts.lower() else "Yes", 5)
        c.wait_until(lambda: c.program.poll() is not None, "the program to end", 60)
        if c.program.returncode != 0:
            raise JourneyFailed(f"{c.user}'s program ended with {c.program.returncode}")
        c.check_log()

    def start_again(self, c):
        """The same HOME and program folder; the player logs in and goes
        back to the online room, where his account logs him in."""
        lan.Copy.start_program(c)
        steps.PLAYER = c.user
        steps.login_again(c)
        # The lobby's scene comes a moment after the log-in, and takes no
        # press while its tiles still rise: the way to the room is looked up
        # again and its group pressed again until the choice stands.
        for attempt in range(6):
            group, button = steps.choice_buttons(c, "choice6")
            if c.ask("widget " + button) != "none":
                break
            if c.ask("widget " + group) != "none":
                c.click(group)
            time.sleep(2)
        steps.wait_settled(c, button)
        c.click(button)
        # The password was not kept: the user types it again.
        c.wait_until(lambda: c.state().get("room") == "11" or
                     c.state().get("modal", "").endswith("|User and password"),
                     "the online room or the password question", 60)
        if c.state().get("modal", "").endswith("|User and password"):
            c.click("control5449")
            c.type(ACCOUNT_FIELDS["control5449"])
            c.shot("password")
            c.click("control5447")
        c.wait_state("room 11", 90, room=11)
        steps.close_dialogs(c)
        offered(c, CREATE_CC_GAME, "Create CC Game to be offered", 60)

    def competition(self):
        self.enter_with_new_accounts()
        a, b = self.ann, self.bo

        def create_cc():
            offered(a, CREATE_CC_GAME, "Create CC Game to be offered", 60)
            a.menu(CREATE_CC_GAME)
            a.wait_widget(CC_CREATE, 20)
            a.shot("create cc game")
            a.click(CC_CREATE)
            self.notice(a, "challenge was posted")
            self.close_window(a, "Create CC game")
        self.step("Ann creates a correspondence game", create_cc)

        def accept_cc():
            self.show_tab_again(b, "CC Challenges")
            x, y, _, _ = self.first_row(b, CC_CHALLENGES_LIST, "Ann's challenge")
            b.shot("cc challenges")
            b.click_at(x + 30, y + 30)
            b.click(CC_JOIN)
            steps.answer_questions(b, "Yes", 3)
            self.show_tab_again(b, "CC Games")
            self.first_row(b, CC_GAMES_LIST, "the accepted game on Bo's CC Games page")
            self.show_tab_again(a, "CC Games")
            self.first_row(a, CC_GAMES_LIST, "the accepted game on Ann's CC Games page")
        self.step("Bo accepts it from the CC Challenges page", accept_cc)

        def first_moves():
            self.open_cc_game(a, 0)
            self.cc_move(a, "e2e4", 0)
            self.submit_cc_move(a)
            self.open_cc_game(b, 1)
            self.cc_move(b, "e7e5", 1)
            self.submit_cc_move(b)
        self.step("each plays a move", first_moves)

        def quit_all():
            for c in self.copies:
                self.quit_program(c)
            self.stop_service()
        self.step_without_programs("quit both programs and qvservice", quit_all)

        def restart():
            self.start_service(keep_data=True)
            for c in self.copies:
                self.start_again(c)
        self.step("start qvservice and both programs again", restart)

        def draw_offer():
            self.open_cc_game(a, 2)
            a.menu(OFFER_DRAW)
            lan.Walk.answer(a, "Yes")
            self.cc_move(a, "d2d4", 2)
            self.submit_cc_move(a)
        self.step("Ann offers a draw with her move", draw_offer)

        def decline():
            x, y, _, _ = self.cc_row(b, "Opponent Offered Draw")
            b.xdotool("mousemove", x + 30, y + 30)
            b.xdotool("click", "--repeat", "2", "--delay", "80", "1")
            b.wait_until(lambda: "draw requested" in b.ask("list", 5).lower(),
                         "the draw question", 30)
            b.shot("draw question")
            b.click("No")
            b.wait_state("Ann's move on Bo's board", 30, plies="3")
        self.step("Bo declines the draw", decline)

        def resign():
            b.menu(RESIGN)
            lan.Walk.answer(b, "Yes")
            b.wait_widget(CC_REMATCH_WINDOW, 30)
            b.shot("end window")
        self.step("Bo resigns and sees the end window", resign)

        def rematch():
            # Ann's page shows the host's news about the game on her board.
            self.show_tab_again(a, "CC Games")
            a.wait_widget(CC_REMATCH_WINDOW, 40)
            a.shot("end window")
            a.click("Rematch")
            a.wait_until(lambda: a.ask(f"text {CC_CREATE}") == "Send CC Challenge",
                         "the rematch challenge window", 20)
            a.shot("rematch")
            a.click(CC_CREATE)
            self.notice(a, "challenge was sent to BoWalk")
            self.close_window(a, "Create CC game")
            self.show_tab_again(b, "CC Challenges")
            self.first_row(b, CC_CHALLENGES_LIST, "the rematch challenge on Bo's page")
        self.step("Ann asks for a rematch", rematch)

    # --- the league walk ---------------------------------------------------------

    def open_first_row_info(self, c, widget, title, tab, rows, what, button, again=True):
        """Opens the info window of the first row on a Competition List page
        afresh (so that it asks the host), closing the one open; the page
        itself is shown again unless told not to."""
        if c.ask(f"widget {widget}") != "none":
            self.close_window(c, title)
        if again:
            self.show_tab_again(c, tab)
        else:
            self.select_tab(c, tab)
        x, y, _, _ = self.first_row(c, rows, f"{what} on the {tab} page")
        c.click_at(x + 40, y + 30)
        c.click(button)
        c.wait_widget(widget, 20)

    def ladder_info(self, c):
        """The Ladders page's first ladder in its Ladder info window (opened
        afresh, so it asks the host); the players' rows once both are in."""
        self.open_first_row_info(c, "ladderInfo", "Ladder info", "Ladders", LADDERS_LIST,
                                 "the ladder", "View ladder information")
        c.wait_until(lambda: all(c.ask(f"row {LADDER_PLAYERS} {name}") != "none"
                                 for name in ("AnnWalk", "BoWalk")),
                     "both players in the Ladder info window", 30)
        return c.ask(f"cells {LADDER_PLAYERS}")

    def ladder_challenge(self, c, opponent, seconds=30):
        """"Challenge <opponent>" from the menu of his row in the Ladder
        info window; offered once the window knows him in the lobby."""
        self.ladder_info(c)
        deadline = time.monotonic() + seconds
        while True:
            x, y, w, h = (int(v) for v in c.ask(f"row {LADDER_PLAYERS} {opponent}").split())
            c.xdotool("mousemove", x + w // 2, y + h // 2)
            c.xdotool("click", "3")
            c.wait_until(lambda: c.state().get("popup", "").startswith("QMenu"),
                         "the ladder player's menu", 10)
            place = c.ask(f"popup Challenge {opponent}")
            if place not in ("none", "error: greyed"):
                c.shot("ladder challenge")
                x, y, w, h = (int(v) for v in place.split())
                c.click_at(x + w // 2, y + h // 2)
                return
            c.shot("ladder challenge greyed")
            c.key("Escape")
            if time.monotonic() > deadline:
                raise JourneyFailed(f"'Challenge {opponent}' stayed greyed in {c.user}'s "
                                    f"Ladder info window ('{place}')")
            time.sleep(2)
            self.ladder_info(c)

    @staticmethod
    def result_box_up(c):
        """The end-of-game box (modeless) is the copy's window in front."""
        state = c.state()
        return any(state.get(k, "").endswith("|Game Over") for k in ("modal", "active"))

    def close_result_boxes(self):
        """Each user reads the result and the rating notice, if one comes."""
        for c in self.copies:
            if self.result_box_up(c):
                c.click("OK")
                c.wait_until(lambda c=c: not self.result_box_up(c),
                             "the result box to close", 10)
            try:
                c.wait_until(lambda c=c: "your new rating is" in c.ask("list", 5).lower(),
                             "the rating change", 20)
                c.shot("rating")
                c.click("OK")
            except JourneyFailed:
                c.shot("no rating notice")

    def clan_chat_line(self, c, line):
        """Opens the clan's chat from its Clan info window (League page) and
        writes a line in it."""
        if c.ask(f"widget {CLAN_CHAT}") == "none":
            self.show_tab_again(c, "League")
            x, y, _, _ = self.first_row(c, LEAGUE_LIST, "the clan on the League page")
            c.click_at(x + 40, y + 30)
            c.click("View clan information")
            c.wait_widget("clanInfo", 20)
            c.shot("clan info")
            c.wait_until(lambda: c.ask("widget Clan chat") != "none", "Clan chat", 20)
            c.click("Clan chat")
        x, y, w, h = c.wait_widget(CLAN_CHAT, 20)
        # The input line runs along the window's foot; an empty line only
        # brings the window forward.
        c.click_at(x + w // 2, y + h - 12)
        if line:
            c.type(line)
            c.key("Return")

    def advance_service_clock(self, seconds):
        """Moves the web host's clock forward with its test-only control,
        asked by the lab's scripted client (logged in as an account of its
        own) from inside the service's namespace."""
        out = os.path.abspath(self.args.out)
        folder = os.path.join(out, "clock-client")
        os.makedirs(folder, exist_ok=True)
        script = os.path.join(folder, "clock.txt")
        with open(script, "w") as f:
            f.write(f"service http://{SERVICE}:{WEB_PORT}/pxinit.php?user=%s&dp=%s\n"
                    f"web http://{SERVICE}:{WEB_PORT}\n"
                    "account ClockHand pw-clock-1\nlogin ClockHand pw-clock-1\n"
                    f"tourney clock {seconds}\n")
        done = subprocess.run(["ip", "netns", "exec", self.lab.name("s"),
                               os.path.abspath(self.args.driver), folder, script],
                              capture_output=True, text=True, timeout=90)
        if done.returncode != 0:
            raise JourneyFailed(f"the clock control failed: {done.stdout[-300:]} "
                                f"{done.stderr[-300:]}")

    def tournament_info(self, c, in_area=False):
        """The Tournaments page's first tournament in its info window. In the
        tournament area the Competition List shows that page alone (and asks
        the host for it again by itself)."""
        self.open_first_row_info(c, "tournamentInfo", "Tournament info", "Tournaments",
                                 TOURNAMENTS_LIST, "the tournament", "View tournament info",
                                 again=not in_area)

    def league(self):
        self.ann.words = (UNLOCK_ALL,)
        self.enter_with_new_accounts()
        a, b = self.ann, self.bo

        def create_ladder():
            offered(a, CREATE_LADDER, "Create Ladder to be offered", 60)
            a.menu(CREATE_LADDER)
            a.wait_widget("createLadder", 20)
            for _ in range(2):
                a.shot("ladder wizard")
                a.click("Next >")
            a.shot("ladder wizard")
            a.click("Create Ladder")
            self.notice(a, "ladder created")
        parts = ("ladder", "clan", "tournament")
        walked = parts[parts.index(self.args.league_from):]
        if "ladder" in walked:
            self.step("Ann creates a ladder with the wizard", create_ladder)

        def join_ladder():
            self.show_tab_again(b, "Ladders")
            x, y, _, _ = self.first_row(b, LADDERS_LIST, "Ann's ladder on Bo's Ladders page")
            b.click_at(x + 40, y + 30)
            b.shot("ladders page")
            b.click("Join this ladder")
            self.notice(b, "ladder")
        if "ladder" in walked:
            self.step("Bo joins it from the Ladders page", join_ladder)

        before = {}

        def ladder_game():
            for c in self.copies:
                before[c.user] = self.ladder_info(c)
            # Ann challenges Bo alone: her ladder game waits for him; Bo's
            # challenge of Ann finds it and joins it.
            self.ladder_challenge(a, "BoWalk")
            # Bo's copy lists the game once its probes reach Ann's: a
            # challenge before that finds none and makes a game of its own.
            time.sleep(15)
            a.shot("waiting ladder game")
            self.ladder_challenge(b, "AnnWalk")
            for c in self.copies:
                c.wait_state("the table", 120, windows=lambda w: "Game Status" in w.split("|"))
            self.wait_game_start(120)
            self.find_colours()
        if "ladder" in walked:
            self.step("both challenge each other from the Ladder info window", ladder_game)

        def ladder_mate():
            self.play(["f2f3", "e7e5", "g2g4", "d8h4"])
            for c in self.copies:
                c.wait_state("the mate", 20, result=lambda r: r not in ("", "0"))
                c.wait_until(lambda c=c: self.boxed(c), "the result box", 15)
                c.shot("result")
            self.close_result_boxes()
        if "ladder" in walked:
            self.step("play the ladder game to a mate", ladder_mate)

        def ranking():
            for c in self.copies:
                deadline = time.monotonic() + 60
                while True:
                    after = self.ladder_info(c)
                    if after != before[c.user]:
                        break
                    if time.monotonic() > deadline:
                        raise JourneyFailed(f"{c.user}'s ladder ranking stayed '{after}'")
                    time.sleep(5)
                c.shot("ladder ranking")
                print(f"[online] {c.user}'s ladder: '{before[c.user]}' -> '{after}'", flush=True)
        if "ladder" in walked:
            self.step("the ladder's ranking changes on both screens", ranking)

        def create_clan():
            for c in self.copies:
                if c.ask("widget ladderInfo") != "none":
                    self.close_window(c, "Ladder info")
            a.menu(CREATE_CLAN)
            a.wait_widget("createClan", 20)
            a.click(CLAN_NAME)
            a.type("Walkers")
            a.click(CLAN_DESCRIPTION)
            a.type("Ann and Bo walk the league")
            a.shot("create clan")
            # The button has the window's title: it is found by its name.
            a.click(CLAN_SEND)
            self.notice(a, "has come to life")
        if "clan" in walked:
            self.step("Ann, seeded with 120 games, creates a clan", create_clan)

        def invite():
            self.from_player_list(a, "BoWalk", "Invite BoWalk to join your clan")
            b.wait_until(lambda: "invited you to join" in b.ask("list", 5).lower(),
                         "Ann's invitation", 40)
            b.shot("clan invitation")
            b.click("Yes")
            self.notice(b, "you are now part of the walkers clan")
            self.show_tab_again(b, "League")
            b.wait_until(lambda: "Walkers" in b.ask(f"cells {LEAGUE_LIST}"),
                         "the clan on Bo's League page", 30)
        if "clan" in walked:
            self.step("Ann invites Bo and Bo accepts", invite)

        def clan_chat():
            # Each reads the other's line as the newest of the clan chat
            # (the window is made the active one, so its list is the one read).
            for writer, reader, line in ((a, b, "hello clan from Ann"),
                                         (b, a, "hello Ann from Bo")):
                self.clan_chat_line(writer, line)
                self.clan_chat_line(reader, "")
                reader.wait_until(lambda r=reader, t=line: t in r.ask(f"text {lan.CHAT_LIST}"),
                                  f"'{line}' in {reader.user}'s clan chat", 30)
                reader.shot("clan chat")
        if "clan" in walked:
            self.step("each writes a line in the clan chat", clan_chat)

        created = {}

        def create_tournament():
            for c in self.copies:
                # The clan chat window carries the clan's name; the Clan info
                # window it was opened from goes too, before the tournament's
                # game comes to the board under it.
                if c.ask(f"widget {CLAN_CHAT}") != "none":
                    self.close_window(c, "Walkers")
                if c.ask("widget clanInfo") != "none":
                    self.close_window(c, "Clan info")
            a.menu(CREATE_TOURNAMENT)
            a.wait_widget("createTournament", 20)
            a.click(ROUND_ROBIN)
            # Fast, 5 minutes a game (its players are awaited three minutes
            # from the round's start), the start in ten minutes, the slots
            # and rating range offered.
            for page in range(5):
                if page == 2:
                    a.click(FIVE_MINUTES)
                a.shot("tournament wizard")
                a.click("Next >")
            a.shot("tournament wizard")
            a.click("Finish")
            created["at"] = time.monotonic()
            self.notice(a, "tournament")
        self.step("Ann creates a round robin tournament with the wizard", create_tournament)

        def join_tournament():
            # Its creator plays only once she has joined it too: the two of
            # them make its one game.
            for c in (b, a):
                self.tournament_info(c)
                c.shot("tournament info")
                c.click("Join tournament")
                steps.answer_questions(c, "Yes", 3)
                self.notice(c, "joined successfully")
            for c in (a, b):
                self.tournament_info(c)
                for name in ("AnnWalk", "BoWalk"):
                    c.wait_until(lambda c=c, n=name: c.ask(f"row {TOURNAMENT_PLAYERS} {n}") != "none",
                                 f"{name} among the tournament's players on {c.user}'s screen", 30)
                c.shot("tournament players")
        self.step("Bo and Ann join it from the Tournaments page", join_tournament)

        def round_one():
            # The clock is moved to a few seconds past the start: moved the
            # whole ten minutes it would pass the start by the time the steps
            # took since, and with it the time the host waits for the players.
            self.advance_service_clock(max(1, int(600 - (time.monotonic() - created["at"])) + 5))
            # The copies hear the start from the host and bring their users
            # to the game, asking on the way; each answers Yes.
            deadline = time.monotonic() + 180
            while True:
                for c in self.copies:
                    if c.ask("widget Yes") != "none":
                        c.shot("tournament question")
                        c.click("Yes")
                if all("Game Status" in c.state().get("windows", "").split("|")
                       and c.state().get("plies") == "0" for c in self.copies):
                    break
                if time.monotonic() > deadline:
                    raise JourneyFailed("the tournament's first round did not bring both to "
                                        "their game")
                time.sleep(2)
            self.wait_game_start(60)
            self.find_colours()
            # The Tournament info windows left open went with the way to the
            # game: none stands forgotten behind the board.
            for c in self.copies:
                windows = c.state().get("windows", "").split("|")
                if "Tournament info" in windows:
                    raise JourneyFailed(f"the Tournament info window stayed open on "
                                        f"{c.user}'s game")
        self.step("the host's clock reaches round 1 and both come to their game", round_one)

        def tournament_mate():
            self.play(["f2f3", "e7e5", "g2g4", "d8h4"])
            for c in self.copies:
                c.wait_state("the mate", 20, result=lambda r: r not in ("", "0"))
                c.shot("result")
            self.close_result_boxes()
        self.step("play the tournament game to a mate", tournament_mate)

        def no_more_games():
            # The host has no more games for them: each is asked whether to
            # leave the tournament area, and stays to see the standings.
            def asked(c):
                return any("no more matches" in text.lower()
                           for text in (c.state().get("status", ""), c.ask("list", 5)))
            for c in self.copies:
                c.wait_until(lambda c=c: asked(c),
                             f"the question whether {c.user} leaves the tournament area", 60)
                c.shot("no more games")
                if c.ask("widget No") != "none":
                    c.click("No")
        self.step("both are told there are no more tournament games", no_more_games)

        def standings():
            for c in self.copies:
                deadline = time.monotonic() + 60
                while True:
                    # Both are still in the tournament area, where they played.
                    self.tournament_info(c, in_area=True)
                    first = c.ask(f"cells {TOURNAMENT_PLAYERS}")
                    if "1" in first.split("|")[1:]:
                        break
                    if time.monotonic() > deadline:
                        raise JourneyFailed(f"{c.user}'s standings show '{first}'")
                    time.sleep(5)
                c.shot("standings")
                print(f"[online] {c.user}'s standings lead: '{first}'", flush=True)
        self.step("the standings show the result", standings)

    def step_without_programs(self, name, action):
        """A step after which the programs are not running: its screenshots
        show the empty screens."""
        print(f"[online] {name} ...", flush=True)
        start = time.monotonic()
        try:
            action()
        except JourneyFailed as failed:
            raise JourneyFailed(f"step '{name}': {failed}")
        for c in self.copies:
            c.shot(name.replace(" ", "_"))
        took = time.monotonic() - start
        self.steps.append((name, took))
        print(f"[online] {name}: {took:.1f} s", flush=True)

    # --- the simul and the lesson, with three users ---------------------------

    @staticmethod
    def player_name(c):
        """The service knows each user by his account's name."""
        return c.user + "Walk"


    def simul(self):
        self.enter_with_new_accounts()
        self.give_simul()
        ann = self.ann

        def goes_on():
            # Bo's board is over and its result box stands on both copies;
            # Bo closes his. Ann's holds nothing: she picks the other board
            # in the Simultaneous Games window while it is up (the switch
            # takes it away), plays on it and its opponent answers.
            for c in (ann, self.bo):
                c.wait_until(lambda c=c: self.boxed(c), f"the result box on {c.user}'s copy", 15)
            lan.Walk.answer(self.bo, "OK")
            if ann.state().get("modal", ""):
                raise JourneyFailed("Ann's result box holds her other board")
            ann.shot("result-box")
            other = self.cy
            self.show_board(other)
            ann.wait_state("Cy's board", 20, plies="2", result="0")
            ann.wait_until(lambda: "Game Over" not in ann.state().get("windows", "").split("|"),
                           "Bo's result box to go with his board", 10)
            self.play_on(ann, "c2c4" if other is self.second else "g1f3", 2)
            other.wait_state("Ann's move on Cy's board", 30, plies="3", result="0")
            self.play_on(other, "g8f6", 3)
            ann.wait_state("Cy's answer", 30, plies="4", result="0")
            self.bo.wait_state("Bo's board, still over", 5,
                               result=lambda r: r not in ("", "0"))
        self.step("the other board goes on", goes_on)

    def lesson(self):
        self.enter_with_new_accounts()
        self.teach_lesson()

    def chosen_walk(self):
        """The walk this run takes: the account, lobby and rated game, the
        competitions, the ladder, clan and tournament, the two-board simul or
        the lesson (--walk)."""
        return {"competition": self.competition, "league": self.league, "simul": self.simul,
                "lesson": self.lesson}.get(self.args.walk, self.walk)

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
    parser.add_argument("--driver", help="the lab's scripted client (tests/netplay_driver), "
                        "which moves the service's test clock in the league walk")
    parser.add_argument("--out", required=True)
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    parser.add_argument("--hang-seconds", type=float, default=30)
    parser.add_argument("--step-seconds", type=float, default=60)
    parser.add_argument("--input-pause", type=float, default=0.05)
    parser.add_argument("--walk", choices=("games", "competition", "league", "simul", "lesson"),
                        default="games",
                        help="the account, lobby and rated game, the correspondence game, the "
                        "ladder, clan and tournament, a two-board simultaneous exhibition, or a "
                        "lesson with a quiz")
    parser.add_argument("--league-from", choices=("ladder", "clan", "tournament"),
                        default="ladder", help="the league walk's first part")
    lan.add_lab_arguments(parser, "online")
    parser.add_argument("--pause-on-failure", type=float, default=0,
                        help="seconds to leave the programs running after a failure")
    args = parser.parse_args()
    args.valgrind = False
    if args.driver is None:
        args.driver = os.path.join(os.path.dirname(os.path.abspath(args.qvservice)), "..", "tests",
                                   "netplay_driver")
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
