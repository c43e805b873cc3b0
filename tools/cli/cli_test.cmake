# The command-line host's contract, run as `cmake -DCLI=path -P cli_test.cmake`:
# exit statuses, messages, and the --hex, --json and --why output on a few
# cases whose bits are known. Under an emulator CLI is the command line that
# runs it; -DPROCESSOR names the processor it was built for.
cmake_minimum_required(VERSION 3.25)

# The NaN an invalid operation produces is the processor's: x86 sets the sign
# bit, ARM, POWER and IBM Z do not. Every other bit of the text is the same
# on every processor.
if(NOT DEFINED PROCESSOR OR PROCESSOR MATCHES "^([iI][3-6]86|[xX]86|x86_64|AMD64|amd64)$")
  set(default_nan "-nan")
  set(default_nan_bits "0xfff8000000000000")
  set(negated_nan "nan")
  set(negated_nan_bits "0x7ff8000000000000")
else()
  set(default_nan "nan")
  set(default_nan_bits "0x7ff8000000000000")
  set(negated_nan "-nan")
  set(negated_nan_bits "0xfff8000000000000")
endif()

# Each failed check is reported where it fails and named again at the end.
# (PARSE_ARGV keeps a pattern whole: a semicolon in it would otherwise end
# it there.)
function(check)
  cmake_parse_arguments(PARSE_ARGV 0 C "" "EXIT;OUT;ERR" "ARGS")
  # Files, not pipes: under Wine the helper processes inherit the program's
  # handles and would hold a pipe open for seconds after it ends.
  set(o ${CMAKE_CURRENT_BINARY_DIR}/cli_test.out)
  set(e ${CMAKE_CURRENT_BINARY_DIR}/cli_test.err)
  execute_process(COMMAND ${CLI} ${C_ARGS} RESULT_VARIABLE rc OUTPUT_FILE ${o} ERROR_FILE ${e})
  file(READ ${o} out)
  file(READ ${e} err)
  # A Windows console program ends its lines with CR LF.
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  string(REPLACE ";" " " shown "${C_ARGS}")
  set(bad "")
  if(NOT rc STREQUAL C_EXIT)
    string(APPEND bad " exit ${rc}, expected ${C_EXIT};")
  endif()
  if(DEFINED C_OUT AND NOT out MATCHES "${C_OUT}")
    string(APPEND bad " stdout does not match '${C_OUT}';")
  endif()
  if(DEFINED C_ERR AND NOT err MATCHES "${C_ERR}")
    string(APPEND bad " stderr does not match '${C_ERR}';")
  endif()
  if(bad)
    message(SEND_ERROR "vardimox-cli ${shown}:${bad}\n--- stdout\n${out}--- stderr\n${err}")
    set_property(GLOBAL APPEND PROPERTY cli_failures "vardimox-cli ${shown}")
  endif()
endfunction()

# Help goes to stdout with status 0; every kind of bad argument to stderr
# with status 2 and a message that says what was wrong.
check(ARGS --help EXIT 0 OUT "^usage: vardimox-cli .*--why")
check(ARGS -h EXIT 0 OUT "^usage: ")
check(ARGS circles 0 0 5 6 0 EXIT 2
  ERR "circles takes 6 numbers, or 8 with a reference point; got 5")
check(ARGS line 0 0 1 2 EXIT 2 ERR "line takes 7 numbers, or 9 with a reference point; got 4")
check(ARGS pair 0 0 1 2 0 1 0 0 EXIT 2 ERR "pair takes 6 numbers; got 8")
check(ARGS EXIT 2 ERR "no command given")
check(ARGS circle 0 0 1 2 0 1 EXIT 2 ERR "unknown command 'circle'")
check(ARGS --verbose pair 0 0 1 2 0 1 EXIT 2 ERR "unknown option '--verbose'")
check(ARGS pair 0 0 five 2 0 1 EXIT 2 ERR "argument 3 \\(R1\\) 'five' is not a number")
check(ARGS pair 0 0 1 1e400 0 1 EXIT 2 ERR "argument 4 \\(X2\\) '1e400' is too large")
check(ARGS pair 0 0 1 2 1e-400 1 EXIT 2 ERR "argument 5 \\(Y2\\) '1e-400' is too small")
check(ARGS pair 0 0 1 2 0 " " EXIT 2 ERR "argument 6 \\(R2\\) . . is not a number")

# What stays accepted: spaces on either side, inf, nan, hex floats, -0 and a
# subnormal (strtod flags it ERANGE, yet it is exactly what was written).
check(ARGS pair " 0" "0 " 0x1.4p+2 6 -0 4 EXIT 0 OUT "TypeIntersectCircles: 1 CR_OVERLAP")
check(ARGS pair 0 0 inf 0 0 nan EXIT 0 OUT "TypeIntersectCircles: 1 CR_OVERLAP")
check(ARGS --hex line 0 0 1 4.9e-324 -5 4.9e-324 5 EXIT 0
  OUT "crossing 1 \\(5e-324, 1\\) \\[0x0000000000000001, 0x3ff0000000000000\\]")

# --hex: the bit patterns of the coordinates, NaN sign and payload included.
check(ARGS --hex circles 0 0 5 6 0 4 0 -10 EXIT 0
  OUT "crossing \\(3.75, -3.307189138830738\\) \\[0x400e000000000000, 0xc00a751f9447b724\\]")
# The first crossing is 0/0's NaN, the second its negation.
check(ARGS --hex line 0 0 1 0 0 1e-160 1 EXIT 0
  OUT "crossing 1 \\(${default_nan}, ${default_nan}\\) \\[${default_nan_bits}, ${default_nan_bits}\\]\ncrossing 2 \\(${negated_nan}, ${negated_nan}\\) \\[${negated_nan_bits}, ${negated_nan_bits}\\]")

# --json: one object, bits always included, non-finite values as strings.
check(ARGS --json line 0 0 1 -2 0 2 0 EXIT 0
  OUT "^{\"command\": \"line\", \"arguments\": \\[0, 0, 1, -2, 0, 2, 0\\], \"result\": 2, \"crossings\": \\[{\"x\": 1, \"y\": 0, \"x_bits\": \"0x3ff0000000000000\", \"y_bits\": \"0x0000000000000000\"}, {\"x\": -1, ")
check(ARGS --json pair 0 0 nan 1 1 1 EXIT 0
  OUT "\"arguments\": \\[0, 0, \"nan\", 1, 1, 1\\], \"TypeIntersectCircles\": 1, \"relation\": \"CR_OVERLAP\", \"ValidPoints\": 1}")
check(ARGS --json --why circles 0 0 3 5 0 2 EXIT 0
  OUT "\"result\": 0, \"crossings\": \\[\\], \"why\": \\[\"pair test: the centre distance in single precision, 5, is >= the radius sum")

# --why: the path that decided.
check(ARGS --why circles 0 0 5 6 0 4 0 1e-9 EXIT 0
  OUT "squared distances to the reference: first 24.99999999338562, second 25.00000000661438; in single precision 25 and 25: equal in single precision, so the second candidate wins")
check(ARGS --why circles 0 0 1 0.3 0 0.7 EXIT 0
  OUT "q = r1\\*r1 - h\\*h = -4.440892098500626e-16 is below zero")
check(ARGS --why circles 0 0 5 2 0 3 EXIT 0 OUT "q = r1\\*r1 - h\\*h = 0 exactly: the circles touch")
check(ARGS --why circles 1 1 10 1 1 2 EXIT 0 OUT "the centres are exactly equal")
check(ARGS --why circles 1 1 3 1 1 3 EXIT 0 OUT "exactly equal: CR_IDENTICAL.*not CR_OVERLAP")
check(ARGS --why circles 0 0 5 7 1 5 EXIT 0 OUT "general position")
check(ARGS --why line 0 0 1 0 -5 0 5 0 0 EXIT 0
  OUT "vertical line.*a tie, so the second root's crossing goes into slot 0")
check(ARGS --why line 0 0 1 -2 1 2 1 EXIT 0 OUT "discriminant 0 exactly: the line touches")
# Two equal points: the vertical line through them.
check(ARGS line 0 0 1 0.5 7 0.5 7 EXIT 0
  OUT "IntersectCircleLine: 2\ncrossing 1 \\(0.5, 0.8660254037844386\\)\ncrossing 2 \\(0.5, -0.8660254037844386\\)")
check(ARGS --why line 0 0 1 0 1.4142135623730951 1.4142135623730951 0 EXIT 0
  OUT "discriminant -[0-9.e-]+ below zero: the line misses")
check(ARGS --why pair 0 0 10 1 0 2 EXIT 0 OUT "r1 = 10 > d \\+ r2 = 3: circle 2 lies strictly inside")

# The Windows build loads its library (-DLOADER_CLI runs it without --lib):
# by default Vardimox.dll beside the program, which this test's copy lacks;
# a --lib that names no DLL is refused with what it is. Either is status 2,
# before anything is printed.
if(DEFINED LOADER_CLI)
  # The DLL runs in a Windows host's floating-point environment, the x87 unit
  # at 53-bit precision, not at the 64 bits MinGW's start-up sets: under the
  # latter the C runtime's atan and cos move this crossing's last bits
  # (0x4012f9b6e3fe0b19, 0xbff946def4327ccc under Wine), and it would no
  # longer print what the Linux build prints.
  check(ARGS --hex circles 0 0 5 3.89 2.328 4 EXIT 0
    OUT "crossing \\(4.743861734753203, -1.579802469153763\\) \\[0x4012f9b6e3fe0b18, 0xbff946def4327cc5\\]")
  # --why replays the call with the atan and cos the DLL imports. Here Wine's
  # C runtime places the crossings a few bits off the Linux build's, and the
  # squared distance --why prints, 27.7502480655549, is the one of the
  # crossing the DLL wrote; with MinGW's own atan and cos it would print
  # 27.750248065554903, which belongs to another crossing.
  check(ARGS --hex --why circles 0 0 5 3.015 3.344 4 -4.67 1.56 EXIT 0
    OUT "crossing \\(-0.6448093027317188, 4.958247771452193\\) \\[0xbfe4a2471e6c751c, 0x4013d53ee75f6880\\].*second 27\\.7502480655549[^0-9]")
  set(CLI ${LOADER_CLI})
  check(ARGS pair 0 0 1 2 0 1 EXIT 2
    ERR "^vardimox-cli: cannot read '[^']*[\\/]Vardimox\\.dll': .*; --lib DLL names another build")
  check(ARGS --lib Z:${CMAKE_CURRENT_LIST_FILE} pair 0 0 1 2 0 1 EXIT 2
    ERR "cannot load 'Z:[^']*cli_test\\.cmake' as a library: it is not a Windows DLL, or it is damaged or cut short \\([^%)]*cli_test\\.cmake[^%)]*\\)\n")
  check(ARGS --lib Z:${CMAKE_CURRENT_LIST_DIR} pair 0 0 1 2 0 1 EXIT 2 ERR "is a directory, not a library")
  check(ARGS --lib Z:/nowhere/Vardimox.dll pair 0 0 1 2 0 1 EXIT 2 ERR "cannot read 'Z:/nowhere/Vardimox.dll'")
  check(ARGS pair 0 0 1 2 0 1 --lib EXIT 2 ERR "--lib takes the path of a DLL")
  check(ARGS --help EXIT 0 OUT "^usage: vardimox-cli \\[--lib DLL\\] .*  --lib DLL  ask this build")
endif()

get_property(failures GLOBAL PROPERTY cli_failures)
if(failures)
  list(LENGTH failures n)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${n} checks failed:\n  ${text}")
endif()
