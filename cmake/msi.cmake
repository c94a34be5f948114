# The Windows installer (rubrica-VERSION-win64.msi or -win32.msi), made by
# `cmake --build . --target msi` in a mingw-w64 build directory, from the same
# install rules as the zip: wixl (Debian's wixl, from msitools) turns the
# WiX source into an MSI on Linux. Not part of the default build.
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
find_program(FAKETIME faketime)

# Every code an MSI carries comes from names, not from chance: a version-5
# UUID of a name in the project's own namespace.
set(rubrica_spazio_uuid 5b0c2d52-3e1f-4c1e-9a57-7262756269ca)
function(rubrica_uuid nome uscita)
  string(UUID uuid NAMESPACE ${rubrica_spazio_uuid} NAME "${nome}" TYPE SHA1 UPPER)
  set(${uscita} ${uuid} PARENT_SCOPE)
endfunction()

# wixl's name for the architecture, and Windows Installer's own for the
# platform, which the summary carries (Intel for x86).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(msi_arch x64)
  set(msi_piattaforma x64)
  set(MSI_PROGRAM_FILES ProgramFiles64Folder)
  set(MSI_WIN64 yes)
else()
  set(msi_arch x86)
  set(msi_piattaforma Intel)
  set(MSI_PROGRAM_FILES ProgramFilesFolder)  # Program Files (x86) on 64-bit Windows
  set(MSI_WIN64 no)
endif()
# The upgrade code never changes for an architecture: it is what tells
# Windows that a later version replaces this one. The product code changes
# with every version, as a major upgrade needs; the package code with every
# build of different bytes, so with the version and the date (make_msi.cmake).
rubrica_uuid("rubrica ${msi_arch} upgrade" MSI_UPGRADE_CODE)
rubrica_uuid("rubrica ${msi_arch} product ${PROJECT_VERSION}" MSI_PRODUCT_CODE)
foreach(componente PROGRAMMA DOCUMENTI COLLEGAMENTO)
  rubrica_uuid("rubrica ${msi_arch} component ${componente}" MSI_GUID_${componente})
endforeach()

set(msi_wxs ${PROJECT_BINARY_DIR}/msi/rubrica.wxs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/rubrica.wxs.in ${msi_wxs} @ONLY)
set(msi_file ${PROJECT_BINARY_DIR}/rubrica-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}.msi)

set(msi_dipende rubrica testi_windows)
if(TARGET notizia)
  list(APPEND msi_dipende notizia)
endif()
if(WIXL AND MSIBUILD)
  add_custom_target(msi
    COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DWXS=${msi_wxs} -DMSI=${msi_file}
            -DARCH=${msi_arch} -DPLATFORM=${msi_piattaforma} -DVERSION=${PROJECT_VERSION} -DNAMESPACE=${rubrica_spazio_uuid}
            -DVENDOR=${CPACK_PACKAGE_VENDOR} -DEPOCH=${RUBRICA_SOURCE_DATE_EPOCH}
            -DWIXL=${WIXL} -DMSIBUILD=${MSIBUILD} -DFAKETIME=${FAKETIME}
            -P ${PROJECT_SOURCE_DIR}/cmake/make_msi.cmake
    DEPENDS ${msi_dipende}
    COMMENT "Making ${msi_file}"
    VERBATIM)
else()
  add_custom_target(msi
    COMMAND ${CMAKE_COMMAND} -E echo "the MSI needs wixl and msibuild (Debian: wixl, msitools)"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
