#!/usr/bin/env bash
# Checks a Windows launcher's resources (an application icon and an asInvoker manifest without UI
# access, as manifest id 1) and that it imports nothing beyond the Windows system DLLs.
#   check_resources.sh <objdump> <program.exe>
set -u
objdump=${1:?objdump} program=${2:?program}
command -v "$objdump" >/dev/null 2>&1 || { echo "check_resources: $objdump is missing"; exit 1; }
[ -f "$program" ] || { echo "check_resources: $program is missing"; exit 1; }
command -v strings >/dev/null 2>&1 || { echo "check_resources: strings (binutils) is missing"; exit 1; }

failed=0
fail() {
  echo "FAILED: $program: $*"
  failed=1
}

dump=$("$objdump" -p "$program") || { echo "check_resources: $objdump cannot read $program"; exit 1; }
resources=$(printf '%s\n' "$dump" | sed -n '/The .rsrc Resource Directory section/,/Resources start at/p')
[ -n "$resources" ] || fail "has no resource section"

# The top level of the resource tree names the types; the entries two levels below them are the ids.
types=$(printf '%s\n' "$resources" | awk '/^[0-9a-f]+   Entry: ID:/ {sub(/,$/, "", $4); print $4}')
for t in 0x000003 0x00000e 0x000018; do
  printf '%s\n' "$types" | grep -qx "$t" || fail "has no resource of type $t (3 icon, 0xe icon group, 0x18 manifest)"
done
manifest_ids=$(printf '%s\n' "$resources" |
  awk '/^[0-9a-f]+   Entry: ID:/ {sub(/,$/, "", $4); type=$4} /^[0-9a-f]+     Entry: ID:/ && type=="0x000018" {sub(/,$/, "", $4); print $4}')
[ "$manifest_ids" = "0x000001" ] || fail "its manifest is not resource 1 (got: $manifest_ids)"

manifest=$(strings -a "$program" | sed -n '/<assembly/,/<\/assembly>/p')
printf '%s\n' "$manifest" | grep -q 'requestedExecutionLevel level="asInvoker" uiAccess="false"' ||
  fail "its manifest does not ask for asInvoker without UI access"

imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print $3}' | sort -u)
for dll in $imports; do
  case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
    *) fail "imports $dll, which is no Windows system DLL" ;;
  esac
done

[ $failed -eq 0 ] && echo "$program: icon, manifest and imports are as they should be"
exit $failed
