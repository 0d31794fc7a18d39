# Fails when the executable imports a DLL that Windows might load from the program's own folder.
# Allowed: KnownDLLs (always from System32) and comctl32 (side by side, through the manifest).
set(allowed kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll shlwapi.dll ole32.dll
    oleaut32.dll comdlg32.dll imm32.dll psapi.dll ws2_32.dll msvcrt.dll comctl32.dll
    combase.dll rpcrt4.dll sechost.dll setupapi.dll wldap32.dll normaliz.dll nsi.dll
    difxapi.dll clbcatq.dll)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no imports found in ${EXE}")
endif()
set(bad "")
foreach(line ${lines})
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  message(STATUS "imports ${dll}")
  list(FIND allowed ${dll} idx)
  if(idx EQUAL -1)
    list(APPEND bad ${dll})
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "Pulsivo.exe imports DLLs that are not KnownDLLs: ${bad}")
endif()
