# Desktop installation: the program, its .desktop entry, the icon, the MIME types of object
# files (.qzm), palettes (.xmf) and DirectX files (.x), so that a file manager opens them in
# Velmora, and the thumbnailer entry that lets it show their pictures.
include(GNUInstallDirs)
install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(VELMORA_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/src/resources/desktop)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME velmora.xml)
# The file manager's pictures of model files: "velmora thumbnail IN OUT SIZE" for each type listed
# here (a type Velmora reads is added to the list, nothing else). %i is the input path, %o the
# PNG to write, %s the size asked for.
set(VELMORA_THUMBNAILER_MIME_TYPES application/x-velmora-object model/x.x)
# Written at install time: Exec names the program where this install puts it (--prefix included).
install(CODE "
  set(VELMORA_THUMBNAILER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velmora\")
  set(VELMORA_THUMBNAILER_MIME_TYPES \"${VELMORA_THUMBNAILER_MIME_TYPES};\")
  configure_file(\"${VELMORA_DESKTOP_DIR}/velmora.thumbnailer.in\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/thumbnailers/velmora.thumbnailer\" @ONLY)
")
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
