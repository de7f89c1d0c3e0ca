"""The steps of the journey, in the order a new user takes them."""

import os
import re
import shlex
import time
import urllib.parse

from board_moves import mates_in_one
import journey_first_hour
from journey import (EXIT, LOAD, LOBBY, ROOM_GAME, ROOM_LOBBY, SAVE, TAKE_BACK,
                     JourneyFailed)

SWITCH_2D_3D = 40354
LOAD_LAYOUT = 40165
NEW_DATABASE = 40105
IMPORT_GAMES = 40120
ROOM_DATABASE = 8
ROOM_ACADEMY = 4
ROOM_PUZZLES = 7
ROOM_TOURNAMENTS = 10
ROOM_MINI_GAMES = 18
ROOM_ONLINE = 11
ROOM_LAN = 16
# The LAN room's commands: Create Game and the Competition List.
CREATE_GAME = 40047
COMPETITION_LIST = 40055
FIND_MATE_IN_ONE = 40266
# Windows > Shortcuts Bar, and the game room's first shortcut (New Game).
SHORTCUTS_BAR = 40032
FIRST_SHORTCUT = "menu3d:30001101"
HELP_CONTENTS = 40
MANUAL = "Quorvane\u00ae Tidewater Edition Manual.pdf"

# The games of fixtures/two_games.pgn, by the heading the database shows for
# each: the position after its last move and its number of half-moves.
IMPORTED_GAMES = {
    "Harbour, Ada - Quay, Ben": ("r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR", 7),
    "Quay, Ben - Harbour, Ada": ("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR", 4),
}

PLAYER = "Journey Tester"
DRAG_MOVES = True

# The lobby's choices (their lobby choice codes, "choice<code>") and the
# rooms they lead to; the start page offers each as a small button of its
# group, which the group's big button opens.
LOBBY_ROOMS = [
    ("choice0", 1, "Game Room"),
    ("choice5", 9, "Ranked Play"),
    ("choice9", 15, "Set-up Position"),
    ("choice10", 10, "Tournaments"),
    ("choice6", 11, "Online"),
    ("choice14", 16, "LAN"),
    ("choice13", 4, "Academy"),
    ("choice15", 6, "Famous Games"),
    ("choice12", 8, "Database"),
    ("choice3", 5, "Library"),
    ("choice1", 2, "Kids Room"),
    ("choice16", 7, "Puzzles"),
    ("choice18", 18, "Mini-games"),
    ("choice17", 3, "Kids Academy"),
]


def side_to_move(state):
    fields = state.get("fen", "").split()
    return fields[1] if len(fields) > 1 else ""


def create_player(j):
    j.wait_modal("Player Login", 120)
    print(f"{j.tag}   the login came after {time.monotonic() - j.started:.1f} s")
    # The first click may come while the dialog is still being shown.
    for attempt in range(3):
        j.click("New Player")
        try:
            j.wait_modal("Create New Player", 10)
            break
        except JourneyFailed:
            if attempt == 2:
                raise
    j.click("1015")
    j.type(PLAYER)
    # Name, age, level, avatar, summary: each page's default answer.
    for _ in range(6):
        state = j.state()
        if not state.get("modal", "").endswith("|Create New Player"):
            break
        button = "Create Player" if j.ask("widget Create Player") != "none" else "Next"
        j.click(button)
        time.sleep(0.5)
    print(f"{j.tag}   the wizard ended after {time.monotonic() - j.started:.1f} s")
    j.wait_state("the lobby", 60, modal="", room=ROOM_LOBBY)


# The start page: the lobby choice of each start index, the first small
# button's id and the big buttons of the three groups.
START_CHOICES = [0, 5, 9, 10, 6, 14, 13, 15, 12, 3, 1, 16, 18, 17]
FIRST_CHOICE_BUTTON = 0x20000003
MAX_BUTTON = 0x20000015
GROUP_BUTTONS = {0: 0x10000001, 1: 0x10000002, 2: 0x10000003}


# On a 3D lobby board the start page's scene takes the big buttons' place:
# its group tiles (1 Learn, 2 Play, 3 Kids) open to their choice tiles, whose
# numbers run from 21 (Play), 11 (Learn) and 31 (Kids) in start index order.
SCENE_MENU = 0x28000000
SCENE_GROUPS = {0: 2, 1: 1, 2: 3}
SCENE_FIRST_TILES = {0: 21, 1: 11, 2: 31}


def start_group(choice):
    """The start index of the choice and its group (0 Play, 1 Learn, 2 Kids)."""
    index = START_CHOICES.index(int(choice[len("choice"):]))
    return index, 0 if index < 6 else 1 if index < 10 else 2


def start_page_button(choice):
    """The start page's big button of the choice's group and its small button."""
    index, group = start_group(choice)
    return f"menu3d:{GROUP_BUTTONS[group]:x}", f"menu3d:{FIRST_CHOICE_BUTTON + index:x}"


def scene_button(choice):
    """The scene's group tile of the choice and its choice tile."""
    index, group = start_group(choice)
    tile = SCENE_FIRST_TILES[group] + index - (0, 6, 10)[group]
    return f"menu3d:{SCENE_MENU + SCENE_GROUPS[group]:x}", f"menu3d:{SCENE_MENU + tile:x}"


def scene_shown(j):
    return j.state().get("scene") == "1"


def choice_buttons(j, choice):
    """The lobby's way to the choice: the scene's tiles on a 3D board, else
    the big and small buttons."""
    return (scene_button if scene_shown(j) else start_page_button)(choice)


def lobby_scene_check(j):
    """A new user's lobby opens on the 3D set under the start page's scene
    (Xvfb's Mesa draws it): the scene's three group tiles stand on the
    screen."""
    state = j.wait_state("the lobby's 3D scene", 30, scene="1", flat="0")
    for group in (1, 2, 3):
        j.wait_widget(f"menu3d:{SCENE_MENU + group:x}", 30)
    print(f"{j.tag}   the lobby shows {state.get('boardset')} under its scene")


def start_page_tour(j):
    """The start page as a new user meets it: over a flat board a big
    button's description after a rest on it, each group opened in turn
    (the scene's group tiles on a 3D board, each closing the one before), the
    window made large and small again."""
    scene = scene_shown(j)
    if not scene:
        play = j.wait_widget(f"menu3d:{GROUP_BUTTONS[0]:x}", 30)
        j.xdotool("mousemove", play[0] + play[2] // 2, play[1] + play[3] // 2)
        time.sleep(0.6)
        j.shot("start-page-description")
    for group in (1, 2, 0):
        if scene:
            j.click(f"menu3d:{SCENE_MENU + SCENE_GROUPS[group]:x}")
            first = SCENE_MENU + SCENE_FIRST_TILES[group]
        else:
            j.click(f"menu3d:{GROUP_BUTTONS[group]:x}")
            first = FIRST_CHOICE_BUTTON + (0, 6, 10)[group]
        j.wait_widget(f"menu3d:{first:x}", 10)
    j.shot("start-page-play-group")
    # The window's size shows in where the size button stands.
    small = j.ask(f"widget menu3d:{MAX_BUTTON:x}")
    j.click(f"menu3d:{MAX_BUTTON:x}")
    j.wait_until(lambda: j.ask(f"widget menu3d:{MAX_BUTTON:x}") not in ("none", small),
                 "the large start page", 10)
    time.sleep(0.5)  # the choices' texts fade in
    j.shot("start-page-large")
    j.click(f"menu3d:{MAX_BUTTON:x}")
    j.wait_until(lambda: j.ask(f"widget menu3d:{MAX_BUTTON:x}") == small,
                 "the small start page", 10)


def wait_settled(j, name, seconds=10):
    """Waits until the widget stands still: a group's buttons grow out of
    points and slide as the page is rebuilt, and a press while they move can
    land on a neighbour."""
    last = None
    end = time.time() + seconds
    while time.time() < end:
        place = j.ask("widget " + name)
        if place != "none" and place == last:
            return
        last = place
        time.sleep(0.25)


def enter_room(j, choice, room, seconds=90):
    scene = scene_shown(j)
    group, button = choice_buttons(j, choice)
    # The big button (the scene's group tile) opens its group, whose buttons
    # grow out of points (rise into place); a group opened already stays open.
    if j.ask("widget " + button) == "none":
        j.click(group)
    wait_settled(j, button)
    j.click(button)
    # The scene takes no press while it moves: a tile pressed as its group
    # settled is pressed again while the lobby still shows it.
    for _ in range(3 if scene else 0):
        try:
            j.wait_state("the room switch", 3, room=lambda r: r != str(ROOM_LOBBY))
            break
        except JourneyFailed:
            if j.state().get("modal") or j.ask("widget " + button) == "none":
                break
            j.click(button)
    if room == ROOM_ONLINE:
        log_in_online(j)
    j.wait_state(f"room {room}", seconds, room=room)


def log_in_online(j):
    """The online room asks a player without a service account how to log
    in: the tester uses an existing account, its name and password."""
    j.wait_modal("First Time OnLine", 30)
    j.click("Use an existing Plexnet account")
    j.wait_modal("User and password", 20)
    j.click("control5448")
    j.type("JourneyTester")
    j.click("control5449")
    j.type("journey42")
    j.click("OK")


def back_to_lobby(j):
    if j.ask(f"menupoint {LOBBY}").startswith(("error: no such command", "error: no room menu",
                                                "error: no menu bar")):
        # The pages of the rooms not built yet lead back by their own button.
        j.click("Back to the Lobby")
    else:
        j.menu(LOBBY)
    answer_questions(j, "No")
    j.wait_state("the lobby", 60, room=ROOM_LOBBY)


def leave_online_room(j):
    """Leaves the LAN or online room: connected to its lobby, the room asks
    first whether to disconnect, and the user says yes."""
    j.menu(LOBBY)
    answer_questions(j, "Yes", 5)
    j.wait_state("the lobby", 60, room=ROOM_LOBBY)


def close_dialogs(j, seconds=3):
    """Closes the dialogs a room opens on entry, as a user would who looked
    at them: Cancel, else Close, else OK, else Escape."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        state = j.state()
        modal = state.get("modal", "")
        if not modal and state.get("active", "").split("|")[0] not in ("", "qv::MainFrame"):
            modal = state["active"]  # a dialog that does not block the frame
        if not modal and state.get("blocker"):
            # A window of the program's own modal phase: closed by its title bar.
            blocker = state["blocker"]
            j.shot("dialog-" + blocker.replace(" ", "_"))
            x, y, w, h = j.wait_widget(blocker)
            j.click_at(x + w // 2, y - 10)
            j.key("alt+F4")
            j.wait_until(lambda: j.state().get("blocker") != blocker, f"'{blocker}' to close", 20)
            deadline = time.monotonic() + seconds
            continue
        if not modal:
            time.sleep(0.3)
            continue
        j.shot("dialog-" + modal.split("|", 1)[-1].replace(" ", "_").replace("/", "-"))
        for button in ("Cancel", "Close", "OK"):
            if j.ask("widget " + button) != "none":
                j.click(button)
                break
        else:
            j.key("Escape")
        j.wait_until(lambda: modal not in (j.state().get("modal", ""), j.state().get("active", "")),
                     f"'{modal}' to close", 20)
        deadline = time.monotonic() + seconds


def answer_questions(j, answer, seconds=3):
    """Answers the question boxes that come up within the time: the answer,
    or a function of the box's texts that gives it. An answer may end the
    program (Exit)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(0.2)
        try:
            modal = j.state().get("modal", "")
            if modal.startswith("qv::MessageBoxDialog"):
                j.shot("question")
                wanted = answer(j.ask("list")) if callable(answer) else answer
                # A notice has only OK.
                j.click(wanted if j.ask("widget " + wanted) != "none" else "OK")
                deadline = time.monotonic() + seconds
        except JourneyFailed:
            if not j.running():
                return
            raise


def file_dialog(j, name):
    """Types the name into the program's file dialog and takes its action."""
    j.wait_state("a file dialog", 30, modal=lambda m: m.startswith("qv::FileDialog|"))
    j.click("fileName")
    j.key("ctrl+a")
    j.type(name)
    j.key("Return")
    j.wait_state("the file dialog to close", 30,
                 modal=lambda m: not m.startswith("qv::FileDialog|"))


def files_named(root, stem):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.join(folder, n) for n in names if n.lower().startswith(stem.lower())]
    return found


def lobby_player(j):
    """The player the lobby names, without the online account it adds in
    brackets once he has one ("Ann (AnnWalk)")."""
    return j.ask("text menu3d:user").split(" (")[0]


def login_again(j):
    """A later start: the player made before is logged in, by the program or
    through the login dialog."""
    j.wait_until(lambda: j.state().get("modal", "").endswith("|Player Login") or
                 lobby_player(j) == PLAYER, "the login or the lobby", 120)
    if j.state().get("modal", "").endswith("|Player Login"):
        j.click("Login")
    j.wait_state("the lobby", 60, modal="", room=ROOM_LOBBY)
    if lobby_player(j) != PLAYER:
        raise JourneyFailed(f"the lobby shows '{j.ask('text menu3d:user')}' logged in, "
                            f"not {PLAYER}")


def play_move(j, move, by_drag=False):
    before = j.state()
    if by_drag:
        j.drag_move(move)
    else:
        j.click_move(move)
    j.wait_state(f"the move {move}", 30,
                 plies=lambda p: p.isdigit() and int(p) > int(before.get("plies", "0")))


def wait_for_reply(j):
    return j.wait_state("the computer's reply", 120,
                        fen=lambda f: len(f.split()) > 1 and f.split()[1] == "w")


MINI_GAME_VICTORY = "Vezu De Zavor - Victory"


def win_mini_game_tutorial(j):
    """Follows the tutorial's stages, each move it names made on the board and
    Next pressed after each lesson, until the level is won."""
    for _ in range(20):
        if MINI_GAME_VICTORY in j.state().get("windows", "").split("|"):
            break
        text = j.ask("text control1007")
        named = re.search(r"from ([a-h][1-8]) to ([a-h][1-8])", text)
        if named:
            before = j.ask("text control5898")
            # The stage's pieces are still being set out: a click that comes
            # too soon is not taken, and the user clicks again.
            for attempt in range(4):
                time.sleep(1)
                j.click_move(named.group(1) + named.group(2))
                try:
                    j.wait_until(lambda: j.ask("text control5898") != before or
                                 MINI_GAME_VICTORY in j.state().get("windows", ""),
                                 f"the mini-game to count the move {named.group(0)}", 8)
                    break
                except JourneyFailed:
                    if attempt == 3:
                        raise
            # The fork is picked, then the tutorial turns to its next stage.
            j.wait_until(lambda: j.ask("text control1007") != text or
                         MINI_GAME_VICTORY in j.state().get("windows", ""),
                         "the tutorial's stage after the move", 30)
        else:
            j.click("control5416")  # Next
            j.wait_until(lambda: j.ask("text control1007") != text, "the tutorial's next stage", 30)
    else:
        raise JourneyFailed(f"the tutorial ended without a victory: '{j.ask('text control1007')}'")
    points = j.ask("text control5899")
    got, _, target = points.partition("/")
    if not got or got != target:
        raise JourneyFailed(f"the mini-game was won with the points '{points}'")


def shortcut_bar_toggles(j):
    """The game room shows its shortcut bar, and Windows > Shortcuts Bar
    hides it and brings it back."""
    j.wait_widget(FIRST_SHORTCUT, 10)
    j.menu(SHORTCUTS_BAR)
    j.wait_until(lambda: j.ask("widget " + FIRST_SHORTCUT) == "none", "the shortcut bar to go", 10)
    j.menu(SHORTCUTS_BAR)
    j.wait_widget(FIRST_SHORTCUT, 10)


# The navigation bar: its icon and its arrows.
NAV_ICON = "menu3d:30000003"
NAV_ARROW_RIGHT = "menu3d:30000002"
NAV_ARROW_LEFT = "menu3d:30000006"
# The choices' buttons: 30000301 on, one for each start index.
NAV_CHOICES = [f"menu3d:{0x30000301 + k:x}" for k in range(16)]


def shown_navigation_choices(j):
    return sum(1 for name in NAV_CHOICES if j.ask("widget " + name) != "none")


def navigation_bar_slides(j):
    """The game room shows its navigation bar: Ctrl+7 hides it and brings it
    back, its right arrow slides its group's choices out and the left arrow
    slides them back in."""
    j.wait_widget(NAV_ICON, 10)
    # The keys go to the board window, with the pointer over the board.
    j.xdotool("mousemove", *j.square("e4"))
    j.key("ctrl+7")
    j.wait_until(lambda: j.ask("widget " + NAV_ICON) == "none", "the navigation bar to go", 10)
    j.key("ctrl+7")
    j.wait_widget(NAV_ICON, 10)
    j.click(NAV_ARROW_RIGHT)
    j.wait_until(lambda: shown_navigation_choices(j) >= 2, "the navigation bar's choices", 10)
    j.shot("navigation-bar-open")
    # Slid back, the bar keeps the room's own choice in view.
    j.click(NAV_ARROW_LEFT)
    j.wait_until(lambda: shown_navigation_choices(j) <= 1,
                 "the navigation bar's choices to slide back", 10)


def tournaments_window_below_game_status(j):
    """The Tournaments window stands inside the room, below Game Status,
    title bars counted."""
    j.wait_widget("Tournaments", 30)
    time.sleep(1)
    j.shot("tournaments-window")
    window = journey_first_hour.check_inside_room(j, "Tournaments", "in the Tournaments room")
    status = journey_first_hour.check_inside_room(j, "Game Status", "in the Tournaments room")
    if journey_first_hour.overlaps(journey_first_hour.with_title_bar(window),
                                   journey_first_hour.with_title_bar(status)):
        raise JourneyFailed(f"'Tournaments' at {window} covers 'Game Status' at {status}")


# The first lesson's first question: its page, and the reply to the right answer.
LESSON = "The Board"
LESSON_QUESTION_PAGE = 11
LESSON_RIGHT_REPLY = "Yes, that is e4."


def solve_lesson_question(j, lesson):
    """Goes to the lesson's first question by the page box, answers it on
    the board and waits for the lesson to say it is right."""
    if LESSON not in lesson:
        raise JourneyFailed(f"the first lesson is '{lesson}', not '{LESSON}'")
    j.click("goPage")
    j.key("ctrl+a")
    j.type(str(LESSON_QUESTION_PAGE))
    j.key("Return")
    j.wait_until(lambda: j.ask("text page").startswith(f"Page {LESSON_QUESTION_PAGE} of"),
                 f"the lesson's page {LESSON_QUESTION_PAGE}", 30)
    # The question comes up once the page has been shown.
    j.wait_until(lambda: j.ask("text squaresQuestion") != "none", "the lesson's question", 30)
    question = j.ask("text squaresQuestion")
    found = re.search(r"square ([a-h][1-8])", question)
    if not found:
        raise JourneyFailed(f"the lesson's question reads '{question}'")
    j.shot("lesson-question")
    j.click_at(*j.square(found.group(1)))
    # One square is judged as it is clicked; more wait for Done.
    time.sleep(0.5)
    if j.ask("widget done") != "none":
        j.click("done")
    j.wait_until(lambda: LESSON_RIGHT_REPLY in j.ask("text narration"),
                 f"the lesson to answer '{LESSON_RIGHT_REPLY}' (it reads "
                 f"'{j.ask('text narration')}', the dialog '{j.state().get('modal')}')", 30)
    j.shot("lesson-question-solved")


def start_and_create_player(j):
    with j.step("start"):
        j.start_program()

    with j.step("create a player"):
        create_player(j)


def run_play(j):
    """A game played, saved and loaded, the 3D board, a database made, then
    the first hour's steps, which load that game and search that database."""
    start_and_create_player(j)

    with j.step("idle in the lobby"):
        # On a 3D board the lobby's scene enters first: its tiles answer once
        # it stands still.
        if scene_shown(j):
            j.wait_widget(f"menu3d:{SCENE_MENU + 2:x}", 30)
        time.sleep(2)
        share, wakeups, by_thread = j.idle_figures(10)
        print(f"{j.tag}   idle lobby: {share:.2f} % of a core, {wakeups:.1f} wake-ups a second "
              f"({', '.join(f'{n} {w:.1f}' for n, w in sorted(by_thread.items()))})")
        # Nothing changes in the idle lobby, so nothing should wake the program
        # (one stray wake-up in the ten seconds is allowed).
        if share >= 1.0 or wakeups > 0.1:
            raise JourneyFailed(f"the idle lobby takes {share:.2f} % of a core and wakes "
                                f"{wakeups:.1f} times a second")

    with j.step("the lobby's 3D scene"):
        lobby_scene_check(j)

    with j.step("the start page"):
        start_page_tour(j)

    with j.step("game room"):
        enter_room(j, "choice0", ROOM_GAME)
        answer_questions(j, "OK")

    with j.step("the shortcut bar"):
        shortcut_bar_toggles(j)

    with j.step("the navigation bar"):
        navigation_bar_slides(j)

    with j.step("five moves"):
        # Moves the computer's first replies cannot block, made by clicking
        # the squares in turn and by dragging the piece.
        for move, drag in (("e2e4", False), ("g1f3", True), ("b1c3", False),
                           ("a2a3", True), ("h2h3", False)):
            play_move(j, move, drag and DRAG_MOVES)
            wait_for_reply(j)
            # The reply is on the board once its animation ends.
            time.sleep(1.5)

    with j.step("take back"):
        plies = int(j.state()["plies"])
        j.menu_keys(TAKE_BACK)
        j.wait_state("the take-back", 30, plies=lambda p: p.isdigit() and int(p) < plies)

    with j.step("back to the lobby"):
        back_to_lobby(j)

    with j.step("save the game"):
        enter_room(j, "choice0", ROOM_GAME)
        close_dialogs(j)
        play_move(j, "d2d4", by_drag=DRAG_MOVES)
        wait_for_reply(j)
        j.menu(SAVE)
        file_dialog(j, "journey game")
        answer_questions(j, "OK")
        if not files_named(j.home, "journey game") + files_named(j.folder, "journey game"):
            raise JourneyFailed("Save wrote no file named 'journey game'")

    with j.step("exit", ends_program=True):
        j.menu(EXIT)
        # Yes to leaving, No to saving the game again.
        answer_questions(j, lambda texts: "No" if "save" in texts.lower() else "Yes")
        j.wait_until(lambda: j.program.poll() is not None, "the program to end", 60)
        if j.program.returncode != 0:
            raise JourneyFailed(f"the program ended with exit code {j.program.returncode}")
        j.check_log()

    with j.step("start again"):
        j.start_program()
        login_again(j)

    with j.step("load the game"):
        enter_room(j, "choice0", ROOM_GAME)
        close_dialogs(j)
        j.menu(LOAD)
        file_dialog(j, "journey game.QVG")
        answer_questions(j, "No")
        j.wait_state("the loaded game", 30,
                     fen=lambda f: f.split()[0] != "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR")

    with j.step("3D board"):
        j.menu(SWITCH_2D_3D)
        answer_questions(j, "OK")
        time.sleep(3)
        j.shot("3D")
        # A knight's move on the 3D board (legal after any first reply), the
        # computer's reply sliding in; the arrow keys turn the board.
        play_move(j, "g1f3")
        wait_for_reply(j)
        time.sleep(1.5)
        j.shot("3D move")
        j.xdotool("keydown", "Left")
        time.sleep(0.5)
        j.xdotool("keyup", "Left")
        time.sleep(1)
        j.shot("3D turned")
        j.menu(SWITCH_2D_3D)
        answer_questions(j, "OK")
        time.sleep(2)

    with j.step("back to the lobby after loading"):
        back_to_lobby(j)

    with j.step("database: create, import"):
        enter_room(j, "choice12", ROOM_DATABASE)
        close_dialogs(j)
        j.menu(NEW_DATABASE)
        file_dialog(j, os.path.join(j.home, "Journey.dbg"))
        answer_questions(j, "OK")
        j.menu(IMPORT_GAMES)
        file_dialog(j, os.path.join(j.args.fixtures, "two_games.pgn"))
        answer_questions(j, "OK", 10)
        close_dialogs(j)
        if not files_named(j.home, "Journey"):
            raise JourneyFailed("New Database made no file named Journey")
        j.shot("database-imported")

    with j.step("database: open a game"):
        # A double click on a row of the game list opens that game; the game
        # view above its header fields (id2003) names its players.
        x, y, w, h = j.wait_widget("gameList")
        j.xdotool("mousemove", x + w // 3, y + 45)
        j.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        j.wait_until(lambda: j.ask("text id2003") in IMPORTED_GAMES, "an imported game to open", 30)
        heading = j.ask("text id2003")
        final, plies = IMPORTED_GAMES[heading]
        j.click("id20000")  # >>: to the last move
        j.wait_state(f"the moves of '{heading}'", 30,
                     fen=lambda f: f.split()[0] == final, plies=str(plies))
        j.shot("database-game")
        back_to_lobby(j)

    journey_first_hour.run(j)


def desktop_that_records(j):
    """The desktop's handler for documents (xdg-open) replaced by one that only
    writes down what it was asked to open, a line each; answers that list."""
    folder = os.path.join(j.work, "desktop")
    os.makedirs(folder, exist_ok=True)
    record = os.path.join(j.work, "opened.txt")
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as out:
        out.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> {shlex.quote(record)}\n")
    os.chmod(script, 0o755)
    j.env["PATH"] = folder + os.pathsep + j.env.get("PATH", "")

    def opened():
        if not os.path.exists(record):
            return []
        with open(record, encoding="utf-8") as lines:
            return [line.strip() for line in lines if line.strip()]
    return opened


def board_corners(j):
    return [j.square(name) for name in ("a1", "h1", "a8", "h8")]


def mini_games_board_from_a_3d_layout(j):
    """Loads the default layout naming the flat set, then the same layout
    naming the modelled set for the mini-games room: the 3D board stands
    where the flat board stood (the same place in the layout), whole inside
    the room, not pushed to its left edge."""
    layouts = os.path.join(j.folder, "Data", "Layouts")
    with open(os.path.join(layouts, f"Default{j.args.width}x{j.args.height}.LAY"),
              encoding="latin-1") as source:
        text = source.read()
    corners = {}
    for kind, board_set in (("2D", "Harbor"), ("3D", "Oakwood")):
        name = f"Journey {kind}.LAY"
        with open(os.path.join(layouts, name), "w", encoding="latin-1") as target:
            target.write(text.replace("[minigamesroom]\n",
                                      f"[minigamesroom]\nLast_set={board_set}\n", 1))
        j.menu(LOAD_LAYOUT)
        file_dialog(j, name)
        answer_questions(j, "OK")
        time.sleep(3)
        j.shot(f"mini-games-{kind}")
        corners[kind] = board_corners(j)
    flat, solid = corners["2D"], corners["3D"]
    if solid == flat:
        raise JourneyFailed("the layout naming a 3D set left the mini-games room's board flat")
    room = [int(v) for v in j.ask("widget Room").split()]
    # The corner squares' mean across is the board's centre on an unturned board.
    centre = {kind: sum(x for x, _ in c) / 4 for kind, c in corners.items()}
    half_square = (solid[1][0] - solid[0][0]) / 14
    if abs(centre["3D"] - centre["2D"]) > 8 or min(x for x, _ in solid) - half_square < room[0]:
        raise JourneyFailed(f"the 3D board's corner squares {solid} do not stand where the flat "
                            f"board's {flat} stood, inside the room at {room}")


def run_tour(j):
    """Every room of the lobby, the manual, then the steps that wait on
    clocks: a game lost on time, a lesson's question answered, a puzzle
    solved, a mini-game level won, a tournament round of computers."""
    opened = desktop_that_records(j)
    start_and_create_player(j)

    # JOURNEY_SKIP_TOUR=1 leaves out the tour of the rooms, while a later step
    # is being written.
    for choice, room, name in [] if os.environ.get("JOURNEY_SKIP_TOUR") else LOBBY_ROOMS:
        with j.step(f"room {name}"):
            enter_room(j, choice, room)
            close_dialogs(j)
            j.shot(f"in-{name.replace(' ', '_')}")
            leave_online_room(j) if room in (ROOM_ONLINE, ROOM_LAN) else back_to_lobby(j)

    with j.step("the LAN room's game windows"):
        enter_room(j, "choice14", ROOM_LAN)
        j.wait_widget("Competition List", 30)
        counts = j.ask("text control4013")
        if not counts.startswith("Games in Progress:"):
            raise JourneyFailed(f"the Competition List counts no games: {counts}")
        j.shot("lan-room-windows")
        # The Competition List from the room's menu: hidden, then shown again.
        j.menu(COMPETITION_LIST)
        j.wait_until(lambda: j.ask("widget Competition List") == "none", "the list to hide", 20)
        j.menu(COMPETITION_LIST)
        j.wait_widget("Competition List", 20)
        # Create Game is offered once the LAN lobby is joined; a machine whose
        # only address is loopback joins none, and the command stays greyed.
        deadline = time.monotonic() + 30
        while j.ask(f"menupoint {CREATE_GAME}").startswith("error: greyed"):
            if time.monotonic() > deadline:
                break
            time.sleep(1)
        else:
            j.menu(CREATE_GAME)
            j.wait_widget("Create game", 20)
            if j.ask("widget control3082") == "none":
                raise JourneyFailed("Create game shows no Create button")
        j.shot("lan-create-game")
        leave_online_room(j)

    with j.step("the manual from Help > Contents"):
        enter_room(j, "choice0", ROOM_GAME)
        close_dialogs(j)
        j.menu(HELP_CONTENTS)
        j.wait_until(lambda: opened(), "the program to ask the desktop to open the manual", 20)
        path = urllib.parse.unquote(urllib.parse.urlsplit(opened()[0]).path)
        if os.path.realpath(path) != os.path.realpath(os.path.join(j.folder, MANUAL)):
            raise JourneyFailed(f"Help > Contents opened {opened()}, not the manual")
        back_to_lobby(j)

    with j.step("a rated game lost on time at 1 minute"):
        enter_room(j, "choice5", 9)
        j.wait_modal("Play Ranked Game", 30)
        j.click("timeType0")
        j.click("qt_spinbox_lineedit")
        j.key("ctrl+a")
        j.type("1")
        j.click("ok")
        answer_questions(j, "OK")
        # Nobody touches the board: the user's minute runs out.
        j.wait_state("the loss on time", 150, result=lambda r: r not in ("", "0"))
        j.shot("lost-on-time")
        answer_questions(j, "OK", 5)
        close_dialogs(j)
        back_to_lobby(j)

    with j.step("a lesson"):
        enter_room(j, "choice13", ROOM_ACADEMY)
        j.click("course5610")
        # The course's curriculum opens on the heading of its tutorials; the
        # first lesson is the line below it.
        x, y, w, h = j.wait_widget("tree602")
        j.click_at(x + w // 4, y + 10)
        j.key("Down")
        j.click("select")
        j.wait_until(lambda: j.ask("text page").startswith("Page 1 of"), "the lesson's first page", 30)
        lesson = j.state()["active"].split("|", 1)[-1]
        j.shot("lesson-page-1")
        # Next stays greyed while the page is being shown: the user clicks again.
        for attempt in range(6):
            j.click("next")
            try:
                j.wait_until(lambda: not j.ask("text page").startswith("Page 1 of"),
                             "the lesson's next page", 5)
                break
            except JourneyFailed:
                if attempt == 5:
                    raise
        if not j.ask("text page").startswith("Page "):
            raise JourneyFailed(f"the lesson shows '{j.ask('text page')}' after Next")
        j.shot("lesson-next-page")
        solve_lesson_question(j, lesson)
        # The lesson window closes by its title bar.
        x, y, w, h = j.wait_widget(lesson)
        j.click_at(x + w // 2, y - 10)
        j.key("alt+F4")
        j.wait_until(lambda: lesson not in j.state().get("windows", "").split("|"),
                     f"the lesson '{lesson}' to close", 20)
        back_to_lobby(j)

    with j.step("a puzzle: mate in one"):
        enter_room(j, "choice16", ROOM_PUZZLES)
        close_dialogs(j, 1)
        for attempt in range(5):
            before = j.state().get("fen")
            j.menu(FIND_MATE_IN_ONE)
            fen = j.wait_state("a mate-in-one puzzle", 60, fen=lambda f: f != before)["fen"]
            if "mate in one" not in j.ask("text control30486").lower():
                raise JourneyFailed(f"the puzzle's task reads '{j.ask('text control30486')}'")
            mates = mates_in_one(fen)
            if len(mates) != 1:
                raise JourneyFailed(f"the puzzle {fen} has the mates {mates}, not one")
            # A mate by promotion asks for the piece; another puzzle is simpler.
            if len(mates[0]) == 4:
                break
        else:
            raise JourneyFailed("five puzzles in a row were mates by promotion")
        play_move(j, mates[0])
        j.wait_until(lambda: j.ask("text control2205") == "Correct!",
                     f"the puzzle to be solved by {mates[0]} (it says "
                     f"'{j.ask('text control2205')}')", 30)
        j.shot("puzzle-solved")
        back_to_lobby(j)

    with j.step("a mini-game: its first level won with the tutorial"):
        enter_room(j, "choice18", ROOM_MINI_GAMES)
        j.wait_widget("Create Mini Game", 30)
        j.click("control5918")  # Start with the tutorial
        j.click("control5882")  # Create
        j.wait_until(lambda: j.ask("text control5898").startswith("0/"), "the mini-game's level", 30)
        win_mini_game_tutorial(j)
        j.shot("mini-game-won")
        status = j.state().get("status", "")
        j.click("Quit")
        back_to_lobby(j)
        if status.strip(" |") and status == j.state().get("status", ""):
            raise JourneyFailed(f"the mini-games room's status line '{status}' stayed in the lobby")

    with j.step("the mini-games room's board from a layout naming a 3D set"):
        enter_room(j, "choice18", ROOM_MINI_GAMES)
        close_dialogs(j)
        mini_games_board_from_a_3d_layout(j)
        back_to_lobby(j)

    with j.step("a tournament of computers at 1 minute"):
        enter_room(j, "choice10", ROOM_TOURNAMENTS)
        tournaments_window_below_game_status(j)
        j.click("createTournament")
        j.wait_modal("Create Tournament", 30)
        j.click("perGame")
        j.click("minutes")
        j.key("ctrl+a")
        j.type("1")
        j.click("Next >")
        j.click("randomOpponents")
        j.click("randomCount")
        j.key("ctrl+a")
        j.type("2")
        j.click("Next >")
        answer_questions(j, "Yes", 1)
        # The user is ticked as a player: only the two computers play.
        x, y, w, h = j.wait_widget("players")
        j.click_at(x + 11, y + 8)
        j.click("Next >")
        j.click("rounds")
        j.key("ctrl+a")
        j.type("1")
        j.wait_until(lambda: j.ask("text games") == "1", "one game in the tournament", 10)
        if "2 Players" not in j.ask("text summary"):
            raise JourneyFailed(f"the tournament is to be: {j.ask('text summary')}")
        j.click("Finish")
        file_dialog(j, "Journey Cup")
        j.wait_until(lambda: j.ask("text tournamentTitle").endswith("0 of 1 games played"),
                     "the new tournament's schedule", 30)
        j.click("Watch")
        j.wait_state("the tournament game to end", 240, result=lambda r: r not in ("", "0"))
        j.shot("tournament-game-over")
        answer_questions(j, "OK", 5)
        j.wait_until(lambda: j.ask("text tournamentTitle").endswith("1 of 1 games played"),
                     "the tournament to count its game", 30)
        games = [f for f in files_named(j.folder, "Journey Cup") if f.lower().endswith(".pgn")]
        if not games:
            raise JourneyFailed("the tournament wrote no games file 'Journey Cup.PGN'")
        with open(games[0], encoding="latin-1") as pgn:
            text = pgn.read()
        if not any(f'[Result "{r}"]' in text for r in ("1-0", "0-1", "1/2-1/2")):
            raise JourneyFailed(f"the tournament's game was stored without its result:\n{text[:600]}")
        close_dialogs(j)
        back_to_lobby(j)


# The journey's legs: each starts the program afresh in its own X server
# and home, so they can run side by side.
LEGS = {"play": run_play, "tour": run_tour}


def run(j, leg):
    LEGS[leg](j)
