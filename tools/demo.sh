#!/bin/sh
# Runs pelmar on a copy of the example folder and shows what the run left behind: the
# display file drawn as images, then as a caller sees it.
# Usage: tools/demo.sh BUILD_DIR EXAMPLE_DIR DEMO_DIR
set -u
build=$1 example=$2 demo=$3

rm -rf "$demo"
mkdir -p "$demo"
cp "$example"/* "$demo"/
cd "$demo" || exit 1
"../../$build/pelmar"
status=$?
echo
echo "pelmar ended with exit code $status. The folder now holds:"
ls -l | sed 1d
display=$(ls ./*.BBS 2>/dev/null | head -n 1)
[ -n "$display" ] || exit "$status"
echo
# Board rows are the lines with the blue inner edge block; every page starts with @CLS@.
boards=$(grep -c '@X01' "$display")
pages=$(grep -c '@CLS@' "$display")
echo "$(basename "$display"): $boards boards on $pages pages, drawn as images by pelmar-view --png:"
# pelmar-view prints nothing on success: the folder shows what it drew.
if "../../$build/pelmar-view" --png pages "$display"; then
  ls pages | sed "s|^|  $demo/pages/|"
else
  status=1
fi
echo
echo "and as a caller sees them:"
echo
"../../$build/pelmar-view" "$display" || status=1
exit "$status"
