#!/usr/bin/env python3
"""Picks tactical positions for the engine's solve test from our own games.

    make_tactics.py --data selfplay.txt --engine /usr/games/stockfish [--count 24]
                    [--candidates 600] [--seed 1] > table.txt

The data is corvid_tuner play's output ("FEN;result" lines). A position is kept
when a quick two-line search finds one move far better than every other and a
depth-30 search agrees on the move and the gap. Each kept position is printed
as a C++ table row {"FEN", "move"}; only the positions and their best moves are
stored, the engine that judged them is needed only here.
"""
import argparse
import random
import subprocess
import sys


class Uci:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                  bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Threads value 2")
        self.send("setoption name Hash value 64")
        self.send("setoption name MultiPV value 2")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine closed")
            lines.append(line.strip())
            if line.startswith(word):
                return lines

    def lines(self, fen, depth):
        """Best move and the scores (centipawns from the mover's side) of lines 1 and 2."""
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("go depth %d" % depth)
        out = self.wait("bestmove")
        scores = {}
        for line in out:
            w = line.split()
            if not w or w[0] != "info" or "multipv" not in w or "score" not in w:
                continue
            if "depth" not in w or int(w[w.index("depth") + 1]) != depth:
                continue
            k = int(w[w.index("multipv") + 1])
            i = w.index("score")
            kind, value = w[i + 1], int(w[i + 2])
            if kind == "mate":
                value = 30000 - abs(value) if value > 0 else -30000 + abs(value)
            first = w[w.index("pv") + 1]
            scores[k] = (value, first)
        best = out[-1].split()[1]
        if 1 not in scores or 2 not in scores:
            return best, None, None
        return best, scores[1][0], scores[2][0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("--engine", required=True)
    ap.add_argument("--count", type=int, default=24)
    ap.add_argument("--candidates", type=int, default=600)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--gap", type=int, default=250)
    args = ap.parse_args()
    fens = [line.split(";")[0] for line in open(args.data) if ";" in line]
    random.Random(args.seed).shuffle(fens)
    uci = Uci(args.engine)
    kept = 0
    for n, fen in enumerate(fens[: args.candidates]):
        best, s1, s2 = uci.lines(fen, 14)
        print("%d tried, %d kept" % (n + 1, kept), file=sys.stderr, flush=True)
        # One clearly winning or saving move, in a position not already decided.
        if s1 is None or s1 - s2 < args.gap or abs(s2) > 400:
            continue
        best30, t1, t2 = uci.lines(fen, 30)
        if best30 != best or t1 is None or t1 - t2 < args.gap * 3 // 4 or abs(t2) > 400:
            continue
        print('    {"%s", "%s"},  // %+d against %+d' % (fen, best, t1, t2), flush=True)
        kept += 1
        if kept >= args.count:
            break
    uci.send("quit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
