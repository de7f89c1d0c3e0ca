"""Just enough chess for the journey to choose its moves: the legal moves of
a position given as FEN (no castling), and the moves that mate at once. The
journey asks the program for the position and works the move out itself, as
a user at the board would, so it also checks the program's own answer."""

KNIGHT = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def read_fen(fen):
    """The pieces of the FEN's board by (file, rank), both from 0, and the side to move."""
    fields = fen.split()
    board = {}
    for row, line in enumerate(fields[0].split("/")):
        file = 0
        for c in line:
            if c.isdigit():
                file += int(c)
            else:
                board[(file, 7 - row)] = c
                file += 1
    return board, fields[1] if len(fields) > 1 else "w"


def is_white(piece):
    return piece.isupper()


def attacked(board, square, by_white):
    f, r = square
    def enemy(at, kinds):
        p = board.get(at)
        return p is not None and is_white(p) == by_white and p.lower() in kinds
    pawn_rank = r - 1 if by_white else r + 1
    if any(enemy((f + df, pawn_rank), "p") for df in (-1, 1)):
        return True
    if any(enemy((f + df, r + dr), "n") for df, dr in KNIGHT):
        return True
    if any(enemy((f + df, r + dr), "k") for df, dr in KING):
        return True
    for steps, kinds in ((ROOK, "rq"), (BISHOP, "bq")):
        for df, dr in steps:
            at = (f + df, r + dr)
            while 0 <= at[0] < 8 and 0 <= at[1] < 8:
                if at in board:
                    if enemy(at, kinds):
                        return True
                    break
                at = (at[0] + df, at[1] + dr)
    return False


def in_check(board, white):
    king = "K" if white else "k"
    return any(attacked(board, sq, not white) for sq, p in board.items() if p == king)


def legal_moves(board, white, en_passant=None):
    """(from, to, promotion, board after) of the side's legal moves; no castling."""
    found = []
    def add(src, dst, promotion=None, captured_at=None):
        after = dict(board)
        piece = after.pop(src)
        if captured_at is not None:
            after.pop(captured_at, None)
        after[dst] = (promotion.upper() if white else promotion) if promotion else piece
        if not in_check(after, white):
            found.append((src, dst, promotion, after))
    for src, piece in list(board.items()):
        if is_white(piece) != white:
            continue
        f, r = src
        kind = piece.lower()
        def free_or_enemy(at):
            p = board.get(at)
            return 0 <= at[0] < 8 and 0 <= at[1] < 8 and (p is None or is_white(p) != white)
        if kind == "p":
            up = 1 if white else -1
            last = 7 if white else 0
            targets = []
            if (f, r + up) not in board and 0 <= r + up < 8:
                targets.append((f, r + up))
                start = 1 if white else 6
                if r == start and (f, r + 2 * up) not in board:
                    targets.append((f, r + 2 * up))
            for df in (-1, 1):
                at = (f + df, r + up)
                p = board.get(at)
                if p is not None and is_white(p) != white:
                    targets.append(at)
                elif at == en_passant:
                    add(src, at, captured_at=(f + df, r))
            for at in targets:
                for promotion in ("q", "r", "b", "n") if at[1] == last else (None,):
                    add(src, at, promotion)
        elif kind in "nk":
            for df, dr in KNIGHT if kind == "n" else KING:
                if free_or_enemy((f + df, r + dr)):
                    add(src, (f + df, r + dr))
        else:
            steps = (ROOK if kind == "r" else BISHOP if kind == "b" else ROOK + BISHOP)
            for df, dr in steps:
                at = (f + df, r + dr)
                while free_or_enemy(at):
                    add(src, at)
                    if at in board:
                        break
                    at = (at[0] + df, at[1] + dr)
    return found


def square_name(square):
    return "abcdefgh"[square[0]] + str(square[1] + 1)


def mates_in_one(fen):
    """The moves (as e2e4, with the promotion's letter) that mate at once."""
    board, side = read_fen(fen)
    white = side == "w"
    mates = []
    for src, dst, promotion, after in legal_moves(board, white):
        double_step = board[src].lower() == "p" and abs(dst[1] - src[1]) == 2
        en_passant = (src[0], (src[1] + dst[1]) // 2) if double_step else None
        if in_check(after, not white) and not legal_moves(after, not white, en_passant):
            mates.append(square_name(src) + square_name(dst) + (promotion or ""))
    return mates
