# Fails unless DLL exports just the two COM entry points and imports nothing but Windows' own libraries.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table(\n\t[^\n]+)*" table "${headers}")
string(REGEX REPLACE "\n\t\\[ *[0-9]+\\]" "" exports "${table}")
if(NOT exports STREQUAL "[Ordinal/Name Pointer] Table DllCanUnloadNow DllGetClassObject")
    message(FATAL_ERROR "${DLL} has the wrong exports:\n${table}")
endif()

string(TOLOWER "${headers}" headers)
string(REGEX MATCHALL "dll name: [^\n]+" imports "${headers}")
list(FILTER imports EXCLUDE REGEX ": (advapi32|kernel32|msvcrt|ole32|oleaut32|shell32|user32|version)\\.dll$")
if(imports)
    message(FATAL_ERROR "${DLL} imports libraries that a station may not have: ${imports}")
endif()
