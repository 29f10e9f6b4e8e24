# cmake -DSHELL_PART=... -DPROGRAM=... -DOUTPUT=... -P JoinStub.cmake
# Puts the shell part in front of the program part: the shell part learns where the program
# part starts and how long it is, and is padded to a whole 512 bytes so that the program part
# starts at a round offset.
file(READ "${SHELL_PART}" text)
file(SIZE "${PROGRAM}" programBytes)
string(LENGTH "${text}" length)
# The numbers take ten digits each, so the length is known before they are filled in.
math(EXPR padded "((${length} + 8 + 2 + 511) / 512) * 512")
math(EXPR skip "${padded} + 1")
foreach(name skip programBytes)
  string(LENGTH "${${name}}" digits)
  math(EXPR zeros "10 - ${digits}")
  string(REPEAT "0" ${zeros} lead)
  set(${name}Text "${lead}${${name}}")
endforeach()
string(REPLACE "@SKIP@" "${skipText}" text "${text}")
string(REPLACE "@SIZE@" "${programBytesText}" text "${text}")
string(LENGTH "${text}" length)
math(EXPR fill "${padded} - ${length} - 2")
if(fill LESS 0)
  message(FATAL_ERROR "shell part longer than its room")
endif()
string(REPEAT " " ${fill} spaces)
file(WRITE "${OUTPUT}.part" "${text}#${spaces}\n")
file(SIZE "${OUTPUT}.part" written)
if(NOT written EQUAL padded)
  message(FATAL_ERROR "shell part is ${written} bytes, not ${padded}")
endif()
execute_process(COMMAND cat "${OUTPUT}.part" "${PROGRAM}" OUTPUT_FILE "${OUTPUT}.new"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${OUTPUT}")
endif()
file(REMOVE "${OUTPUT}.part")
file(CHMOD "${OUTPUT}.new" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
