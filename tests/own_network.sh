#!/bin/sh
# Runs a test program in a network namespace of its own, whose loopback device also carries 192.0.2.1:
# a server there has an address that is not a loopback address, yet no packet leaves the namespace.
set -e
exec unshare -n sh -c 'ip link set lo up && ip addr add 192.0.2.1/32 dev lo && POTKIT_TEST_OWN_NETWORK=1 exec "$@"' sh "$@"
