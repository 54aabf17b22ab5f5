# Desktop installation: the program, its .desktop entry, the icon and the MIME types of object
# files (.qzm) and palettes (.xmf), so that a file manager opens them in Velmora.
include(GNUInstallDirs)
install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(VELMORA_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/src/resources/desktop)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME velmora.xml)
# The desktop's caches learn of the new files when the tools are there (not in staged installs).
install(CODE [[
  if(NOT DEFINED ENV{DESTDIR})
    foreach(tool_and_args "update-mime-database;share/mime" "update-desktop-database;share/applications")
      list(GET tool_and_args 0 tool)
      list(GET tool_and_args 1 dir)
      find_program(found_${tool} ${tool})
      if(found_${tool})
        execute_process(COMMAND ${found_${tool}} "${CMAKE_INSTALL_PREFIX}/${dir}" OUTPUT_QUIET ERROR_QUIET)
      endif()
    endforeach()
  endif()
]])
