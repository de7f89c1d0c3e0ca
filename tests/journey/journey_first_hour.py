"""Steps of the first hour that once went wrong for users: the board turned
the wrong way after a loaded game, a reloaded game's computer player lost,
a clock that ran under a dialog, panels over the board of a maximised frame,
a computer that never moved at infinite time, the reference book refused by
its editor, a position search that took the initial position, the Kids
Academy window over the frame's title bar, Thinking Lines over Game Status in
Ranked Play."""

import os
import re
import time

from journey import LOAD, NEW_GAME, ROOM_GAME, SAVE, JourneyFailed
# journey_steps imports this file: its helpers are looked up when a step runs.
import journey_steps as steps

FLIP_BOARD = 11
GAME_INFORMATION = 40085
SET_UP_GAME = 40086
FORCE_MOVE = 40020
THINKING_LINES = 40034
ROOM_LIBRARY = 5
ROOM_DATABASE = 8
ROOM_KIDS_ACADEMY = 3
ROOM_RANKED_PLAY = 9
OPEN_DATABASE = 40100
OPENINGS_BOOK_EDITOR = "5330"
NO_TIME_LIMIT_MS = 59999000
# The hook gives a window's client area; a window manager's title bar stands
# above it, and is taller than this.
TITLE_BAR_MIN = 15


def clocks(j):
    white, black = (int(v) for v in j.state()["clocks"].split())
    return white, black


def new_game_dialog(j, command):
    j.menu(command)
    steps.answer_questions(j, "No", 2)
    j.wait_modal("New Game Details", 30)


def choose_players(j):
    """White the user, Black the computer, whichever row the dialog shows on top."""
    black_row = 0 if j.ask("text topColour") == "Black" else 1
    human, computer = ("1627", "1623") if black_row == 0 else ("1622", "1628")
    j.click(human)
    j.click(computer)


def choose_time_type(j, downs_from_top):
    """The Time Controls tab's type list, the entry that many below the first."""
    x, y, w, h = j.wait_widget("qt_tabwidget_tabbar")
    j.click_at(x + w // 2, y + h // 2)  # the middle tab: Time Controls
    j.click("1616")
    time.sleep(0.5)
    j.key("Home", *["Down"] * downs_from_top, "Return")


def accept_dialog(j):
    j.click("1")
    steps.answer_questions(j, "OK", 2)
    j.wait_state("the dialog to close", 30, modal="")


def user_to_move(j):
    return j.wait_state("the user to move", 120,
                        fen=lambda f: len(f.split()) > 1 and f.split()[1] == "w")


def board_rect(j):
    (ax, ay), (hx, hy) = j.square("a1"), j.square("h8")
    half = max(abs(hx - ax), abs(hy - ay)) // 14
    return min(ax, hx) - half, min(ay, hy) - half, max(ax, hx) + half, max(ay, hy) + half


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def window_rect(j, title):
    answer = j.ask("widget " + title)
    if answer == "none":
        return None
    x, y, w, h = (int(v) for v in answer.split())
    return x, y, x + w, y + h


def check_panels_beside_board(j, when):
    board = board_rect(j)
    frame = [int(v) for v in j.state()["frame"].split()]
    for title in ("Game Status", "Thinking Lines"):
        place = window_rect(j, title)
        if place is None:
            raise JourneyFailed(f"{when}: '{title}' is not shown")
        if overlaps(place, board):
            raise JourneyFailed(f"{when}: '{title}' at {place} covers the board at {board}")
        if place[2] > frame[0] + frame[2] + 2 or place[3] > frame[1] + frame[3] + 2:
            raise JourneyFailed(f"{when}: '{title}' at {place} stands outside the frame {frame}")


def title_bar_double_click(j):
    x, y, w, _ = (int(v) for v in j.state()["frame"].split())
    j.xdotool("mousemove", x + w // 2, y + 12)
    j.xdotool("click", "--repeat", "2", "--delay", "80", "1")


def database_counts(j):
    """The status bar's "Games n Found m" of the Database room."""
    found = re.search(r"Games \d+[^|]*", j.state().get("status", ""))
    return found.group(0).strip() if found else ""


def new_game_faces_the_user(j):
    steps.enter_room(j, "choice0", ROOM_GAME)
    steps.close_dialogs(j)
    saved = steps.files_named(j.home, "journey game") + steps.files_named(j.folder, "journey game")
    if not saved:
        raise JourneyFailed("no file 'journey game' to load")
    j.menu(LOAD)
    # The whole path: the dialogs keep the folder shown last, the fixtures' here.
    steps.file_dialog(j, saved[0])
    steps.answer_questions(j, "No")
    j.menu(FLIP_BOARD)
    time.sleep(1)
    new_game_dialog(j, NEW_GAME)
    choose_players(j)
    accept_dialog(j)
    j.wait_state("the new game", 30, plies="0")
    (_, e2_y), (_, e7_y) = j.square("e2"), j.square("e7")
    if e2_y <= e7_y:
        raise JourneyFailed(f"New Game shows White at the top: e2 at y={e2_y}, e7 at y={e7_y}")
    steps.play_move(j, "e2e4")
    steps.wait_for_reply(j)


def game_information(j):
    """Black's name and kind as Game Information shows them."""
    j.menu(GAME_INFORMATION)
    j.wait_modal("Game Information", 30)
    name, kind = j.ask("text 1504"), j.ask("text 1505")
    j.shot("game-information")
    j.click("Cancel")
    j.wait_no_modal(30)
    return name, kind


def reloaded_game_keeps_its_computer(j):
    """A game against the computer, saved and loaded again, goes on against
    the same computer player."""
    opponent, kind = game_information(j)
    if "human" in kind.lower():
        raise JourneyFailed(f"Black '{opponent}' is {kind} before saving")
    j.menu(SAVE)
    steps.file_dialog(j, "journey opponent")
    steps.answer_questions(j, "OK")
    saved = steps.files_named(j.home, "journey opponent") + \
        steps.files_named(j.folder, "journey opponent")
    if not saved:
        raise JourneyFailed("Save wrote no file named 'journey opponent'")
    fen = j.state()["fen"]
    j.menu(NEW_GAME)
    steps.answer_questions(j, "No", 2)
    j.wait_modal("New Game Details", 30)
    accept_dialog(j)
    j.wait_state("the new game", 30, fen=lambda f: f != fen)
    j.menu(LOAD)
    steps.file_dialog(j, saved[0])
    steps.answer_questions(j, "No")
    j.wait_state("the loaded game", 30, modal="", fen=fen)
    name, kind = game_information(j)
    if name != opponent or "human" in kind.lower():
        raise JourneyFailed(f"the reloaded game names Black '{name}' {kind}, "
                            f"not the computer player '{opponent}'")
    steps.play_move(j, "g1f3")
    steps.wait_for_reply(j)


def dialog_stops_the_clock(j):
    if clocks(j)[0] >= NO_TIME_LIMIT_MS:
        new_game_dialog(j, SET_UP_GAME)
        choose_time_type(j, 2)  # Minutes per game
        accept_dialog(j)
    user_to_move(j)
    time.sleep(1)
    if clocks(j)[0] >= NO_TIME_LIMIT_MS:
        raise JourneyFailed("the game has no time limit after Minutes per game was chosen")
    before, started = clocks(j)[0], time.monotonic()
    j.menu(LOAD)
    j.wait_state("the Load dialog", 30, modal=lambda m: m.startswith("qv::FileDialog|"))
    time.sleep(4)
    j.click("Cancel")
    j.wait_no_modal(30)
    after, took = clocks(j)[0], time.monotonic() - started
    if before - after > (took - 3) * 1000:
        raise JourneyFailed(f"White's clock ran {before - after} ms in {took:.1f} s "
                            f"with the Load dialog up for 4 s")


def resize_frame(j, width, height):
    """The main frame made smaller than the screen, as a user drags its
    corner (a frame that fills the screen is first restored)."""
    frame = j.state()["frame"]
    for attempt in range(2):
        j.xdotool("getactivewindow", "windowsize", width, height)
        try:
            return j.wait_state("the smaller frame", 10, frame=lambda f: f and f != frame)
        except JourneyFailed:
            if attempt:
                raise
            title_bar_double_click(j)
            j.wait_state("the restored frame", 30, frame=lambda f: f and f != frame)
            frame = j.state()["frame"]


def panels_beside_the_board(j):
    if "Thinking Lines" not in j.state().get("windows", "").split("|"):
        j.menu(THINKING_LINES)
        j.wait_widget("Thinking Lines", 30)
    check_panels_beside_board(j, "at the start")
    resize_frame(j, 860, 640)
    time.sleep(1)
    j.shot("frame-small")
    check_panels_beside_board(j, "in a smaller frame")
    small = j.state()["frame"]
    title_bar_double_click(j)
    j.wait_state("the maximised frame", 30, frame=lambda f: f and f != small)
    time.sleep(1)
    j.shot("frame-maximised")
    check_panels_beside_board(j, "maximised")


def infinite_time_until_force_move(j):
    new_game_dialog(j, SET_UP_GAME)
    choose_time_type(j, 5)  # Infinite time
    accept_dialog(j)
    user_to_move(j)
    steps.play_move(j, "b1c3")
    j.wait_state("the computer's thinking", 30,
                 thinking=lambda t: any(side.strip() for side in t.split("|")))
    # A search bounded by the personality's depth ends within a second or two.
    time.sleep(2)
    first = j.state()
    time.sleep(3)
    later = j.state()
    if later.get("thinking") == first.get("thinking"):
        raise JourneyFailed(f"the thinking lines stayed '{first.get('thinking')}' for 3 s")
    if later.get("plies") != first.get("plies"):
        raise JourneyFailed("the computer moved at infinite time before Force Move")
    j.menu(FORCE_MOVE)
    steps.wait_for_reply(j)
    steps.back_to_lobby(j)


def book_editor_opens_the_reference(j):
    steps.enter_room(j, "choice3", ROOM_LIBRARY)
    j.click(OPENINGS_BOOK_EDITOR, 30)
    # Only the name: the dialog must start among the books to find it.
    steps.file_dialog(j, "Reference.obk")
    question = []

    def decline_copy(texts):
        question.append(texts)
        return "No"
    steps.answer_questions(j, decline_copy, 5)
    if not question or "Save a copy" not in question[0]:
        raise JourneyFailed(f"Reference.obk did not open with a copy offered: {question}")
    if "Openings" in j.state().get("windows", "").split("|"):
        raise JourneyFailed("the Openings window came back: the reference book was refused")
    steps.back_to_lobby(j)


def database_searches_the_position_shown(j):
    steps.enter_room(j, "choice12", ROOM_DATABASE)
    steps.close_dialogs(j)
    if not database_counts(j).startswith("Games 2"):
        j.menu(OPEN_DATABASE)
        steps.file_dialog(j, os.path.join(j.home, "Journey.dbg"))
        steps.answer_questions(j, "OK")
    j.wait_until(lambda: database_counts(j).startswith("Games 2"),
                 "the two games of Journey.dbg", 30)
    x, y, w, h = j.wait_widget("qt_tabwidget_tabbar")
    j.click_at(x + 20, y + h // 2)  # the Moves tab
    x, y, w, h = j.wait_widget("gameList")
    j.click_at(x + w // 3, y + 30)  # the first game: 1.e4 e5 2.Qh5
    j.wait_until(lambda: j.ask("text id2111") == "Harbour, Ada", "the first game's moves", 30)
    for _ in range(3):
        j.click("id20025")
    j.click("id3089")  # Search this position
    try:
        j.wait_until(lambda: database_counts(j).endswith("Found 1"), "one game found", 30)
    except JourneyFailed:
        raise JourneyFailed(f"the search after 1.e4 e5 2.Qh5 shows '{database_counts(j)}': "
                            "not the position shown, which one game reaches") from None
    x, y, w, h = j.wait_widget("qt_tabwidget_tabbar")
    j.click_at(x + 20, y + h // 2)
    x, y, w, h = j.wait_widget("gameList")
    j.click_at(x + w // 3, y + 30)
    j.wait_until(lambda: j.ask("text id2111") == "Harbour, Ada",
                 "the game found on the Moves tab", 30)
    steps.back_to_lobby(j)


def room_rect(j):
    """The main window's client area, where the tool windows stand."""
    x, y, w, h = (int(v) for v in j.ask("widget Room").split())
    return x, y, x + w, y + h


def with_title_bar(place):
    return place[0], place[1] - TITLE_BAR_MIN, place[2], place[3]


def check_inside_room(j, title, when):
    """The tool window, its title bar too, stands inside the client area."""
    place = window_rect(j, title)
    if place is None:
        raise JourneyFailed(f"{when}: '{title}' is not shown")
    room = room_rect(j)
    framed = with_title_bar(place)
    if framed[0] < room[0] or framed[1] < room[1] or framed[2] > room[2] or framed[3] > room[3]:
        raise JourneyFailed(f"{when}: '{title}' at {place} (its title bar above it) "
                            f"is not inside the client area {room}")
    return place


def kids_academy_inside_the_frame(j):
    steps.enter_room(j, "choice17", ROOM_KIDS_ACADEMY)
    j.wait_widget("Kids Academy", 30)
    time.sleep(1)
    j.shot("kids-academy")
    check_inside_room(j, "Kids Academy", "in the Kids Academy")
    steps.back_to_lobby(j)


def ranked_play_panels_apart(j):
    """Game Status and Thinking Lines, shown in a room before, stand apart in
    Ranked Play: neither's title bar over the other."""
    steps.enter_room(j, "choice5", ROOM_RANKED_PLAY)
    steps.close_dialogs(j)
    if "Thinking Lines" not in j.state().get("windows", "").split("|"):
        j.menu(THINKING_LINES)
    j.wait_widget("Thinking Lines", 30)
    time.sleep(1)
    j.shot("ranked-play-panels")
    status = check_inside_room(j, "Game Status", "in Ranked Play")
    lines = check_inside_room(j, "Thinking Lines", "in Ranked Play")
    if overlaps(with_title_bar(status), with_title_bar(lines)):
        raise JourneyFailed(f"in Ranked Play 'Thinking Lines' at {lines} and 'Game Status' at "
                            f"{status} cover each other (title bars counted)")
    steps.back_to_lobby(j)


# In order: each step starts where the one before it ended. The steps below
# the first have not yet passed a run on the program and wait outside the
# list: the reloaded game's Load shows no game list.
STEPS = [
    ("new game after a turned board faces the user", new_game_faces_the_user),
    ("a reloaded game keeps its computer player", reloaded_game_keeps_its_computer),
    ("a dialog stops the user's clock", dialog_stops_the_clock),
    ("panels beside the board in the maximised frame", panels_beside_the_board),
    ("infinite time: the computer thinks until Force Move", infinite_time_until_force_move),
    ("the book editor opens the reference book read-only", book_editor_opens_the_reference),
    ("database: search the position shown", database_searches_the_position_shown),
    ("the Kids Academy window inside the frame", kids_academy_inside_the_frame),
    ("Ranked Play: Game Status and Thinking Lines apart", ranked_play_panels_apart),
]
NOT_YET_RUN = []


def run(j):
    for name, step in STEPS:
        with j.step(name):
            step(j)
