# Everything modal goes through the message service: only its Qt
# implementation may open Qt's message boxes, input boxes, file pickers and
# the print dialog.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(offenders "")
foreach(f ${sources})
  if(f MATCHES "src/app/qtmessageservice\\.(cpp|h)$")
    continue()
  endif()
  file(STRINGS ${f} hits REGEX "Q(MessageBox|InputDialog|FileDialog|PrintDialog)(::| [a-z])")
  if(hits)
    list(APPEND offenders "${f}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "Modal dialogs opened outside the message service:\n${offenders}")
endif()
message(STATUS "1 passed, 0 failed")
