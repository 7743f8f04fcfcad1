# Sourced by the screenshot scripts. The program that takes a picture runs
# with the picture probe loaded (build/tools/libkvprobe.so); it keeps in a
# report every error box, message box and failure line of the debug window it
# saw. A picture whose report is missing or not empty is refused.

# picture_probe_start <report file>: exports what the probe needs; the
# program is then started as: env LD_PRELOAD="$KVLINK_PICTURE_PROBE" program...
picture_probe_start() {
  export KVLINK_PICTURE_REPORT=$1 KVLINK_PICTURE_PROBE=$PWD/build/tools/libkvprobe.so
  rm -f "$KVLINK_PICTURE_REPORT"
  if [[ ! -f $KVLINK_PICTURE_PROBE ]]; then
    echo "$KVLINK_PICTURE_PROBE is missing: build the default build first" >&2
    exit 1
  fi
}

# picture_probe_check <picture name>: fails, saying why, when the probe did
# not run or saw a fault.
picture_probe_check() {
  if [[ ! -f $KVLINK_PICTURE_REPORT ]]; then
    echo "$1: the picture probe did not run; the picture is not checked" >&2
    return 1
  fi
  if [[ -s $KVLINK_PICTURE_REPORT ]]; then
    echo "$1: refused, the program showed:" >&2
    sed 's/^/  /' "$KVLINK_PICTURE_REPORT" >&2
    return 1
  fi
}
