# Runs the UI sandbox headless with a touch script (under RUNNER, the emulator of a cross build,
# when set), then reads the UI dump and the screenshot.
file(MAKE_DIRECTORY ${OUT})
execute_process(
    COMMAND ${RUNNER} ${BRIMVALE} --headless --scene UI --frames 90 --fixed-dt 0.02 --seed 1
        --touch-script ${SCRIPT} --settings ${OUT}/settings.db
        --dump-ui ${OUT}/ui.json --screenshot ${OUT}/settings.png
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "brimvale exited with ${result}")
endif()
file(READ ${OUT}/ui.json dump)
foreach(path "Canvas/SettingPopUp(Clone)/Panel/SoundButton" "Canvas/SettingPopUp(Clone)/Panel/OkButton")
    string(FIND "${dump}" "\"${path}\"" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the UI dump has no ${path}: the tap did not open the settings pop-up")
    endif()
endforeach()
if(NOT EXISTS ${OUT}/settings.png)
    message(FATAL_ERROR "no screenshot written")
endif()
