#!/bin/sh
# Runs one JVM test and fails it on any JNI warning that -Xcheck:jni printed (it keeps exit code 0).
# usage: run_jvm_test.sh <java> <library dir> <classpath> <main class> <xcheck flag or ""> [args...]
java=$1 libdir=$2 cp=$3 main=$4 xcheck=$5
shift 5
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# shellcheck disable=SC2086
"$java" $xcheck -Djava.library.path="$libdir" -Djna.library.path="$libdir" -cp "$cp" "$main" "$@" \
  >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
if grep -E -q '^(WARNING|Warning)[: ]|WARNING in native method' "$out"; then
  echo "JVM test failed: the JVM printed a JNI warning" >&2
  exit 1
fi
exit $rc
