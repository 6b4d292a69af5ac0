# The event scripts run on a server whose daily and weekly events are set by a file of
# theirs (tests/e2e/events/), so each sees the same events whatever the day.
function(camelrace_e2e_events step events)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${step})
  add_test(NAME e2e.${step}.prepare
           COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DEVENTS=${CMAKE_CURRENT_SOURCE_DIR}/events/${events}.json
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/PrepareDataDir.cmake)
  set_tests_properties(e2e.${step}.prepare PROPERTIES FIXTURES_SETUP e2e_${step}_prepare)
endfunction()
camelrace_e2e_events(events_unknown_track events_unknown_track)
camelrace_e2e_events(events_unknown_track_ar events_unknown_track)
camelrace_e2e_events(events_race events_race)
camelrace_e2e(events_unknown_track ARGS --data-dir ${CMAKE_CURRENT_BINARY_DIR}/events_unknown_track
              PROPS FIXTURES_REQUIRED e2e_events_unknown_track_prepare)
camelrace_e2e(events_unknown_track_ar ARGS --data-dir ${CMAKE_CURRENT_BINARY_DIR}/events_unknown_track_ar --lang ar
              PROPS FIXTURES_REQUIRED e2e_events_unknown_track_ar_prepare)
# An event race is won only by a camel trained beyond the starter's speed (the computer
# camels cruise just under the player's base speed, and an event gives fewer whips than a
# tier race): a guest signs up, then the server's database is given the camel as training
# to its top speed leaves it, and the race script starts with the stored login.
find_program(CAMELRACE_SQLITE3 sqlite3)
set(dir ${CMAKE_CURRENT_BINARY_DIR}/events_race)
add_test(NAME e2e.events_race.account
         COMMAND $<TARGET_FILE:camelrace> script ${CMAKE_CURRENT_SOURCE_DIR}/guest_account.script --speed 0 --data-dir ${dir}
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(e2e.events_race.account PROPERTIES TIMEOUT 120 LABELS e2e
                     FIXTURES_REQUIRED e2e_events_race_prepare FIXTURES_SETUP e2e_events_race_account)
if(CAMELRACE_SQLITE3)
  add_test(NAME e2e.events_race.train COMMAND ${CAMELRACE_SQLITE3} ${dir}/server/game.db "UPDATE camels SET speed = 20")
  set_tests_properties(e2e.events_race.train PROPERTIES
                       FIXTURES_REQUIRED e2e_events_race_account FIXTURES_SETUP e2e_events_race_trained)
  camelrace_e2e(events_race ARGS --data-dir ${dir}
                PROPS FIXTURES_REQUIRED e2e_events_race_trained FIXTURES_SETUP e2e_events_race_done
                      ENVIRONMENT CAMELRACE_LOG=debug)
  # Then a weekly event the camel can race, served on the next start, won on the same account.
  add_test(NAME e2e.events_weekly_race.events
           COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/events/events_weekly_race.json
                   ${dir}/server/events.json)
  set_tests_properties(e2e.events_weekly_race.events PROPERTIES
                       FIXTURES_REQUIRED e2e_events_race_done FIXTURES_SETUP e2e_events_weekly_served)
  camelrace_e2e(events_weekly_race ARGS --data-dir ${dir} PROPS FIXTURES_REQUIRED e2e_events_weekly_served)
else()
  message(WARNING "sqlite3 not found: e2e.events_race is left out (scripts/install-deps.sh installs it)")
endif()
