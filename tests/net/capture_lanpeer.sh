#!/bin/bash
# Collects real LAN traffic for the fuzz corpora: two hosts of a small private
# network (namespaces under `unshare -Urnm`, a bridge between them, as the
# namespace lab builds them), each a lanpeer with --capture. Hana hosts a
# session and sits in the lobby; Lee finds both, talks to Hana by lobby
# message and to everybody once, then joins the session, sends, and leaves.
# What reached each host's mux port ends up in OUT/h0 and OUT/h1; then
# tests/net/capture_corpus.py picks corpus entries from it.
#   tests/net/capture_lanpeer.sh build/check/tools/lanpeer OUT
set -eu
if [ "${1:-}" = "--inside" ]; then
  lanpeer=$2 out=$3
  mount -t tmpfs tmpfs /run && mkdir -p /run/netns
  ip netns add hub && ip -n hub link add br0 type bridge && ip -n hub link set br0 up
  for i in 0 1; do
    ip netns add h$i
    ip -n hub link add e$i type veth peer name eth0 netns h$i
    ip -n hub link set e$i master br0 up
    ip -n h$i link set lo up
    ip -n h$i addr add 10.231.77.$((i + 1))/24 dev eth0
    ip -n h$i link set eth0 up
    ip -n h$i route add 255.255.255.255/32 dev eth0
  done
  sleep 0.2
  cat > "$out/hana" <<'END'
session Friday 4
lobby Hana
until Lee 10.231.77.2
until message Lee 7 ready
say Lee 7 welcome
until host registered
until host left
wait 500
END
  cat > "$out/lee" <<'END'
lobby Lee
until new session 1 Friday 10.231.77.1
until Hana 10.231.77.1
say Hana 7 ready
shout 9 anyone for blitz
until message Hana 7 welcome
connect 10.231.77.1 Lee
until registered
send 7 good luck
wait 1000
leave
wait 500
END
  mkdir -p "$out/h0" "$out/h1"
  nsenter --net=/run/netns/h0 "$lanpeer" --capture "$out/h0" host "$out/hana" > "$out/h0.out" 2>&1 &
  hana=$!
  sleep 0.3
  nsenter --net=/run/netns/h1 "$lanpeer" --capture "$out/h1" lobby "$out/lee" > "$out/h1.out" 2>&1 &
  lee=$!
  code=0
  wait $lee || code=$?
  wait $hana || code=$?
  exit $code
fi
[ $# -eq 2 ] || { echo "usage: $0 LANPEER OUT" >&2; exit 2; }
mkdir -p "$2"
exec timeout 120 unshare -Urnm bash "$0" --inside "$(realpath "$1")" "$(realpath "$2")"
