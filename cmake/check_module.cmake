# Fails when a decoder module picked up what it must not link: SDL, the
# registry store (SQLite) or the window-message layer's process-wide state.
# A module is loaded into any process; its code must not depend on the
# program's libraries. Run after each module is linked:
#   cmake -DMODULE=<file> -DREADELF=<readelf> -DNM=<nm> -P check_module.cmake
foreach(var MODULE READELF NM)
  if(NOT ${var})
    message(FATAL_ERROR "check_module.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -d ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${MODULE}: readelf failed")
endif()
foreach(library SDL2 sqlite3)
  string(REGEX MATCH "\\(NEEDED\\)[^\n]*lib${library}" hit "${dynamic}")
  if(hit)
    message(FATAL_ERROR "${MODULE} links lib${library}: a decoder module links only what it uses")
  endif()
endforeach()

# Symbols defined or used in the module (its own table, and the dynamic one
# for a stripped file).
execute_process(COMMAND ${NM} -C ${MODULE} OUTPUT_VARIABLE own ERROR_QUIET)
execute_process(COMMAND ${NM} -C -D ${MODULE} OUTPUT_VARIABLE dynamic_symbols ERROR_QUIET)
set(symbols "${own}\n${dynamic_symbols}")
foreach(pattern "SDL_[A-Za-z]" "sqlite3_[a-z]" "RegistryStore::" "CreateMessageWindow"
                "PumpMessages")
  string(REGEX MATCH "[^\n]*${pattern}[^\n]*" hit "${symbols}")
  if(hit)
    message(FATAL_ERROR "${MODULE} contains or needs \"${hit}\": a decoder module must not "
                        "carry SDL, the registry store or the message layer")
  endif()
endforeach()
