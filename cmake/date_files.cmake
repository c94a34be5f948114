# Run by CPack once the files of a package are laid out
# (CPACK_PRE_BUILD_SCRIPTS): each file and folder takes the time
# SOURCE_DATE_EPOCH gives (cpack_project.cmake sets it), so a package holds
# the same times whenever and wherever its source was checked out.
file(GLOB_RECURSE voci LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
if(voci)
  execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${voci} COMMAND_ERROR_IS_FATAL ANY)
endif()
