# Makes the MSI (see msi.cmake): cmake -DBUILD= -DWXS= -DMSI= -DARCH= -DPLATFORM= -DVERSION=
# -DNAMESPACE= -DVENDOR= -DEPOCH= -DWIXL= -DMSIBUILD= [-DFAKETIME=] -P make_msi.cmake
#
# The files are laid out by the install rules, stripped as the zip's are, so
# the installed rubrica.exe is the zip's byte for byte. The same source gives
# the same MSI: the files are dated by EPOCH in the cabinet; wixl writes the
# time it runs into the summary, so it runs with the clock stopped at EPOCH
# (faketime); and it draws a random package code, which msibuild replaces by
# one derived from the version and EPOCH. As with CPack, a SOURCE_DATE_EPOCH
# given by the caller wins over the one configured, and reaches the strip,
# which dates the program's header by it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
string(UUID package_code NAMESPACE ${NAMESPACE} NAME "rubrica ${ARCH} package ${VERSION} ${EPOCH}"
       TYPE SHA1 UPPER)
set(stage ${BUILD}/msi/stage)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage} --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB files ${stage}/*)
execute_process(COMMAND touch -d @${EPOCH} ${files} COMMAND_ERROR_IS_FATAL ANY)

set(orologio)
if(FAKETIME)
  # A stopped clock: every time wixl reads is EPOCH, in UTC.
  execute_process(COMMAND date -u -d @${EPOCH} "+%Y-%m-%d %H:%M:%S"
                  OUTPUT_VARIABLE istante OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(orologio ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${istante}")
else()
  message(WARNING "no faketime (Debian: faketime): the MSI carries the time it was made")
endif()
file(REMOVE ${MSI})
execute_process(COMMAND ${orologio} ${WIXL} -a ${ARCH} -o ${MSI} ${WXS}
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MSIBUILD} ${MSI} -s rubrica "${VENDOR}" "${PLATFORM};1033" "{${package_code}}"
                COMMAND_ERROR_IS_FATAL ANY)
