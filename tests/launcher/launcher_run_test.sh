#!/usr/bin/env bash
# Runs a built launcher in temporary working folders and checks its output, exit code and the
# command it runs.
#   launcher_run_test.sh native <program> <Vantorel|Lumbrack>
#   launcher_run_test.sh wine <program.exe> <Vantorel|Lumbrack> <comspec recorder.exe> <wine prefix>
# Natively start.bat is a sh script that records its parameters; under wine COMSPEC points at the
# recorder, which records the command line that reaches the command interpreter.
set -u
mode=${1:?mode} program=${2:?program} word=${3:?application word}

die() {
  echo "launcher_run_test: $*"
  exit 1
}
[ -x "$program" ] || die "program $program is missing"
# Each case runs in its own folder, so every path given is made absolute first.
absolute() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }
program=$(absolute "$program")
case $word in
  Vantorel) sep=" " bare="start.bat Vantorel" ;;
  Lumbrack) sep="  " bare="start.bat Lumbrack " ;;
  *) die "unknown application word $word" ;;
esac
# The command for one or more arguments starts with this.
lead="start.bat $word$sep"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/launcher_test.XXXXXX") || die "no temporary folder"
cleanup() {
  [ "$mode" = wine ] && wineserver -k >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ "$mode" = wine ]; then
  recorder=${4:?recorder} prefix=${5:?wine prefix}
  [ -x "$recorder" ] || die "recorder $recorder is missing"
  mkdir -p "$(dirname "$prefix")"
  recorder=$(absolute "$recorder") prefix=$(absolute "$prefix")
  command -v wine >/dev/null 2>&1 || die "wine is not installed: install wine64 (and wine32:i386 for 32-bit programs)"
  command -v flock >/dev/null 2>&1 || die "flock is missing (util-linux)"
  export WINEPREFIX=$prefix WINEDEBUG=-all
  unset DISPLAY
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      wine wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
  # This prefix is the tests' own: COMSPEC in its registry names the recorder.
  wineserver -p 60 || die "wineserver does not start"
  wine reg add 'HKCU\Environment' /v COMSPEC /d "$(winepath -w "$recorder")" /f >/dev/null 2>&1 ||
    die "cannot set COMSPEC in the prefix's registry"
  eol=$'\r\n'
  run_program() { wine "$program" "$@"; }
else
  [ -x /bin/sh ] || die "/bin/sh is missing"
  eol=$'\n'
  run_program() { "$program" "$@"; }
fi

passed=0
failed=0
fail() {
  echo "FAILED: $case_name: $*"
  case_ok=no
}
begin() {
  case_name=$1
  case_ok=yes
}
finish() {
  if [ $case_ok = yes ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

# A fresh working folder: with start.bat (a script), without it ("missing"), or with a folder of
# that name ("folder").
new_folder() {
  folder=$(mktemp -d "$scratch/case.XXXXXX")
  case ${1:-script} in
    script)
      cat >"$folder/start.bat" <<'SCRIPT'
: >params.txt
for p in "$@"; do printf '%s\n' "$p" >>params.txt; done
printf '[ran]\n'
exit 3
SCRIPT
      ;;
    folder) mkdir "$folder/start.bat" ;;
    missing) ;;
  esac
}

# Runs the launcher in $folder with the given arguments and standard input at its end.
launch() {
  (cd "$folder" && run_program "$@") </dev/null >"$folder/stdout" 2>"$folder/stderr"
  status=$?
}

show() { od -An -c "$1" | sed 's/^/      /'; }

expect_output() {
  printf '%s' "$1" >"$folder/expected"
  if ! cmp -s "$folder/expected" "$folder/stdout"; then
    fail "standard output differs"
    echo "    expected:"
    show "$folder/expected"
    echo "    got:"
    show "$folder/stdout"
  fi
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "exit code $status, expected $1"
}

expect_quiet_stderr() {
  [ -s "$folder/stderr" ] && fail "wrote to standard error: $(head -c 300 "$folder/stderr")"
}

# What reached the script: natively its parameters, one a line; under wine the command line that
# the command interpreter got.
expect_run() {
  local command=$1
  shift
  if [ "$mode" = wine ]; then
    if [ ! -f "$folder/comspec_command.txt" ]; then
      fail "the command interpreter was not run"
      return
    fi
    printf '/c %s' "$command" >"$folder/expected_command"
    if ! cmp -s "$folder/expected_command" "$folder/comspec_command.txt"; then
      fail "the command interpreter got another command line"
      echo "    expected: [$(cat "$folder/expected_command")]"
      echo "    got:      [$(cat "$folder/comspec_command.txt")]"
    fi
  else
    if [ ! -f "$folder/params.txt" ]; then
      fail "start.bat was not run"
      return
    fi
    printf '%s\n' "$@" >"$folder/expected_params"
    if ! cmp -s "$folder/expected_params" "$folder/params.txt"; then
      fail "start.bat got other parameters"
      echo "    expected: $(tr '\n' '|' <"$folder/expected_params")"
      echo "    got:      $(tr '\n' '|' <"$folder/params.txt")"
    fi
  fi
}

expect_nothing_run() {
  [ -e "$folder/params.txt" ] && fail "start.bat was run"
  [ -e "$folder/comspec_command.txt" ] && fail "the command interpreter was run"
}

missing_text="         !    Missing start file 'start.bat'     !${eol}Check your installation and make sure to start Vantorel.exe only from inside the Vantorel folder${eol}${eol}hit any key to exit${eol}"

# --- the script is present: count line, echo, run, exit code 0 whatever the script returns ---

begin "without arguments it prints the count 1 and runs '$bare' without echoing it"
new_folder
launch
expect_output "1${eol}[ran]${eol}"
expect_status 0
expect_quiet_stderr
expect_run "$bare" "$word"
finish

begin "one argument is echoed with the template's trailing blank and run"
new_folder
launch capture.ser
expect_output "2${eol}${lead}capture.ser [ran]${eol}"
expect_status 0
expect_quiet_stderr
expect_run "${lead}capture.ser " "$word" capture.ser
finish

begin "two and three arguments are echoed and run in their order"
new_folder
launch a b
expect_output "3${eol}${lead}a b[ran]${eol}"
expect_run "${lead}a b" "$word" a b
new_folder
launch a b c
expect_output "4${eol}${lead}a b c[ran]${eol}"
expect_status 0
expect_run "${lead}a b c" "$word" a b c
finish

begin "four arguments are echoed and run in their order, one blank apart"
new_folder
launch one two three four
expect_output "5${eol}${lead}one two three four[ran]${eol}"
expect_status 0
expect_quiet_stderr
expect_run "${lead}one two three four" "$word" one two three four
finish

begin "an argument with blanks reaches the script as several parameters"
new_folder
launch "my  capture file.ser" x
expect_output "3${eol}${lead}my  capture file.ser x[ran]${eol}"
expect_status 0
expect_run "${lead}my  capture file.ser x" "$word" my capture file.ser x
finish

begin "percent signs are echoed and passed on as typed"
new_folder
launch "50%" "%PATH%"
expect_output "3${eol}${lead}50% %PATH%[ran]${eol}"
expect_status 0
expect_run "${lead}50% %PATH%" "$word" "50%" "%PATH%"
finish

begin "harmless punctuation and path separators are passed on"
new_folder
launch 'C:\caps\m42-1.ser' 'a=b,c!d'
expect_output "3${eol}${lead}C:\\caps\\m42-1.ser a=b,c!d[ran]${eol}"
expect_status 0
expect_run "${lead}C:\\caps\\m42-1.ser a=b,c!d" "$word" 'C:\caps\m42-1.ser' 'a=b,c!d'
finish

begin "a folder named start.bat counts as present and the command is run"
new_folder folder
launch x
expect_status 0
if [ "$mode" = wine ]; then
  expect_output "2${eol}${lead}x [ran]${eol}"
  expect_run "${lead}x "
else
  # sh cannot read a folder and says nothing; the echo shows the launcher took it as present.
  expect_output "2${eol}${lead}x "
fi
finish

begin "a command of 499 characters is run"
new_folder
long=$(printf '%*s' $((499 - ${#lead} - 1)) '' | tr ' ' 'L')
launch "$long"
expect_output "2${eol}${lead}${long} [ran]${eol}"
expect_status 0
expect_run "${lead}${long} " "$word" "$long"
finish

# --- the script is missing: the four lines, the wait for one character, exit code 0 ---

begin "a missing script gives the four lines and ends at the end of standard input with 0"
new_folder missing
launch
expect_output "1${eol}${missing_text}"
expect_status 0
expect_quiet_stderr
finish

begin "a missing script gives the same text whatever the arguments, refused ones included"
new_folder missing
launch a 'b & c' 3 4 5 6
expect_output "7${eol}${missing_text}"
expect_status 0
expect_nothing_run
finish

begin "a missing script makes the launcher wait for one character before it ends"
new_folder missing
mkfifo "$folder/keys"
(cd "$folder" && run_program) <"$folder/keys" >"$folder/stdout" 2>"$folder/stderr" &
pid=$!
exec 9>"$folder/keys"
# Wait until the prompt is out, then make sure it is still waiting.
for _ in $(seq 200); do
  grep -q 'hit any key to exit' "$folder/stdout" 2>/dev/null && break
  sleep 0.1
done
grep -q 'hit any key to exit' "$folder/stdout" || fail "no prompt within 20 s"
sleep 1
kill -0 $pid 2>/dev/null || fail "ended before a character was typed"
# One character, with the input left open: that alone must end the wait.
printf 'x' >&9
for _ in $(seq 200); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  fail "still waiting 20 s after one character"
  kill $pid
fi
exec 9>&-
wait $pid
status=$?
expect_status 0
expect_output "1${eol}${missing_text}"
finish

# --- refusals: one line, nothing echoed, nothing run, exit code 1 ---

refused="Refused to run start.bat: "
unsafe_tail="which could change what the command interpreter runs"

begin "each command, redirection, quote, escape and substitution character is refused"
for ch in '&' '|' '<' '>' '^' '"' "'" '`' '$' ';' '(' ')'; do
  new_folder
  launch ok "file${ch}name"
  expect_output "3${eol}${refused}argument 2 contains '${ch}', ${unsafe_tail}${eol}"
  expect_status 1
  expect_quiet_stderr
  expect_nothing_run
done
finish

begin "an argument with a control character is refused and named by its code"
for code in 09 0A 0D 1B; do
  new_folder
  launch "$(printf "a\\x${code}b")"
  expect_output "2${eol}${refused}argument 1 contains the control character 0x${code}, ${unsafe_tail}${eol}"
  expect_status 1
  expect_nothing_run
done
finish

begin "a file name such as 'a & b' does not run b"
new_folder
launch "a & b"
expect_output "2${eol}${refused}argument 1 contains '&', ${unsafe_tail}${eol}"
expect_status 1
expect_nothing_run
finish

begin "more than four arguments are refused"
new_folder
launch 1 2 3 4 5
expect_output "6${eol}${refused}5 arguments given, but at most 4 can be passed on${eol}"
expect_status 1
expect_quiet_stderr
expect_nothing_run
finish

begin "a command of 500 characters is refused rather than cut"
new_folder
launch "${long}M"
expect_output "2${eol}${refused}the command would be 500 characters long, but at most 499 fit${eol}"
expect_status 1
expect_nothing_run
finish

echo "$word ($mode): $passed passed, $failed failed"
[ $failed -eq 0 ]
