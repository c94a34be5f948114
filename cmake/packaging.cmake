# Installing and packaging: `cmake --install` lays the program out the way the
# platform expects; CPack turns the same layout into a .deb on Debian, a zip
# on Windows and, for a static build, a tarball that runs on any Linux.
include(GNUInstallDirs)

if(WIN32)
  # A zip a user unpacks anywhere: the program and its texts side by side,
  # their lines ended in CR LF, as Notepad reads them (the commands that
  # copy a text so, for add_custom_command).
  install(TARGETS rubrica RUNTIME DESTINATION .)
  function(comandi_crlf origine uscita variabile)
    set(${variabile} COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/crlf
                     COMMAND sed "s/$/\r/" ${origine} > ${uscita} PARENT_SCOPE)
  endfunction()
  set(testi_windows)
  foreach(testo README.md LICENSE)
    set(uscita ${PROJECT_BINARY_DIR}/crlf/${testo})
    comandi_crlf(${PROJECT_SOURCE_DIR}/${testo} ${uscita} crlf)
    add_custom_command(OUTPUT ${uscita} ${crlf} DEPENDS ${PROJECT_SOURCE_DIR}/${testo} VERBATIM)
    list(APPEND testi_windows ${uscita})
  endforeach()
  add_custom_target(testi_windows ALL DEPENDS ${testi_windows})
  install(FILES ${PROJECT_BINARY_DIR}/crlf/README.md DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/crlf/LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  # A stripped install (cpack, cmake --install --strip) also drops the
  # compilers' version notes, which no one running the program needs.
  function(installa_programma cartella)
    install(TARGETS rubrica RUNTIME DESTINATION ${cartella})
    if(CMAKE_OBJCOPY AND NOT APPLE)
      install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${cartella}/rubrica\"
            COMMAND_ERROR_IS_FATAL ANY)
        endif()")
    endif()
  endfunction()
endif()

if(RUBRICA_STATIC AND NOT WIN32)
  # A tarball for any Linux: one folder, the program, both manual pages (man
  # -l reads them there), README and the licence side by side.
  installa_programma(.)
  install(FILES docs/rubrica.1 docs/rubrica.it.1 README.md LICENSE DESTINATION .)
elseif(NOT WIN32)
  installa_programma(${CMAKE_INSTALL_BINDIR})

  # Manual pages, and the Debian changelog, go in compressed, as man and
  # Debian expect: gzip -n keeps the name and time out, so builds repeat.
  find_program(GZIP gzip REQUIRED)
  set(compressi)
  function(comprimi origine uscita)
    get_filename_component(cartella ${uscita} DIRECTORY)
    add_custom_command(OUTPUT ${uscita}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${cartella}
      COMMAND ${GZIP} -9nc ${origine} > ${uscita}
      DEPENDS ${origine} VERBATIM)
    set(compressi ${compressi} ${uscita} PARENT_SCOPE)
  endfunction()
  comprimi(${PROJECT_SOURCE_DIR}/docs/rubrica.1 ${PROJECT_BINARY_DIR}/compressi/man1/rubrica.1.gz)
  comprimi(${PROJECT_SOURCE_DIR}/docs/rubrica.it.1 ${PROJECT_BINARY_DIR}/compressi/it/man1/rubrica.1.gz)
  comprimi(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${PROJECT_BINARY_DIR}/compressi/doc/changelog.gz)
  add_custom_target(pagine_compresse ALL DEPENDS ${compressi})
  # Whoever builds only the program can still install or package it.
  add_dependencies(rubrica pagine_compresse)

  install(FILES ${PROJECT_BINARY_DIR}/compressi/man1/rubrica.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/compressi/it/man1/rubrica.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/it/man1)
  # The licence travels in the copyright file, in the form Debian reads.
  install(FILES README.md packaging/debian/copyright
                ${PROJECT_BINARY_DIR}/compressi/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # What lintian cannot tell from the program (see the file); Debian's
  # packages alone carry it (cmake/cpack_project.cmake.in).
  install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME rubrica COMPONENT debian)
endif()

set(CPACK_PACKAGE_NAME rubrica)
set(CPACK_PACKAGE_VENDOR "the rubrica authors")
# The project has no mail address, nor a web site, so no package names one;
# a .deb must have a Maintainer with an address, and gets one under the
# reserved .invalid, which says plainly that it reaches no one (example.org
# reads as a blank left unfilled).
set(CPACK_PACKAGE_CONTACT "The rubrica authors <noreply@rubrica.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive phone book for the text terminal, in Italian")
set(CPACK_PACKAGE_DESCRIPTION
  "rubrica keeps a phone book of up to 1000 contacts (surname, first name and
phone number) in memory, always sorted by surname and then by first name. From
a menu driven by single keys the user adds a contact, browses the book one
contact per screen, searches by surname, deletes a contact after confirming
it, or leaves. The interface is in Italian; the book is lost when the program
ends.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The name each Linux architecture goes by in file names: the cross-build's
# own (cmake/*-linux-*.cmake), the processor's for a native build.
set(rubrica_arch_linux ${CMAKE_SYSTEM_PROCESSOR})
if(LINUX_NAME)
  set(rubrica_arch_linux ${LINUX_NAME})
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
elseif(RUBRICA_STATIC)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${rubrica_arch_linux})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)         # rubrica_1.0.0_amd64.deb
  # A cross-build is packaged for the machine it targets, not this one.
  if(CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${LINUX_DEBIAN_ARCH})
  endif()
  # The armhf program needs ARMv7: the package refuses an older processor.
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL armhf)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/preinst-armhf.in
                   ${PROJECT_BINARY_DIR}/debian/preinst @ONLY)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/preinst)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)          # Depends from what the binary links
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  # The RPM for Fedora and openSUSE (cpack -G RPM), from the same layout:
  # rubrica-1.0.0-1.x86_64.rpm. rpmbuild finds what it requires from the
  # binary, and marks the licence (the copyright file) as %license.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
  set(CPACK_RPM_PACKAGE_AUTOREQ ON)
  set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_RPM_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DOCDIR}/copyright")
  # The system's own directories belong to the system's packages.
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
      /usr/share/man /usr/share/man/man1 /usr/share/man/it /usr/share/man/it/man1)
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  # RPM's summaries start with a capital, Debian's with a small letter.
  set(CPACK_RPM_PACKAGE_SUMMARY "Interactive phone book for the text terminal, in Italian")
  # The changelog, in RPM's form, from the latest entry of the Debian one.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog firma REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- (.*)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) .*$"
         "* \\2 \\4 \\3 \\5 \\1 - ${PROJECT_VERSION}-1" testata "${firma}")
  file(WRITE ${PROJECT_BINARY_DIR}/rpm-changelog "${testata}\n- First release; see /usr/share/doc/rubrica/changelog.gz\n")
  set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
  # Reproducible: rpm dates the build and clamps every file's time by
  # SOURCE_DATE_EPOCH (set by cpack_project.cmake), and names no build host;
  # CPack has stripped the program already, so rpm's own post-install
  # scripts (strip, compress) have nothing to do.
  # The packager is the project, named without an address (it has none); and
  # with no web site there is no URL, which rpmlint notes (no-url-tag).
  set(CPACK_RPM_SPEC_MORE_DEFINE
"%define packager The rubrica authors
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define source_date_epoch_from_changelog 0
%define _build_id_links none
%define __os_install_post %{nil}")
  # rpm only clamps times later than the source's, so every file laid out is
  # dated by it first, whatever the checkout's times. (CPack dates the .deb's
  # and the archives' members itself.)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/date_files.cmake)
endif()

# The notice of the code of others in the program: what the linker took,
# from its map, traced to the Debian packages that hold it (tools/notices.sh).
# Every program that ships carries one; it needs dpkg to tell the packages.
set(rubrica_notizia "")
find_program(DPKG_QUERY dpkg-query)
if(NOT RUBRICA_SANITIZE AND NOT RUBRICA_FUZZ AND NOT MSVC)
  if(DPKG_QUERY)
    set(mappa ${PROJECT_BINARY_DIR}/rubrica.map)
    target_link_options(rubrica PRIVATE LINKER:-Map=${mappa})
    set(rubrica_notizia ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
    set(obiettivo linux-${rubrica_arch_linux})
    set(rilega "-DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF")
    if(WIN32)
      set(obiettivo ${CPACK_SYSTEM_NAME})
    elseif(RUBRICA_STATIC)
      string(APPEND rilega " -DRUBRICA_STATIC=ON")
    endif()
    if(CMAKE_TOOLCHAIN_FILE)
      get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} NAME)
      string(APPEND rilega " -DCMAKE_TOOLCHAIN_FILE=cmake/${toolchain}")
    endif()
    # Beside the program in a tarball; in a zip and the installer, in CR LF
    # like the other Windows texts; in a package's documentation, compressed
    # as Debian compresses it. Each copy is made by the same command as the
    # notice: two commands on one file would race in a parallel build.
    set(copia "")
    set(copia_comandi "")
    if(WIN32)
      set(copia ${PROJECT_BINARY_DIR}/crlf/THIRD-PARTY-NOTICES.txt)
      comandi_crlf(${rubrica_notizia} ${copia} copia_comandi)
      install(FILES ${copia} DESTINATION .)
    elseif(RUBRICA_STATIC)
      install(FILES ${rubrica_notizia} DESTINATION .)
    else()
      set(copia ${PROJECT_BINARY_DIR}/compressi/doc/THIRD-PARTY-NOTICES.gz)
      set(copia_comandi COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressi/doc
                        COMMAND ${GZIP} -9nc ${rubrica_notizia} > ${copia})
      install(FILES ${copia} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
    add_custom_command(OUTPUT ${rubrica_notizia} ${PROJECT_BINARY_DIR}/rubrica.components ${copia}
      COMMAND bash ${PROJECT_SOURCE_DIR}/tools/notices.sh ${mappa} ${rubrica_notizia}
              ${PROJECT_BINARY_DIR}/rubrica.components ${PROJECT_VERSION} ${obiettivo}
              $<TARGET_FILE_NAME:rubrica> ${rilega}
      ${copia_comandi}
      DEPENDS rubrica ${PROJECT_SOURCE_DIR}/tools/notices.sh VERBATIM)
    add_custom_target(notizia ALL DEPENDS ${rubrica_notizia})
  else()
    message(WARNING "dpkg-query is missing: the program gets no notice of the code of others in it")
  endif()
endif()

# CPack dates every member by the source's time and packs zips in UTC.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake.in
               ${PROJECT_BINARY_DIR}/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project.cmake)

include(CPack)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
endif()
