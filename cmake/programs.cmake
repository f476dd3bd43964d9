# The programs of a terminal or a Windows build, included by CMakeLists.txt after the layers: the
# program and the key tester from their platform's process entries, their installation, the
# packages, and the tests and benchmarks. (The browser's page has targets of its own, in web/.)

# The program and the key tester, from their platform's process entries.
list(GET ${SPULENLAUF_PLATFORM}_entries 0 program_entry)
list(GET ${SPULENLAUF_PLATFORM}_entries 1 keytest_entry)
add_executable(spulenlauf ${program_entry})
add_executable(spulenlauf-keytest ${keytest_entry})
target_link_libraries(spulenlauf PRIVATE spulenlauf_app spulenlauf_calculator project_warnings)
target_link_libraries(spulenlauf-keytest PRIVATE spulenlauf_platform project_warnings)
# The Windows program's entry is wmain, which takes the arguments in UTF-16 as typed.
if(SPULENLAUF_PLATFORM STREQUAL "windows")
  target_link_options(spulenlauf PRIVATE -municode)
endif()

# --- Installation and the Debian package ---------------------------------------------------------
include(GNUInstallDirs)

# The manual page, compressed as installed (gzip -9n: best compression, no name or time stamp,
# so that the same page gives the same bytes). The key tester's page is a link to the same page,
# which describes both.
set(manual_page ${CMAKE_BINARY_DIR}/spulenlauf.1.gz)
set(keytest_manual_page ${CMAKE_BINARY_DIR}/spulenlauf-keytest.1.gz)
add_custom_command(OUTPUT ${manual_page}
                   COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/doc/spulenlauf.1 > ${manual_page}
                   DEPENDS ${CMAKE_SOURCE_DIR}/doc/spulenlauf.1
                   COMMENT "Compressing the manual page")
add_custom_target(manual_page ALL DEPENDS ${manual_page})
file(CREATE_LINK spulenlauf.1.gz ${keytest_manual_page} SYMBOLIC)

# The translated manual pages, one for each language of doc/po4a.cfg: made from the English page
# and the language's PO file by doc/translations (po4a), which fails when the PO file is behind the
# English page, so that no page is installed half translated. Each goes to man/LANG/man1 with its
# link for the key tester, as the English page does.
# Without po4a the program is still built (make run asks for nothing beyond a compiler, CMake and
# Ninja), and the translations are left out with a warning; make test installs po4a, and the
# package check refuses a package without the German page.
option(SPULENLAUF_MANUAL_TRANSLATIONS "Build the translated manual pages (needs po4a)" ON)
set(translated_manual_pages)
if(SPULENLAUF_MANUAL_TRANSLATIONS AND NOT WIN32)
  find_program(PO4A po4a)
  if(NOT PO4A)
    message(WARNING "po4a, which builds the translated manual pages, is not installed: they are "
                    "left out (apt-get install po4a, or .ci/packages build, to build them)")
    set(SPULENLAUF_MANUAL_TRANSLATIONS OFF)
  endif()
endif()
if(SPULENLAUF_MANUAL_TRANSLATIONS AND NOT WIN32)
  file(STRINGS ${CMAKE_SOURCE_DIR}/doc/po4a.cfg manual_languages REGEX "^\\[po4a_langs\\]")
  string(REGEX REPLACE "^\\[po4a_langs\\] *" "" manual_languages "${manual_languages}")
  separate_arguments(manual_languages)
  file(GLOB translation_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/po/*.po)
  set(translated_pages)
  foreach(language ${manual_languages})
    list(APPEND translated_pages ${CMAKE_BINARY_DIR}/man/${language}/spulenlauf.1)
  endforeach()
  add_custom_command(OUTPUT ${translated_pages}
                     COMMAND ${CMAKE_SOURCE_DIR}/doc/translations build ${CMAKE_BINARY_DIR}
                     DEPENDS ${CMAKE_SOURCE_DIR}/doc/spulenlauf.1 ${CMAKE_SOURCE_DIR}/doc/po4a.cfg
                             ${CMAKE_SOURCE_DIR}/doc/translations ${translation_inputs}
                     COMMENT "Translating the manual page (po4a)")
  foreach(language ${manual_languages})
    set(page ${CMAKE_BINARY_DIR}/man/${language}/spulenlauf.1)
    add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9n -c ${page} > ${page}.gz DEPENDS ${page}
                       COMMENT "Compressing the ${language} manual page")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man/${language})
    file(CREATE_LINK spulenlauf.1.gz ${CMAKE_BINARY_DIR}/man/${language}/spulenlauf-keytest.1.gz
         SYMBOLIC)
    list(APPEND translated_manual_pages ${page}.gz)
    install(FILES ${page}.gz ${CMAKE_BINARY_DIR}/man/${language}/spulenlauf-keytest.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
  endforeach()
endif()
add_custom_target(translated_manual_pages ALL DEPENDS ${translated_manual_pages})

# The shells' completion, written by the built program from its table of options
# ("spulenlauf --completion SHELL"), so that no second list of options exists. Each shell's file
# goes where that shell looks for the completion of a command. A cross build's program runs here
# only through an emulator (CMAKE_CROSSCOMPILING_EMULATOR, which CMake puts before it); without
# one, the completion is left out of that build. Windows' console has none of these shells.
if(NOT WIN32 AND (NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR))
  # shell  folder under the data directory            file name
  set(completions
      bash   bash-completion/completions               spulenlauf
      zsh    zsh/vendor-completions                    _spulenlauf
      fish   fish/vendor_completions.d                 spulenlauf.fish)
  set(completion_files)
  while(completions)
    list(POP_FRONT completions shell folder name)
    set(file ${CMAKE_BINARY_DIR}/completion/${shell}/${name})
    add_custom_command(OUTPUT ${file}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/completion/${shell}
                       COMMAND spulenlauf --completion ${shell} > ${file}
                       DEPENDS spulenlauf
                       COMMENT "Writing the completion for ${shell}")
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/${folder})
    list(APPEND completion_files ${file})
  endwhile()
  add_custom_target(completion ALL DEPENDS ${completion_files})
else()
  message(STATUS "The shells' completion is left out: this build's program does not run here")
endif()

# The packages, stripped, of each system (CPack).
set(CPACK_PACKAGE_NAME spulenlauf)
set(CPACK_PACKAGE_VENDOR "spulenlauf maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tape-time calculator for Beta video cassettes")
set(CPACK_STRIP_FILES ON)
if(SPULENLAUF_PLATFORM STREQUAL "windows")
  # On Windows the program is one folder, as unpacked from the archive or installed: the program,
  # the key tester, the licence and the README side by side (the licence as a .txt file, which
  # Windows opens). The packages (make package-windows, in build/windows): a ZIP archive to unpack
  # anywhere, and an installer made with NSIS that installs into Program Files, adds a Start-menu
  # entry that starts the calculator (in a console window of its own, as Windows starts a console
  # program), registers its uninstaller with Windows' list of programs, and runs without a
  # question with /S, as does the uninstaller.
  install(TARGETS spulenlauf spulenlauf-keytest RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY spulenlauf)  # the folder in Program Files, and in the menu
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")  # the 64-bit Program Files, not "(x86)"
  # A 64-bit installer, like the program (NSIS makes 32-bit ones unless told). The installer keeps
  # its folder under the vendor's registry key, whose removal removes only the folder's own key:
  # once all is uninstalled, the vendor's key goes too if it is empty.
  string(CONCAT CPACK_NSIS_DEFINES
         "Target amd64-unicode\n"
         "Function un.onUninstSuccess\n"
         "  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'\n"
         "FunctionEnd")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY spulenlauf)  # one registration, whatever the version
  set(CPACK_NSIS_PACKAGE_NAME spulenlauf)
  set(CPACK_NSIS_DISPLAY_NAME "spulenlauf ${PROJECT_VERSION}")
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
  # The Start-menu entry: spulenlauf.exe, which lies in the installation folder itself.
  set(CPACK_PACKAGE_EXECUTABLES spulenlauf Spulenlauf)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_INSTALLED_ICON_NAME spulenlauf.exe)
else()
  install(TARGETS spulenlauf spulenlauf-keytest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${manual_page} ${keytest_manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The Debian package (make package): the installed files under /usr, with the
  # dependencies that dpkg-shlibdeps finds for the binaries. Debian's own documents (the licence as
  # "copyright", the changelog) are put in by cmake/debian_documents.cmake.
  set(SPULENLAUF_MAINTAINER "spulenlauf maintainers <spulenlauf@example.org>"
      CACHE STRING "The Debian package's maintainer, as name <address>")
  set(CPACK_GENERATOR DEB)
  # The long description as its lines appear in the package (dpkg shows them as they stand).
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
         "A German calculator for the tape counter of a Beta video recorder, on an\n"
         "80x25 colour text screen in a terminal. For a counter reading it winds the\n"
         "tape turn by turn on a growing hub and shows, for every cassette length\n"
         "from L-125 to L-960, how many minutes have run and how many remain.\n"
         "Readings can also be piped through it. A key tester, spulenlauf-keytest,\n"
         "shows what the keys of a terminal send.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SPULENLAUF_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_documents.cmake)
  # For that script, which runs inside CPack.
  set(CPACK_SPULENLAUF_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_SPULENLAUF_CHANGELOG ${CMAKE_SOURCE_DIR}/doc/changelog)
endif()
include(CPack)

include(CTest)
if(BUILD_TESTING)
  add_layer(spulenlauf_memory_platform platform/memory)
  target_link_libraries(spulenlauf_memory_platform PUBLIC spulenlauf_platform)
  add_subdirectory(tests)
  # Google Benchmark comes from the host's packages; a cross build has none.
  if(NOT CMAKE_CROSSCOMPILING)
    add_subdirectory(bench)
  endif()
endif()
