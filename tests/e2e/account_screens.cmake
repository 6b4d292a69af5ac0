# The settings, sign-out, password, profile and logo scripts.
camelrace_e2e(settings)

# A set-up run of `script` under the test name e2e.<name>, in the data folder `dir`.
function(camelrace_e2e_setup name script dir)
  cmake_parse_arguments(E "" "" "PROPS" ${ARGN})
  add_test(NAME e2e.${name}
           COMMAND $<TARGET_FILE:camelrace> script ${CMAKE_CURRENT_SOURCE_DIR}/${script}.script --speed 0 --data-dir ${dir}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 120 LABELS e2e ${E_PROPS})
endfunction()

# Sign-out ends the session on the server: the login stored before it is kept aside, put
# back after the sign-out, and refused at the next start.
set(dir ${CMAKE_CURRENT_BINARY_DIR}/signout)
add_test(NAME e2e.signout.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir})
set_tests_properties(e2e.signout.clean PROPERTIES FIXTURES_SETUP e2e_signout_clean)
camelrace_e2e_setup(signout.account guest_account ${dir}
                    PROPS FIXTURES_REQUIRED e2e_signout_clean FIXTURES_SETUP e2e_signout_account)
add_test(NAME e2e.signout.keep COMMAND ${CMAKE_COMMAND} -E copy ${dir}/prefs.json ${dir}/prefs-before-signout.json)
set_tests_properties(e2e.signout.keep PROPERTIES FIXTURES_REQUIRED e2e_signout_account FIXTURES_SETUP e2e_signout_kept)
camelrace_e2e(signout ARGS --data-dir ${dir} PROPS FIXTURES_REQUIRED e2e_signout_kept FIXTURES_SETUP e2e_signout_done)
add_test(NAME e2e.signout.restore COMMAND ${CMAKE_COMMAND} -E copy ${dir}/prefs-before-signout.json ${dir}/prefs.json)
set_tests_properties(e2e.signout.restore PROPERTIES FIXTURES_REQUIRED e2e_signout_done FIXTURES_SETUP e2e_signout_restored)
camelrace_e2e(signout_old_token ARGS --data-dir ${dir} PROPS FIXTURES_REQUIRED e2e_signout_restored)

# The password, profile and logo scripts on an account with a password (account_signup.script).
foreach(step password profile)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${step}-account)
  add_test(NAME e2e.${step}.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir})
  set_tests_properties(e2e.${step}.clean PROPERTIES FIXTURES_SETUP e2e_${step}_clean)
  camelrace_e2e_setup(${step}.account account_signup ${dir}
                      PROPS FIXTURES_REQUIRED e2e_${step}_clean FIXTURES_SETUP e2e_${step}_account)
  camelrace_e2e(${step} ARGS --data-dir ${dir} PROPS FIXTURES_REQUIRED e2e_${step}_account FIXTURES_SETUP e2e_${step}_done
                ENVIRONMENT CAMELRACE_SHOTS=${CMAKE_CURRENT_BINARY_DIR})
endforeach()
# Pictures (profile-logo-shapes.png, profile-logo-colours.png, profile_restart-race-logo.png) go to the build's tests/e2e folder.
camelrace_e2e(profile_restart ARGS --data-dir ${CMAKE_CURRENT_BINARY_DIR}/profile-account
              PROPS FIXTURES_REQUIRED e2e_profile_done ENVIRONMENT CAMELRACE_SHOTS=${CMAKE_CURRENT_BINARY_DIR})
# After password.script: a second player signs up on the same device, and the first signs in
# again.
camelrace_e2e(switch_player ARGS --data-dir ${CMAKE_CURRENT_BINARY_DIR}/password-account
              PROPS FIXTURES_REQUIRED e2e_password_done)

# The device's settings and language outlive a sign-out and a restart; the account's data
# does not.
set(dir ${CMAKE_CURRENT_BINARY_DIR}/device-settings)
add_test(NAME e2e.device_settings.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir})
set_tests_properties(e2e.device_settings.clean PROPERTIES FIXTURES_SETUP e2e_device_settings_clean)
camelrace_e2e_setup(device_settings.account guest_account ${dir}
                    PROPS FIXTURES_REQUIRED e2e_device_settings_clean FIXTURES_SETUP e2e_device_settings_account)
camelrace_e2e(device_settings ARGS --data-dir ${dir}
              PROPS FIXTURES_REQUIRED e2e_device_settings_account FIXTURES_SETUP e2e_device_settings_done)
camelrace_e2e(device_settings_restart ARGS --data-dir ${dir} PROPS FIXTURES_REQUIRED e2e_device_settings_done)
