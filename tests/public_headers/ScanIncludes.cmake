# cmake -DHEADERS=<a;b;...> -P ScanIncludes.cmake
# Fails naming each include of a public header that is not a public header
# ("quellora/..."), a standard library header (<name>) or <nlohmann/json_fwd.hpp>.
set(faults "")
foreach(header ${HEADERS})
  file(STRINGS ${header} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*(\"quellora/[A-Za-z0-9_/]+\\.h\"|<[a-z_]+>|<nlohmann/json_fwd\\.hpp>)")
      string(APPEND faults "\n  ${header}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Public headers include what a host does not have:${faults}")
endif()
