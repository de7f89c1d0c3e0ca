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
#   sequence S1 M1 S2 M2 ...
#            says "# ready", then each time it is made to move answers the
#            next pair: a thinking line of score Si and variation Mi (moves
#            joined by "+"), then "move" and the variation's first move;
#            nothing once the pairs are used up
log="$1"
mode="$2"
reply="$3"
echo "argv: $*" > "$log"
if [ "$mode" = sequence ]; then
  shift 2
  pairs="$*"
  echo "# ready"
fi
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
    [a-h][1-8][a-h][1-8]*)
      [ "$mode" = illegal ] && echo "Illegal move: $line"
      [ "$forced" = 0 ] && act=1 ;;
  esac
  if [ "$act" = 1 ]; then
    case "$mode" in
      reply) echo "move $reply" ;;
      die) exit 3 ;;
      resign) echo "resign" ;;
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
