# show_skip_reasons(SCRIPT): after each ctest run in this build folder,
# SCRIPT (tests/skip_reasons.sh) lists the tests that skipped and why;
# ctest runs what CTestCustom.cmake names after the tests.
function(show_skip_reasons script)
  file(WRITE ${PROJECT_BINARY_DIR}/CTestCustom.cmake
       "set(CTEST_CUSTOM_POST_TEST \"bash ${script} ${PROJECT_BINARY_DIR}\")\n")
endfunction()
