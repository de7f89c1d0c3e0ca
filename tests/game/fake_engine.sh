#!/bin/sh
# A stand-in XBoard engine for the engine-slot tests. It records its
# arguments and every line it receives in the file named by its first
# argument, and answers by its mode (second argument):
#   record   answers nothing
#   reply M  answers "move M" when it is made to move ("go", or a move
#            received out of force mode)
#   die      ends (exit code 3) when it is made to move
#   illegal  answers "Illegal move: <move>" to every move it receives
#   resign   answers "resign" when it is made to move
#   error    answers "Error (unknown command): <line>" to "hard"
#   features answers "protover 2" with the features of an engine that takes
#            "setboard"
#   once M   the first time it runs (no file <log>.once yet) answers
#            nothing, as record; every later time as reply M
# The mentor's modes first say "# ready" (so that the program need not wait
# for a silent engine to load) and then answer like a mentor:
#   think S P...  a thinking line of score S and variation P... (blank-
#                 separated moves) when made to move, followed by "move" and
#                 the variation's first move; the thinking line alone to
#                 "analyze"; the thinking line and "qv_solve" to "qv_solve"
#   silent        answers nothing
#   vanish        ends (exit 3) when made to move
#   sequence S1 M1 S2 M2 ...
#                 each time it is made to move the next pair: a thinking line
#                 of score Si and variation Mi (moves joined by "+"), then
#                 "move" and the variation's first move; nothing once the
#                 pairs are used up
log="$1"
mode="$2"
reply="$3"
echo "argv: $*" > "$log"
if [ "$mode" = once ]; then
  if [ -e "$log.once" ]; then mode=reply; else mode=record; : > "$log.once"; fi
fi
case "$mode" in
  think)
    score="$3"
    shift 3
    pv="$*"
    first="$1"
    echo "# ready" ;;
  silent | vanish) echo "# ready" ;;
  sequence)
    shift 2
    pairs="$*"
    echo "# ready" ;;
esac
forced=0
while IFS= read -r line; do
  echo "$line" >> "$log"
  act=0
  case "$line" in
    quit) exit 0 ;;
    force) forced=1 ;;
    new) forced=0 ;;
    go) forced=0; act=1 ;;
    hard) [ "$mode" = error ] && echo "Error (unknown command): hard" ;;
    "protover 2") [ "$mode" = features ] &&
      echo 'feature ping=1 myname="Fake Engine 1.0" setboard=1 analyze=1 done=1' ;;
    analyze*) [ "$mode" = think ] && echo "1 $score 0 10 $pv" ;;
    qv_solve) [ "$mode" = think ] && echo "5000 $score 5 50 $pv" && echo "qv_solve" ;;
    [a-h][1-8][a-h][1-8]*)
      [ "$mode" = illegal ] && echo "Illegal move: $line"
      [ "$forced" = 0 ] && act=1 ;;
  esac
  if [ "$act" = 1 ]; then
    case "$mode" in
      reply) echo "move $reply" ;;
      die) exit 3 ;;
      resign) echo "resign" ;;
      think) echo "3 $score 10 100 $pv"; echo "move $first" ;;
      vanish) exit 3 ;;
      sequence)
        if [ -n "$pairs" ]; then
          set -- $pairs
          pv=$(echo "$2" | tr + ' ')
          echo "3 $1 10 100 $pv"
          echo "move ${pv%% *}"
          shift 2
          pairs="$*"
        fi ;;
    esac
  fi
done
