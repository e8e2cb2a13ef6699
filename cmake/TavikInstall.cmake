# Installing on a Linux desktop: `cmake --install <build> --prefix <prefix>` puts the program in
# <prefix>/bin, its two libraries in <prefix>/<libdir>/tavik (private: their names are not meant
# for the system's library path), and the launcher entry, the icons and the AppStream metainfo
# under <prefix>/share. Run paths are relative ($ORIGIN), so the installed tree can move.

include(GNUInstallDirs)

set(TAVIK_APP_ID "app.tavik.Tavik")
set(TAVIK_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}/tavik")

# The program's run path: from the bin folder to the private library folder, whatever the prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${TAVIK_INSTALL_LIBDIR}")
  message(FATAL_ERROR "Tavik installs with relative CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_LIBDIR only, "
                      "so that the installed tree can move")
endif()
file(RELATIVE_PATH _tavik_bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${TAVIK_INSTALL_LIBDIR}")

set_target_properties(Tavik_Workspace PROPERTIES INSTALL_RPATH "$ORIGIN/${_tavik_bin_to_lib}")
# App finds TavikEngine beside itself (a run path serves only the object that carries it).
set_target_properties(App PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS Tavik_Workspace RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS App TavikEngine LIBRARY DESTINATION "${TAVIK_INSTALL_LIBDIR}")

add_subdirectory(tools/app-icon)
add_subdirectory(data/linux)
