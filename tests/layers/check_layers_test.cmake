# cmake -DCHECKER=<check_layers.cmake> -DFIXTURE=<tree> -P check_layers_test.cmake
# In the fixture core includes a feature, the records include the session above
# them, the trips feature includes the auth feature, a domain service includes
# a widget and the shell includes a feature's screen: the check must fail and
# name exactly those includes.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECKER}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose includes run the wrong way:\n${out}")
endif()
foreach(expected
    "core/services/outbox.h: #include \"features/expenses/domain/models/expense.h\""
    "features/trips/trip_screen.h: #include \"features/auth/presentation/screens/login_screen.h\""
    "records/trip.h: #include \"session/session_service.h\""
    "features/expenses/domain/photo_saver.h: #include \"core/widgets/snack_bar.h\""
    "shell/shell.h: #include \"features/trips/presentation/screens/trip_screen.h\"")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${expected}:\n${out}")
  endif()
endforeach()
foreach(legal "#include \"core/common/errors.h\"" "#include \"core/common/json_fields.h\""
    "#include \"records/trip.h\"" "#include \"core/common/money.h\"" "expense_tile.h" "shell/shell.h: #include \"core/widgets/app_section.h\"")
  string(FIND "${out}" "${legal}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check named an include its layer may use (${legal}):\n${out}")
  endif()
endforeach()
