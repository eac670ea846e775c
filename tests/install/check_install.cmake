# Installs the build into a temporary prefix and checks what a desktop gets:
# the programs, the desktop entry and metainfo (both validated), the icons and
# a man page that names every option --help does.
set(prefix "${BUILD}/install-check")
set(id io.github.tessarine.Tessarine)
file(REMOVE_RECURSE "${prefix}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")

foreach(file
        bin/tessarine
        bin/tessarine-break
        share/applications/${id}.desktop
        share/metainfo/${id}.metainfo.xml
        share/icons/hicolor/16x16/apps/${id}.png
        share/icons/hicolor/32x32/apps/${id}.png
        share/icons/hicolor/48x48/apps/${id}.png
        share/icons/hicolor/64x64/apps/${id}.png
        share/icons/hicolor/scalable/apps/${id}.svg
        share/man/man1/tessarine-break.1
        share/man/man1/tessarine.1
        share/bash-completion/completions/tessarine-break
        share/zsh/vendor-completions/_tessarine-break
        share/fish/vendor_completions.d/tessarine-break.fish)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

run(desktop-file-validate "${prefix}/share/applications/${id}.desktop")
if(output MATCHES "error|warning")
    message(FATAL_ERROR "desktop-file-validate:\n${output}")
endif()
run(appstreamcli validate --no-net "${prefix}/share/metainfo/${id}.metainfo.xml")

run("${prefix}/bin/tessarine-break" --version)
if(NOT output STREQUAL "tessarine-break ${VERSION}\n")
    message(FATAL_ERROR "tessarine-break --version says: ${output}")
endif()

run("${prefix}/bin/tessarine-break" --help)
file(READ "${prefix}/share/man/man1/tessarine-break.1" man)
string(REPLACE "\\-" "-" man "${man}")
string(REGEX MATCHALL "--[a-z][a-z-]*" options "${output}")
foreach(option ${options})
    string(FIND "${man}" "${option}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the man page does not name ${option}")
    endif()
    foreach(completion bash-completion/completions/tessarine-break zsh/vendor-completions/_tessarine-break
            fish/vendor_completions.d/tessarine-break.fish)
        file(READ "${prefix}/share/${completion}" text)
        string(REGEX REPLACE "^--" "" long "${option}")
        string(FIND "${text}" "${long}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "the completion ${completion} does not know ${option}")
        endif()
    endforeach()
endforeach()

file(REMOVE_RECURSE "${prefix}")
message(STATUS "installed files are complete and valid")
