#!/usr/bin/env bash
# The translated manual pages stay in step with the English one: on a copy of doc/, the build's
# step (doc/translations build) makes the German page from the PO file as it is, and refuses
# once one English sentence has changed, also after doc/translations update has merged the
# change into the PO file (where the sentence is then "fuzzy", which is no translation); the
# refusal names the PO file, and no German page is left from before.
# Usage: tests/unit/doc/manual_translation_test.sh path/to/doc   (needs po4a)
set -uo pipefail
source_doc=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_doc" "$work/doc"
page=$work/build/man/de/spulenlauf.1

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
build() { "$work/doc/translations" build "$work/build" 2> "$work/errors"; }

if build && grep -q '^\.SH BEZEICHNUNG' "$page"; then
  echo "the PO file as it is: the German page is made"
else
  fail "the German page is not made from the PO file as it is:"
  cat "$work/errors"
fi

# One sentence of the English page changes.
sentence='Then it asks for the next reading.'
grep -q "^$sentence\$" "$work/doc/spulenlauf.1" || fail "the page has no line '$sentence'"
sed -i "s/^$sentence\$/Then it asks for another reading./" "$work/doc/spulenlauf.1"
for step in "a changed sentence" "the same, after doc/translations update"; do
  [ "$step" = "a changed sentence" ] || "$work/doc/translations" update > /dev/null 2>&1
  if build; then
    fail "$step: the German page is made though the PO file is behind"
  elif ! grep -q 'doc/po/de.po is behind doc/spulenlauf.1' "$work/errors"; then
    fail "$step: the refusal does not name the PO file:"
    cat "$work/errors"
  elif [ -e "$page" ]; then
    fail "$step: the German page from before is left"
  else
    echo "$step: refused ($(grep -o '[0-9]* of [0-9]* strings' "$work/errors"))"
  fi
done

[ $failures = 0 ] || { echo "manual_translation_test: $failures failed"; exit 1; }
echo "manual_translation_test: all passed"
