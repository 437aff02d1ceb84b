#!/usr/bin/env bash
# The program's code never assigns an event of the protocol client itself: the event bridge is the one holder, and a
# handler set behind its back would cut every listener off. Lists each assignment found under src/app and fails.
set -euo pipefail
src=${1:?source folder}
names=$(grep -oE '^\s+T[A-Za-z]+Event (On[A-Za-z0-9]+);' "$src/src/client/core/ZamtrelClientEvents.h" |
    awk '{print $2}' | tr -d ';' | paste -sd'|')
[ -n "$names" ] || { echo "no event names found"; exit 1; }
# A client held as client, m_client or *client (never a member of another object, such as an area's own hooks).
found=$(grep -rnE "(^|[^.>[:alnum:]_])(m_client|client)(\.|->)($names)\s*=[^=]" "$src/src/app" \
    --include='*.cpp' --include='*.h' | grep -v "src/app/services/ClientEvents" || true)
if [ -n "$found" ]; then
    echo "client events assigned outside the event bridge:"
    echo "$found"
    exit 1
fi
echo "no client event assigned outside the event bridge"
