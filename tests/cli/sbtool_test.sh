#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives sbtool as a user would and checks what it prints and its exit
# status. Usage: sbtool_test.sh [EMULATOR...] PATH-TO-SBTOOL (a cross build
# runs the tool through its emulator: qemu-user, wine).
#
# Four kinds of case:
#   exact NAME RC ARGS...    the whole output (stdout and stderr) is the text
#                            given on standard input
#   streams NAME RC ARGS...  each stream on its own: the lines given that
#                            begin "out: " are the whole standard output,
#                            those that begin "err: " the whole standard error
#   has NAME RC ARGS...      every line given on standard input appears as a
#                            whole line of the output
#   landed NAME RC ARGS...   like has, for a conversion (or the rewriter) that
#                            may not be written yet: while the library answers
#                            ST_NO_CONV for it (ST_BAD_ESCAPE for a plain
#                            statement) the case is counted as pending
# Set feed=TEXT before a case to give the tool TEXT on its standard input.
set -u
tool=("$@")
cases=0 failures=0 pending=0

# A Windows tool ends its lines with CR LF; the cases are written with LF.
tidy() {  # tidy TEXT: without CRs and without the line ends at its end
  local text=${1//$'\r'/}
  while [[ $text == *$'\n' ]]; do text=${text%$'\n'}; done
  printf '%s' "$text"
}
run() {
  out=$(printf '%s' "${feed-}" | "${tool[@]}" "$@" 2>&1; printf '\n%s' $?)
  rc=${out##*$'\n'}
  out=$(tidy "${out%$'\n'*}")
}
# run_streams ARGS...: as run, with standard output in $stdout and standard
# error in $stderr besides.
stderr_file=$(mktemp)
trap 'rm -f "$stderr_file"' EXIT
run_streams() {
  stdout=$(printf '%s' "${feed-}" | "${tool[@]}" "$@" 2>"$stderr_file"; printf '\n%s' $?)
  rc=${stdout##*$'\n'}
  stdout=$(tidy "${stdout%$'\n'*}")
  stderr=$(tidy "$(cat "$stderr_file")")
  out="stdout:"$'\n'"$stdout"$'\n'"stderr:"$'\n'"$stderr"
}

# Bytes of values as they lie in this machine's memory: each argument is
# uN:HEX, a number of N = 8, 16, 32 or 64 bits, or a plain byte HH. bytes_of
# prints them as the tool shows bytes ("2a 00 00 00" for u32:2a on a
# little-endian machine), hex_of as the tool takes them ("2a000000").
# ZLV_BYTE_ORDER (BIG_ENDIAN or LITTLE_ENDIAN) comes from the build.
case ${ZLV_BYTE_ORDER:-LITTLE_ENDIAN} in
  BIG_ENDIAN) big_endian=1 ;;
  *) big_endian=0 ;;
esac
bytes_of() {
  local arg width digits out=() i group
  for arg in "$@"; do
    if [[ $arg == *:* ]]; then
      width=${arg%%:*} digits=${arg#*:}
      width=${width#u}
      printf -v digits '%0*x' $((width / 4)) $((16#$digits))
      group=()
      for ((i = 0; i < width / 4; i += 2)); do group+=("${digits:i:2}"); done
      if ((big_endian)); then
        out+=("${group[@]}")
      else
        for ((i = ${#group[@]} - 1; i >= 0; i--)); do out+=("${group[i]}"); done
      fi
    else
      out+=("$arg")
    fi
  done
  echo "${out[*]}"
}
hex_of() { local b; b=$(bytes_of "$@"); echo "${b// /}"; }

failed() {
  local name=$1
  shift
  failures=$((failures + 1))
  echo "FAILED: $name"
  printf '  %s\n' "$@"
  echo "  output was (exit status $rc):"
  printf '%s\n' "$out" | sed 's/^/    | /'
}

# begin NAME WANT-RC ARGS...: the expected text from standard input into
# $want, then the run (with $runner, run by default).
begin() {
  name=$1 want_rc=$2
  shift 2
  want=$(cat)
  "${runner:-run}" "$@"
  cases=$((cases + 1))
}

check_lines() {
  local line missing=()
  while IFS= read -r line; do
    grep -Fxq -- "$line" <<<"$out" || missing+=("missing: $line")
  done <<<"$want"
  if [[ $rc != "$want_rc" ]]; then missing+=("exit status $rc, expected $want_rc"); fi
  if ((${#missing[@]})); then failed "$name" "${missing[@]}"; fi
}

exact() {
  begin "$@"
  if [[ $rc != "$want_rc" || $out != "$want" ]]; then
    failed "$name" "expected exit status $want_rc and:" "$(printf '%s\n' "$want" | sed 's/^/    | /')"
  fi
}

has() {
  begin "$@"
  check_lines
}

check_streams() {
  if [[ $rc != "$want_rc" || $stdout != "$(sed -n 's/^out: //p' <<<"$want")" ||
    $stderr != "$(sed -n 's/^err: //p' <<<"$want")" ]]; then
    failed "$name" "expected exit status $want_rc and:" "$(printf '%s\n' "$want" | sed 's/^/    | /')"
  fi
}

streams() {
  runner=run_streams begin "$@"
  check_streams
}

landed() {
  begin "$@"
  if grep -Eq 'ST_NO_CONV \(63\)|^status   ST_BAD_ESCAPE \(68\)|^sbtool native: ST_BAD_ESCAPE' <<<"$out"; then
    pending=$((pending + 1))
  else
    check_lines
  fi
}

# ---- Help ----------------------------------------------------------------------

has "overview" 0 --help <<'EOF'
sbtool: the zlvsbase11 library's exported functions from the command line
  convert   convert a value from one type to another (sb_zdbcConvert, sb_zsqlConvert)
  native    rewrite a statement's escape clauses into native SQL (sb_zdbcNative)
EOF
streams "no command: a short usage on standard error" 2 <<'EOF'
err: usage: sbtool COMMAND [ARGUMENTS] [OPTIONS]
err:        sbtool --help, for the commands and what they do
EOF
for command in convert native code matrix types check double; do
  run "$command" --help
  help=$out
  has "$command --help" 0 "$command" --help <<<"  --help              this text"
  [[ $help == "usage: sbtool $command"* ]] || failed "$command --help starts with its usage"
  run help "$command"
  [[ $out == "$help" ]] || failed "sbtool help $command is $command --help"
done

# ---- A wrong command line: exit status 2 and a message on standard error ---------

while IFS='|' read -r message args; do
  read -ra argv <<<"$args"
  streams "usage: $args" 2 "${argv[@]}" <<<"err: sbtool: $message"
done <<'EOF'
unknown command "frobnicate" (sbtool --help lists them)|frobnicate
usage: sbtool convert SOURCE-TYPE VALUE TARGET-TYPE [options]  (sbtool convert --help)|convert varchar x
unknown type "nosuchtype" (see: sbtool types)|convert varchar x nosuchtype
unknown option --bogus (sbtool convert --help lists them)|convert varchar x char --bogus
unknown option --wide (sbtool check --help lists them)|check date 2024-03-07 --wide
--cap needs a value|convert varchar x char --cap
--piecewise takes no value|convert varchar x char --piecewise=1
--piecewise is for sb_zdbcConvert|convert varchar x char --front zsql --piecewise
--cap: -1 lies outside 0 to 4294967295|convert varchar x char --cap -1
tinyint: 128 lies outside -128 to 127|convert tinyint 128 char
smallint: "12x" is not an integer|convert smallint 12x char
real: "1e39" is not a number in range|convert real 1e39 char
double: "-1e-400" is not a number in range|convert double -1e-400 char
double: "1.5x" is not a number in range|convert double 1.5x char
hex bytes need an even number of digits: 0a1|convert binary 0x0a1 char
not a hex digit in "0g"|convert binary 0g char
a date is YEAR-MONTH-DAY, e.g. 2024-03-07: "2024-03"|convert date 2024-03 char
--raw is for text values; binary values are always given in hex|convert integer 1 char --raw
a value in the record holds at most 16 bytes: --length up to 16|convert integer 1 char --length 17
EOF
exact "narrow text is ISO-8859-1" 2 convert varchar 'price: 5€' char <<'EOF'
sbtool: narrow text is ISO-8859-1: U+20AC has no narrow form (give it as wchar, or the bytes with --raw)
EOF
exact "a date that the packed form cannot hold" 2 convert date 2024-16-01 char <<'EOF'
sbtool: the date does not fit the packed form (year up to 8388607, month up to 15, day up to 31); give --unpacked for a DateRecord
EOF

# ---- What the tool adds to the library's answer ----------------------------------

# The readers give 0 for text without a number: the tool says so on standard
# error and fails, and stays silent for a 0 that was read.
while IFS='|' read -r rc text value bits; do
  note=""
  ((rc == 0)) || note="err: sbtool: no number at the start of the text, which reads as 0"
  streams "double \"$text\"" "$rc" double "$text" <<EOF
out: sb_ascToDouble "$text"
out: value    $value
out: bits     $bits
$note
EOF
done <<'EOF'
0|0|0|0x0000000000000000
0| -.5x|-0.5|0xBFE0000000000000
0|INF|inf|0x7FF0000000000000
0|-nanx|-nan|0xFFF8000000000000
1|abc|0|0x0000000000000000
1|+-1|0|0x0000000000000000
1|.e5|0|0x0000000000000000
1| |0|0x0000000000000000
EOF
streams "double: wide text without a number" 1 double abc --wide <<'EOF'
out: sb_wcsToDouble "abc"
out: value    0
out: bits     0x0000000000000000
err: sbtool: no number at the start of the text, which reads as 0
EOF

# sb_checkDate takes any day from 1 to 31; the tool says when the month has
# fewer (leap years by the Gregorian rule).
while IFS='|' read -r date rc status days; do
  note=""
  [[ -z $days ]] ||
    note="out: note     the day is checked against 1 to 31 only, not against the month: month $((10#${date:5:2})) of ${date:0:4} has $days days"
  streams "check date $date" "$rc" check date "$date" <<EOF
out: sb_checkDate $date: $status
$note
EOF
done <<'EOF'
2024-02-31|0|ST_OK (0)|29
2023-02-29|0|ST_OK (0)|28
2100-02-29|0|ST_OK (0)|28
2024-04-31|0|ST_OK (0)|30
2024-02-29|0|ST_OK (0)|
2000-02-29|0|ST_OK (0)|
2024-12-31|0|ST_OK (0)|
2024-13-01|1|ST_BAD_DATETIME (15)|
EOF
run check --help
grep -q '2024-02-31 passes' <<<"$out" || failed "check --help says that the day is not checked against the month"

# A statement read from a terminal is asked for: without one the tool does
# not wait unannounced, and with - it says how to end it. script(1) gives the
# tool a terminal; a Windows tool under wine has no such terminal.
if command -v script >/dev/null && [[ ${tool[0]} != *wine* ]]; then
  stdout_file=$(mktemp)
  trap 'rm -f "$stderr_file" "$stdout_file"' EXIT
  run_on_terminal() {  # as run_streams, with $typed typed on the terminal
    local command
    command="$(printf '%q ' "${tool[@]}" "$@") >$(printf '%q' "$stdout_file") 2>$(printf '%q' "$stderr_file")"
    printf '%s' "${typed-}" | timeout 60 script -qec "$command" /dev/null >/dev/null
    rc=$?
    stdout=$(tidy "$(cat "$stdout_file")") stderr=$(tidy "$(cat "$stderr_file")")
    out="stdout:"$'\n'"$stdout"$'\n'"stderr:"$'\n'"$stderr"
  }
  on_terminal() {  # on_terminal NAME RC ARGS...: as streams, on a terminal
    runner=run_on_terminal begin "$@"
    check_streams
  }
  on_terminal "native without a statement on a terminal" 2 native <<'EOF'
err: sbtool: no statement given, and standard input is a terminal: give the statement, or - to type it
EOF
  typed=$'select 1 from t\n' on_terminal "native - on a terminal" 0 native - --text-only <<'EOF'
out: select 1 from t
err: sbtool: type the statement, then Ctrl-D
EOF
else
  echo "note: no script(1), or a tool under wine: the terminal cases are not run"
fi

# ---- Reading piece by piece --------------------------------------------------------

exact "narrow text in 5-byte pieces" 0 convert varchar abcdefghij char --cap 5 --piecewise <<'EOF'
sb_zdbcConvert varchar -> char (code 1), capacity 5, date format ymd '-', piece by piece
source   varchar "abcdefghij" (length 11)
call 1   ST_TRUNCATED (1)  length 11  offset 0 -> 4
  text   "abcd"
  bytes  61 62 63 64 00
call 2   ST_TRUNCATED (1)  length 7  offset 4 -> 8
  text   "efgh"
  bytes  65 66 67 68 00
call 3   ST_OK (0)  length 3  offset 8 -> 10
  text   "ij"
  bytes  69 6a 00
call 4   ST_NO_DATA (-1)  (length and offset not written back)
whole    "abcdefghij" in 3 pieces
EOF
# The pieces split a surrogate pair; the whole value joins it again.
exact "wide text in 6-byte pieces" 0 convert wchar 'a😀b' wvarchar --cap 6 --piecewise <<EOF
sb_zdbcConvert wchar -> wvarchar (code 2), capacity 6, date format ymd '-', piece by piece
source   wchar "a😀b" (length 10)
call 1   ST_TRUNCATED (1)  length 10  offset 0 -> 4
  text   "a\\uD83D"
  bytes  $(bytes_of u16:61 u16:d83d u16:0)
call 2   ST_OK (0)  length 6  offset 4 -> 8
  text   "\\uDE00b"
  bytes  $(bytes_of u16:de00 u16:62 u16:0)
call 3   ST_NO_DATA (-1)  (length and offset not written back)
whole    "a😀b" in 2 pieces
EOF
exact "binary in 4-byte pieces" 0 convert binary 00112233445566778899 longvarbinary --cap 4 --piecewise <<'EOF'
sb_zdbcConvert binary -> longvarbinary (code 3), capacity 4, date format ymd '-', piece by piece
source   binary 00 11 22 33 44 55 66 77 88 99 (length 10)
call 1   ST_TRUNCATED (1)  length 10  offset 0 -> 4
  bytes  00 11 22 33
call 2   ST_TRUNCATED (1)  length 10  offset 4 -> 8
  bytes  44 55 66 77
call 3   ST_OK (0)  length 10  offset 8 -> 10
  bytes  88 99
call 4   ST_NO_DATA (-1)  (length and offset not written back)
whole    00 11 22 33 44 55 66 77 88 99 in 3 pieces
EOF
has "a read that starts past the end fails" 1 convert varchar 'hello world' char --offset 100 <<'EOF'
status   ST_NO_DATA (-1)  (length and offset not written back)
EOF
has "a negative offset reads from the start" 0 convert varchar hello char --offset -5 --cap 3 <<'EOF'
status   ST_TRUNCATED (1)  length 6  offset -5 -> 2
text     "he"
EOF
has "a piecewise read that runs out of calls fails" 1 convert varchar abcdefghij char --cap 5 --piecewise \
  --max-calls 2 <<'EOF'
call 2   ST_TRUNCATED (1)  length 7  offset 4 -> 8
stopped after 2 calls (--max-calls)
EOF
has "without an offset pointer every call reads the first piece" 0 convert varchar 'hello world' char --cap 5 \
  --piecewise --null-offset <<'EOF'
call 1   ST_TRUNCATED (1)  length 12  offset (no pointer)
stopped: more remains but the offset did not move (a length query, no offset pointer, or no room for any of it)
whole    "hell" in 1 piece
EOF
exact "a length query" 0 convert varchar 'hello world' char --cap 0 <<'EOF'
sb_zdbcConvert varchar -> char (code 1), capacity 0, date format ymd '-'
source   varchar "hello world" (length 12)
status   ST_TRUNCATED (1)  length 12  offset 0 -> 0
text     (nothing written: a length query)
EOF
has "a length query without a buffer" 0 convert varchar 'hello world' char --cap 0 --null-dst <<'EOF'
status   ST_TRUNCATED (1)  length 12  offset 0 -> 0
EOF
has "no buffer where one is needed" 1 convert varchar 'hello world' char --cap 4 --null-dst <<'EOF'
status   ST_BAD_ARG (28)  (length and offset not written back)
EOF

# ---- Text as it is shown ---------------------------------------------------------------

has "ISO-8859-1 bytes given raw" 0 convert varchar 41e9 char --raw <<'EOF'
source   varchar "Aé" (length 3)
text     "Aé"
bytes    41 e9 00
EOF
has "control characters, quotes and backslashes are escaped" 0 convert varchar $'a\tb"c\\d\x01' char <<'EOF'
text     "a\tb\"c\\d\x01"
bytes    61 09 62 22 63 5c 64 01 00
EOF
has "a record length beyond the text" 0 convert varchar abc char --length 6 <<'EOF'
source   varchar "abc" (length 6)
status   ST_OK (0)  length 6  offset 0 -> 5
text     "abc"
EOF

# ---- sb_zsqlConvert ----------------------------------------------------------------------

exact "zsql: the first piece and the record" 0 convert varchar hello char --front zsql --cap 4 <<'EOF'
sb_zsqlConvert varchar -> char (code 1), capacity 4, date format ymd '-'
source   varchar "hello" (length 6)
status   ST_TRUNCATED (1)
record   type char (1), length 6, truncated 1
text     "hel"
bytes    68 65 6c 00
EOF
has "zsql: a failure leaves the record alone" 1 convert binary 2a00000000 integer --front zsql <<'EOF'
status   ST_RIGHT_TRUNC (55)
record   unchanged
EOF
has "zsql: binary bytes become an integer" 0 convert binary "$(hex_of u32:2a)" integer --front zsql <<EOF
record   type integer (10), length 0, truncated 0
value    42
bytes    $(bytes_of u32:2a)
EOF

# ---- Fixed-size values --------------------------------------------------------------------
# Each value goes through the raw copy, so the line shows how the tool
# builds it and reads it back.

# A binary value is given as the bytes of the values in the last column.
while IFS='|' read -r type value target shown values; do
  read -ra values <<<"$values"
  [[ $type == binary ]] && value=$(hex_of "${values[@]}")
  has "$type $value as $target" 0 convert "$type" "$value" "$target" <<EOF
value    $shown
bytes    $(bytes_of "${values[@]}")
EOF
done <<'EOF'
integer|-42|integer|-42|u32:ffffffd6
tinyint|-128|tinyint|-128|80
smallint|+300|smallint|300|u16:12c
bigint|-9223372036854775808|bigint|-9223372036854775808|u64:8000000000000000
real|0.1|real|0.1|u32:3dcccccd
double|0.1|float|0.1|u64:3fb999999999999a
double|-inf|double|-inf|u64:fff0000000000000
boolean|TRUE|tinyint|1|01
binary||date|2024-03-07 (packed 0x000FD067)|u32:000fd067
binary||time|10:20:30 fraction 5 (packed 0x528F0005)|u32:528f0005
binary||timestamp|2024-03-07 10:20:30 fraction 5 (packed 0x000FD067 0x528F0005)|u32:000fd067 u32:528f0005
EOF
has "a fixed-size value into too small a room" 1 convert integer -42 integer --cap 2 <<'EOF'
status   ST_RIGHT_TRUNC (55)  (length and offset not written back)
EOF

# Dates and times are packed as the header's examples show, or handed over
# as records with --unpacked.
# The record's bytes are those of the values in the fifth column: the packed
# values, or the record's fields.
while IFS='|' read -r type value options shown values length; do
  read -ra extra <<<"$options"
  read -ra values <<<"$values"
  has "$type $value $options" 1 convert "$type" "$value" binary "${extra[@]}" \
    <<<"source   $shown, bytes $(bytes_of "${values[@]}") (length $length)"
done <<'EOF'
date|2024-03-07||date 2024-03-07 (packed 0x000FD067)|u32:000fd067|0
time|10:20:30.5||time 10:20:30 fraction 5 (packed 0x528F0005)|u32:528f0005|0
timestamp|2024-03-07 10:20:30.5||timestamp 2024-03-07 10:20:30 fraction 5 (packed 0x000FD067 0x528F0005)|u32:000fd067 u32:528f0005|0
timestamp|2024-03-07T10:20:30||timestamp 2024-03-07 10:20:30 (packed 0x000FD067 0x528F0000)|u32:000fd067 u32:528f0000|0
timestamp|2024-03-07||timestamp 2024-03-07 00:00:00 (packed 0x000FD067 0x00000000)|u32:000fd067 u32:0|0
date|2024-03-07|--unpacked|date 2024-03-07 (DateRecord)|u32:7e8 u16:3 u16:7|8
time|24:61:61.40000|--unpacked|time 24:61:61 fraction 40000 (TimeRecord)|u16:18 u16:3d u16:3d u16:9c40|8
timestamp|2024-03-07 10:20:30.5|--unpacked|timestamp 2024-03-07 10:20:30 fraction 5 (TimestampRecord)|u32:7e8 u16:3 u16:7 u16:a u16:14 u16:1e u16:5|16
EOF

has "types without a conversion" 1 convert time 10:20:30 date <<'EOF'
sb_zdbcConvert time -> date (code 0), capacity 4, date format ymd '-'
status   ST_NO_CONV (63)  (length and offset not written back)
EOF
has "a code without a name" 1 convert 24 00ff char <<'EOF'
source   type 24 00 ff (length 2)
status   ST_NO_CONV (63)  (length and offset not written back)
EOF

# ---- Conversion codes, the matrix, the types ------------------------------------------------

while IFS='|' read -r rc source target line; do
  exact "code $source $target" "$rc" code "$source" "$target" <<<"$line"
done <<'EOF'
0|wchar|char|wchar -> char: 22
0|char|wchar|char -> wchar: 5
0|TYPE_DOUBLE|Binary|double -> binary: 4
1|date|time|date -> time: 0 (no conversion)
1|24|char|type 24 -> char: 0 (no conversion)
EOF

exact "the matrix" 0 matrix <<'EOF'
conversion codes: rows are sources, columns targets; - is no conversion

                                  char  wchar  binary  boolean  tinyint  smallint  integer  bigint  real  float  date  time  timestamp
char, varchar, longvarchar           1      5      21        6        7         9       11      13    15     16    18    19         20
wchar, wvarchar, longwvarchar       22      2      38       23       24        26       28      30    32     33    35    36         37
binary, varbinary, longvarbinary   183    184       3        -        4         4        4       4     4      4     4     4          4
boolean                             52     53       4        4        4        56       57      58    59     60     -     -          -
tinyint                             39     40       4       41        4        43       45      47    49     50     -     -          -
smallint                            62     63       4       64       65         4       68      70    72     73     -     -          -
integer                             85     86       4       87       88        90        4      93    95     96     -     -          -
bigint                             108    109       4      110      111       113      115       4   118    119     -     -          -
real                               131    132       4      133      134       136      138     140     4    142     -     -          -
float, double                      144    145       4      146      147       149      151     153   155      4     -     -          -
date                               170    171       -        -        -         -        -       -     -      -   172     -        173
time                               174    175       -        -        -         -        -       -     -      -     -   176        177
timestamp                          178    179       -        -        -         -        -       -     -      -   180   181        182

type codes 15, 19, 23, 24, 25, 26 convert to and from nothing
EOF
has "the types" 0 types <<'EOF'
code  name           length  converts
   1  char                0  yes
  13  float               8  yes
  19  (reserved)         16  no
  22  longvarbinary      16  yes
EOF

# ---- Once the conversion families and the rewriter land ------------------------------------

landed "an integer as text" 0 convert integer -42 varchar <<'EOF'
status   ST_OK (0)  length 3  offset 0 -> 0
text     "-42"
EOF
landed "an integer as wide text, through zsql" 0 convert integer -42 wchar --front zsql <<'EOF'
record   type wchar (3), length 8, truncated 0
text     "-42"
EOF
landed "a date as text, day first" 0 convert date 2024-03-07 varchar --format dmy --sep . <<'EOF'
status   ST_OK (0)  length 11  offset 0 -> 0
text     "07.03.2024"
EOF
landed "text to an unpacked date" 0 convert varchar 2024-03-07 date --cap 8 <<'EOF'
status   ST_OK (0)  length 8  offset 0 -> 0
value    2024-03-07 (DateRecord)
EOF
landed "text to a packed date" 0 convert varchar 2024-03-07 date --cap 4 <<'EOF'
status   ST_OK (0)  length 4  offset 0 -> 0
value    2024-03-07 (packed 0x000FD067)
EOF
landed "zsql: text to an unpacked date" 0 convert varchar 2024-03-07 date --cap 8 --front zsql <<'EOF'
record   type date (16), length 0, truncated 0
value    2024-03-07 (DateRecord)
EOF
landed "narrow text read as wide text, piece by piece" 0 convert varchar hello wchar --cap 6 --piecewise <<'EOF'
call 1   ST_TRUNCATED (1)  length 12  offset 0 -> 2
call 2   ST_TRUNCATED (1)  length 8  offset 2 -> 4
call 3   ST_OK (0)  length 4  offset 4 -> 5
call 4   ST_NO_DATA (-1)  (length and offset not written back)
whole    "hello" in 3 pieces
EOF
landed "binary read as hex text, piece by piece" 0 convert binary 01abff varchar --cap 7 --piecewise <<'EOF'
call 1   ST_TRUNCATED (1)  length 8  offset 0 -> 2
  text   "0x01AB"
call 2   ST_OK (0)  length 4  offset 2 -> 3
  text   "0xFF"
whole    "0x01AB0xFF" in 2 pieces
EOF
landed "a statement without escape clauses" 0 native "select 1 from t" <<'EOF'
status   ST_OK (0)
native   "select 1 from t"
EOF
feed=$'select 1 from t\n' landed "a statement from standard input" 0 native --text-only <<'EOF'
select 1 from t
EOF

echo "sbtool: $cases cases, $failures failed, $pending pending until their conversion is written"
((failures == 0))
