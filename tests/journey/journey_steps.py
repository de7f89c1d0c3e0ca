"""The steps of the journey, in the order a new user takes them."""

import os
import time

import journey_first_hour
from journey import (EXIT, LOAD, LOBBY, ROOM_GAME, ROOM_LOBBY, SAVE, TAKE_BACK,
                     JourneyFailed)

SWITCH_2D_3D = 40354
NEW_DATABASE = 40105
IMPORT_GAMES = 40120
ROOM_DATABASE = 8

PLAYER = "Journey Tester"
DRAG_MOVES = True

# The lobby's choices (button "choice<code>") and the rooms they lead to.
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
    ("choice11", 14, "Encyclopedia"),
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
    print(f"[journey]   the login came after {time.monotonic() - j.started:.1f} s")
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
    print(f"[journey]   the wizard ended after {time.monotonic() - j.started:.1f} s")
    j.wait_state("the lobby", 60, modal="", room=ROOM_LOBBY)


def enter_room(j, choice, room, seconds=90):
    j.click(choice)
    j.wait_state(f"room {room}", seconds, room=room)


def back_to_lobby(j):
    if j.ask(f"menupoint {LOBBY}").startswith(("error: no such command", "error: no room menu",
                                                "error: no menu bar")):
        # The pages of the rooms not built yet lead back by their own button.
        j.click("Back to the Lobby")
    else:
        j.menu(LOBBY)
    answer_questions(j, "No")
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


def login_again(j):
    """A later start: the player made before is logged in, by the program or
    through the login dialog."""
    j.wait_until(lambda: j.state().get("modal", "").endswith("|Player Login") or
                 j.ask("text player") == PLAYER, "the login or the lobby", 120)
    if j.state().get("modal", "").endswith("|Player Login"):
        j.click("Login")
    j.wait_state("the lobby", 60, modal="", room=ROOM_LOBBY)
    if j.ask("text player") != PLAYER:
        raise JourneyFailed(f"the lobby shows '{j.ask('text player')}' logged in, not {PLAYER}")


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


def run(j):
    with j.step("start"):
        j.start_program()

    with j.step("create a player"):
        create_player(j)

    with j.step("idle in the lobby"):
        time.sleep(2)
        share, wakeups, by_thread = j.idle_figures(10)
        print(f"[journey]   idle lobby: {share:.2f} % of a core, {wakeups:.1f} wake-ups a second "
              f"({', '.join(f'{n} {w:.1f}' for n, w in sorted(by_thread.items()))})")

    with j.step("game room"):
        enter_room(j, "choice0", ROOM_GAME)
        answer_questions(j, "OK")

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

    # JOURNEY_SKIP_TOUR=1 leaves out the tour of the rooms, while a later step
    # is being written.
    for choice, room, name in [] if os.environ.get("JOURNEY_SKIP_TOUR") else LOBBY_ROOMS:
        with j.step(f"room {name}"):
            enter_room(j, choice, room)
            close_dialogs(j)
            j.shot(f"in-{name.replace(' ', '_')}")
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

    journey_first_hour.run(j)
