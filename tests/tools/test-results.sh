#!/usr/bin/env bash
# tools/test-results on the results of a real ctest run: a small project of
# tests that pass, fail, time out, skip in each way the suite's tests do
# (GoogleTest's GTEST_SKIP, Qt Test's QSKIP, a script's SKIPPED: line, a
# script's skip exit code) or do not run since their fixture failed. Each
# failure and skip must be named with its reason, failures first, and the
# status must say that some failed; a run that passed says nothing.
#
#   tests/tools/test-results.sh TOOLS_DIR
set -euo pipefail
tools=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.22)
project(results NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fixture COMMAND false)
set_tests_properties(fixture PROPERTIES FIXTURES_SETUP prepared)
add_test(NAME needs_fixture COMMAND true)
set_tests_properties(needs_fixture PROPERTIES FIXTURES_REQUIRED prepared)
add_test(NAME widgets COMMAND sh -c "printf 'PASS   : W::a()\nFAIL!  : W::b(row <1> & \"2\") 3 > 2\nSKIP   : W::c() needs a screen\n'; exit 1")
add_test(NAME Suite.Skips COMMAND sh -c "printf '[ RUN      ] Suite.Skips\nx.cpp:9: Skipped\nno loop device:\nmount failed\nGoogle Test trace:\nx.cpp:7: ext4\n[  SKIPPED ] Suite.Skips (0 ms)\n'")
set_tests_properties(Suite.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME script COMMAND sh -c "echo checking; echo 'SKIPPED: lintian is not installed'")
add_test(NAME whole_script COMMAND sh -c "echo 'no mount namespace here'; exit 77")
set_tests_properties(whole_script PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME hangs COMMAND sleep 30)
set_tests_properties(hangs PROPERTIES TIMEOUT 1)
add_test(NAME e2e COMMAND sh -c "echo 'e2e: FAILED: no window'; exit 1")
PROJECT
cmake -S "$work/project" -B "$work/build" >/dev/null
ctest --test-dir "$work/build" --output-junit "$work/run.xml" >/dev/null 2>&1 || true

status=0
"$tools/test-results" "$work/run.xml" >"$work/said" || status=$?
cat >"$work/expected" <<'EXPECTED'
  FAILED  run: fixture
  FAILED  run: needs_fixture: did not run (Fixture dependency failed)
  FAILED  run: widgets
      FAIL!  : W::b(row <1> & "2") 3 > 2
  FAILED  run: hangs
  FAILED  run: e2e
      e2e: FAILED: no window
  skipped run: widgets: W::c() needs a screen
  skipped run: Suite.Skips: no loop device: mount failed
  skipped run: script: lintian is not installed
  skipped run: whole_script: no mount namespace here
EXPECTED
diff -u "$work/expected" "$work/said" || { echo "FAILED: the summary differs (- expected, + said)"; exit 1; }
[ "$status" = 1 ] || { echo "FAILED: tools/test-results ended with $status after failures"; exit 1; }

# A run with nothing to tell; and a run whose results are missing fails.
cat >"$work/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.22)
project(results NONE)
enable_testing()
add_test(NAME passes COMMAND true)
PROJECT
cmake -S "$work/project" -B "$work/build" >/dev/null
ctest --test-dir "$work/build" --output-junit "$work/good.xml" >/dev/null
said=$("$tools/test-results" "$work/good.xml") || { echo "FAILED: a good run ended with status $?"; exit 1; }
[ -z "$said" ] || { echo "FAILED: a good run said: $said"; exit 1; }
if "$tools/test-results" "$work/good.xml" "$work/missing.xml" >"$work/said"; then
    echo "FAILED: missing results passed"; exit 1
fi
grep -qx "  FAILED  missing: no results (its tests did not run to the end)" "$work/said" ||
    { echo "FAILED: missing results were not named: $(cat "$work/said")"; exit 1; }
echo "test-results: every check passed"
