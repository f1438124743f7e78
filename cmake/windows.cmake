# Windows builds: version resources on the programs; when cross-building, every test runs
# under Wine through a wrapper made here, with the DLLs taken from the folders they live in.
enable_language(RC)

if(CMAKE_CROSSCOMPILING)
  # Where the DLLs the programs load are: each find root's bin and lib (Qt, libzip, the
  # MinGW-w64 zlib and winpthread) and the compiler's own runtime folder.
  set(ARVESTO_DLL_FOLDERS)
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
    foreach(sub bin lib)
      if(IS_DIRECTORY ${root}/${sub})
        list(APPEND ARVESTO_DLL_FOLDERS ${root}/${sub})
      endif()
    endforeach()
  endforeach()
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE runtime_dll
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(runtime_folder ${runtime_dll} DIRECTORY)
  list(APPEND ARVESTO_DLL_FOLDERS ${runtime_folder})
  list(JOIN ARVESTO_DLL_FOLDERS "\n" folders_text)
  file(WRITE ${CMAKE_BINARY_DIR}/dll-folders.txt "${folders_text}\n")

  set(ARVESTO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()

# The programs' icon, made at build time from the application's picture.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ARVESTO_ICON_PICTURE ${PROJECT_SOURCE_DIR}/src/app/images/kelmora.png)
set(ARVESTO_ICON_FILE ${CMAKE_BINARY_DIR}/resources/arvesto.ico)
add_custom_command(OUTPUT ${ARVESTO_ICON_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-icon ${ARVESTO_ICON_PICTURE}
    ${ARVESTO_ICON_FILE}
  DEPENDS ${ARVESTO_ICON_PICTURE} ${PROJECT_SOURCE_DIR}/scripts/make-icon
  COMMENT "Making the programs' icon"
  VERBATIM)
add_custom_target(arvesto_icon DEPENDS ${ARVESTO_ICON_FILE})

# Name, version, description and icon in the file's properties, from project().
function(arvesto_version_resource target description)
  set(ARVESTO_FILE_DESCRIPTION "${description}")
  get_target_property(ARVESTO_FILE_NAME ${target} OUTPUT_NAME)
  if(NOT ARVESTO_FILE_NAME)
    set(ARVESTO_FILE_NAME ${target})
  endif()
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ARVESTO_ICON_FILE})
  add_dependencies(${target} arvesto_icon)
endfunction()

# The programs a Windows user gets, once their targets exist, with their version resources;
# the target `dist` packs them into the zip and the installer (scripts/package-windows).
function(arvesto_windows_programs)
  set(programs arvesto-sync)
  arvesto_version_resource(arvesto-sync "Arvesto - sincronizare din linia de comandă")
  if(TARGET arvesto)
    list(PREPEND programs arvesto)
    arvesto_version_resource(arvesto "Arvesto")
    # A window program: no console opens with it.
    set_target_properties(arvesto PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  set(files)
  foreach(program IN LISTS programs)
    list(APPEND files $<TARGET_FILE:${program}>)
  endforeach()
  add_custom_target(dist
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/package-windows ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
      ${ARVESTO_ICON_PICTURE} ${ARVESTO_ICON_FILE} ${files}
    DEPENDS ${programs}
    COMMENT "Packing the Windows zip and installer"
    VERBATIM)
endfunction()
