#!/bin/sh
# Checks the program's link map: the debugger views' own objects are linked, and none of the
# stand-ins they replaced. Arguments: the link map, then the patterns of objects that must not
# appear, each as a file name.
map="$1"
shift
[ -f "$map" ] || { echo "no link map: $map"; exit 1; }
status=0
grep -q 'libdbgviews\.a(' "$map" || { echo "the debugger views (libdbgviews.a) are not linked"; status=1; }
for name in "$@"; do
  if grep -q "$name" "$map"; then
    echo "linked: $name"
    status=1
  fi
done
exit $status
