# Registers a GoogleTest program twice with CTest: case by case (label
# "case"), so the full gate runs each case on its own and names the case that
# failed, and as one process for the whole program (label "program"), for
# script/test --quick and the gate's sanitized build, where starting a process
# and an application for every case would cost more than the cases. Optional:
# SUFFIX for a second registration of the same program under other
# ENVIRONMENT settings.
function(quillet_add_gtest target)
  cmake_parse_arguments(arg "" "SUFFIX;ENVIRONMENT" "" ${ARGN})
  set(discover_args DISCOVERY_TIMEOUT 60)
  set(properties LABELS case)
  set(program_properties LABELS program)
  if(arg_SUFFIX)
    list(APPEND discover_args TEST_SUFFIX ${arg_SUFFIX})
  endif()
  if(arg_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${arg_ENVIRONMENT}")
    list(APPEND program_properties ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${target} ${discover_args} PROPERTIES ${properties})
  add_test(NAME ${target}${arg_SUFFIX} COMMAND ${target})
  set_tests_properties(${target}${arg_SUFFIX} PROPERTIES ${program_properties})
endfunction()
