# Runs one test program in folders of its own, emptied before every run, so that no two test
# programs share a file (settings, downloads, documents, Qt's test-mode folder under the home)
# and no run sees what an earlier one left behind. The test's environment (tests/CMakeLists.txt)
# points HOME, the XDG folders and TMPDIR into TEST_ROOT.
#   cmake -DTEST_ROOT=<folder> -DTEST_PROGRAM=<program> [-DTEST_ARGS=<a;b>] -P RunIsolatedTest.cmake
file(REMOVE_RECURSE "${TEST_ROOT}")
foreach(folder home home/Documents config data cache tmp runtime)
  file(MAKE_DIRECTORY "${TEST_ROOT}/${folder}")
endforeach()
# Qt ignores a runtime folder that others may enter.
file(CHMOD "${TEST_ROOT}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND "${TEST_PROGRAM}" ${TEST_ARGS} WORKING_DIRECTORY "${TEST_ROOT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_PROGRAM} ended with ${result}")
endif()
