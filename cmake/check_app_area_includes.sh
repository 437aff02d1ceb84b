#!/usr/bin/env bash
# The app's targets keep their includes in line, so that no area grows into another one:
#   - every folder of src/app with a CMakeLists.txt of its own is a target; a file belongs to the deepest of them;
#   - services and settings are the floors: services includes only services, settings only settings and services;
#   - every other target is an area: it includes its own folder with the sub-areas below it (chat builds on
#     chat/media), the services and the settings, never an area beside or above it and never the shell;
#   - src/app/shell is the assembly (zam_app), which may include everything; code anywhere else outside a target folder
#     is a new area still missing its CMakeLists.txt.
# Lists every include breaking this and fails. Run on every build and by the tests.
set -euo pipefail
app=${1:?the src/app folder}
cd "$app"
targets=$(find . -mindepth 2 -name CMakeLists.txt -printf '%h\n' | sed 's|^\./||' | sort)
[ -n "$targets" ] || { echo "no app targets found under $app"; exit 1; }
found=$(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' --include='*.h' --include='*.cpp' . |
            sed 's|^\./||' | awk -v targets="$targets" '
    BEGIN { n = split(targets, t, "\n") }
    # The deepest target folder holding a path, or "shell" for the rest of src/app.
    function owner(path,    i, best) {
        best = "shell"
        for (i = 1; i <= n; i++)
            if (index(path, t[i] "/") == 1 && (best == "shell" || length(t[i]) > length(best)))
                best = t[i]
        return best
    }
    {
        file = $0; sub(/:.*/, "", file)
        inc = $0; sub(/^[^"]*"/, "", inc); sub(/"$/, "", inc)
        from = owner(file)
        if (from == "shell") next
        if (inc ~ /(^|\/)\.\.\//) { print $0 "  (a relative include out of the folder)"; next }
        if (inc !~ /^app\//) next
        to = owner(substr(inc, 5))
        if (to == from || index(to, from "/") == 1 || to == "services") next
        if (to == "settings" && from != "services") next
        print $0 "  (" from " must not include " to ")"
    }')
# Code outside shell and outside every target: a new area that would otherwise slip into zam_app unchecked.
loose=$(find . -path ./shell -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' |
            awk -v targets="$targets" '
    BEGIN { n = split(targets, t, "\n") }
    { for (i = 1; i <= n; i++) if (index($0, t[i] "/") == 1) next; print }')
if [ -n "$loose" ]; then
    echo "app code outside src/app/shell in a folder without a CMakeLists.txt of its own (give the area one):"
    echo "$loose"
    exit 1
fi
if [ -n "$found" ]; then
    echo "app includes running between areas (an area includes its own folder, app/services and app/settings only;"
    echo "what it needs of another area or of the shell becomes an interface of its own, given by the assembly):"
    echo "$found"
    exit 1
fi
echo "app areas include only themselves, the services and the settings"
