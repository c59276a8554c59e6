#!/usr/bin/env bash
# orlune-render's arguments: --help prints the usage on standard output, and a bad
# argument is named in the error. Usage: render_arguments_test.sh ORLUNE_RENDER
set -uo pipefail
render=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0

out=$("$render" --help 2>"$work/err")
status=$?
if [ "$status" != 0 ] || [[ "$out" != usage:\ orlune-render* ]] || [ -s "$work/err" ]; then
  echo "--help: status $status, standard output \"$out\", standard error \"$(cat "$work/err")\"" >&2
  failed=1
fi

echo '[]' >"$work/library.json"
# Each case: the word the error must name, then the arguments.
while IFS='|' read -r named args; do
  read -ra words <<<"$args"
  "$render" "${words[@]}" >"$work/out" 2>"$work/err"
  status=$?
  first=$(head -n 1 "$work/err")
  if [ "$status" != 2 ] || [[ "$first" != orlune-render:*"$named"* ]] || [ -s "$work/out" ]; then
    echo "$args: status $status, first error line \"$first\" (should name $named)" >&2
    failed=1
  fi
done <<EOF_CASES
--colour|--entries 3 --out $work/a.png --colour red
many|--entries many --out $work/a.png
40|--entries 40 --out $work/a.png
2x|--entries 3 --select 2x --out $work/a.png
--out|--entries 3 --out
--out|--entries 3
--entries|--out $work/a.png
sideways|--launcher sideways --out $work/a.png
--select|--launcher results --out $work/a.png --select 1
--colour|--snippets $work/library.json --out $work/a.png --colour red
--snippets|--snippets
EOF_CASES

# The arguments that work still draw their picture.
"$render" --entries 3 --select 2 --out "$work/switcher.png" || failed=1
[ -s "$work/switcher.png" ] || { echo "no picture written" >&2; failed=1; }
exit "$failed"
