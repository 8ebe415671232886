# Rules for DLLs, IDL, message tables and resources. Whatever they generate goes to GENERATED_DIR.
file(MAKE_DIRECTORY ${GENERATED_DIR})
find_program(WINDMC x86_64-w64-mingw32-windmc REQUIRED)

# add_dll(<name> <source>...): a DLL that is loaded at run time and exports what its .def file lists.
function(add_dll name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "")
endfunction()

# compile_idl(<name>.idl [TYPELIB] [IMPORTS <other>...]): makes <name>.h and, if asked, <name>.tlb.
# An import is another library of this folder, compiled before, whose file and type library <name>.idl imports.
function(compile_idl idl)
    cmake_parse_arguments(ARG "TYPELIB" "" "IMPORTS" ${ARGN})
    find_program(WIDL x86_64-w64-mingw32-widl REQUIRED)
    cmake_path(GET idl STEM name)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${idl})
    # Wine's folders supply the standard imports. They are for this compiler only, never for the C++ one.
    set(widl ${WIDL} ${WIDL_PLATFORM} -I/usr/include/wine/wine/windows -L/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
        -I${CMAKE_CURRENT_SOURCE_DIR} -L${GENERATED_DIR})
    set(imported ${ARG_IMPORTS})
    list(TRANSFORM imported REPLACE "(.+)" "${CMAKE_CURRENT_SOURCE_DIR}/\\1.idl;${GENERATED_DIR}/\\1.tlb")

    add_custom_command(OUTPUT ${GENERATED_DIR}/${name}.h
        COMMAND ${widl} -h -o ${GENERATED_DIR}/${name}.h ${source}
        DEPENDS ${source} ${imported})
    if(ARG_TYPELIB)
        add_custom_command(OUTPUT ${GENERATED_DIR}/${name}.tlb
            COMMAND ${widl} -t -o ${GENERATED_DIR}/${name}.tlb ${source}
            DEPENDS ${source} ${imported})
    endif()
endfunction()

# compile_messages(<name> <table>...): joins tables of framework/messages into messages/<name>/{<name>.h,texts.bin}.
function(compile_messages name)
    set(tables preamble ${ARGN})
    list(TRANSFORM tables REPLACE "(.+)" "${PROJECT_SOURCE_DIR}/framework/messages/\\1.mc")
    set(folder ${GENERATED_DIR}/messages/${name})
    file(MAKE_DIRECTORY ${folder})
    add_custom_command(OUTPUT ${folder}/${name}.h ${folder}/texts.bin
        COMMAND ${CMAKE_COMMAND} -E cat ${tables} > ${name}.mc
        COMMAND ${WINDMC} -C 1252 ${name}.mc
        WORKING_DIRECTORY ${folder}
        DEPENDS ${tables})
endfunction()

# add_resource_dll(<name> [MESSAGES <table>...] [TYPELIB] [STRINGS <file>.rc]): a DLL without code.
# TYPELIB embeds <name>.tlb, which compile_idl() makes.
function(add_resource_dll name)
    cmake_parse_arguments(ARG "TYPELIB" "STRINGS" "MESSAGES" ${ARGN})
    set(script "")
    set(embedded "")
    if(ARG_MESSAGES)
        compile_messages(${name} ${ARG_MESSAGES})
        list(APPEND embedded ${GENERATED_DIR}/messages/${name}/texts.bin)
        string(APPEND script "1 MESSAGETABLE \"${GENERATED_DIR}/messages/${name}/texts.bin\"\n")
    endif()
    if(ARG_TYPELIB)
        list(APPEND embedded ${GENERATED_DIR}/${name}.tlb)
        string(APPEND script "1 TYPELIB \"${GENERATED_DIR}/${name}.tlb\"\n")
    endif()
    if(ARG_STRINGS)
        list(APPEND embedded ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_STRINGS})
        string(APPEND script "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${ARG_STRINGS}\"\n")
    endif()
    file(CONFIGURE OUTPUT ${GENERATED_DIR}/${name}.rc CONTENT "${script}")
    set_source_files_properties(${GENERATED_DIR}/${name}.rc PROPERTIES OBJECT_DEPENDS "${embedded}")

    add_dll(${name} ${GENERATED_DIR}/${name}.rc)
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_link_options(${name} PRIVATE -nostdlib -Wl,-e,0 -s)
endfunction()
