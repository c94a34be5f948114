# The one time every file a build makes carries (archive entries, zip and .deb
# member times), so the same source builds the same bytes whenever and
# wherever it is built. In order of preference:
#   1. SOURCE_DATE_EPOCH in the environment, as distributions set it;
#   2. the time of the last commit, in a git checkout;
#   3. the time git archive wrote into cmake/source-date-epoch, in a tarball
#      made from a commit (see .gitattributes);
#   4. the date of the latest entry of the Debian changelog, in any other copy
#      of the sources: what Debian's own tools fall back to.
# The result is RUBRICA_SOURCE_DATE_EPOCH, in seconds since 1970 (UTC).

# Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
function(rubrica_giorni_dal_1970 anno mese giorno uscita)
  if(mese LESS_EQUAL 2)
    math(EXPR anno "${anno} - 1")
    math(EXPR mese "${mese} + 9")
  else()
    math(EXPR mese "${mese} - 3")
  endif()
  math(EXPR era "${anno} / 400")
  math(EXPR anno_era "${anno} - ${era} * 400")
  math(EXPR giorno_anno "(153 * ${mese} + 2) / 5 + ${giorno} - 1")
  math(EXPR giorno_era "${anno_era} * 365 + ${anno_era} / 4 - ${anno_era} / 100 + ${giorno_anno}")
  math(EXPR giorni "${era} * 146097 + ${giorno_era} - 719468")
  set(${uscita} ${giorni} PARENT_SCOPE)
endfunction()

# The time of the first trailer line (" -- name <mail>  Tue, 15 Dec 2026 12:00:00 +0000").
function(rubrica_data_changelog changelog uscita)
  file(STRINGS ${changelog} righe REGEX "^ -- ")
  list(GET righe 0 riga)
  set(mesi Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT riga MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: no date in its latest entry's trailer")
  endif()
  set(giorno ${CMAKE_MATCH_1})
  list(FIND mesi ${CMAKE_MATCH_2} mese)
  math(EXPR mese "${mese} + 1")
  rubrica_giorni_dal_1970(${CMAKE_MATCH_3} ${mese} ${giorno} giorni)
  # Leading zeros would read as octal in math(), so each part goes through "1" prefixed.
  math(EXPR ore "1${CMAKE_MATCH_4} - 100")
  math(EXPR minuti "1${CMAKE_MATCH_5} - 100")
  math(EXPR secondi "1${CMAKE_MATCH_6} - 100")
  math(EXPR scarto "(1${CMAKE_MATCH_8} - 100) * 3600 + (1${CMAKE_MATCH_9} - 100) * 60")
  math(EXPR tempo "${giorni} * 86400 + ${ore} * 3600 + ${minuti} * 60 + ${secondi} ${CMAKE_MATCH_7} -1 * ${scarto}")
  set(${uscita} ${tempo} PARENT_SCOPE)
endfunction()

function(rubrica_source_date_epoch uscita origine)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
    endif()
    set(${uscita} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    set(${origine} "the environment" PARENT_SCOPE)
    return()
  endif()
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE tempo OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE esito ERROR_QUIET)
    if(esito EQUAL 0 AND tempo MATCHES "^[0-9]+$")
      # A new commit or checkout changes the time: configure again then.
      if(EXISTS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
        set_property(DIRECTORY APPEND PROPERTY
                     CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
      endif()
      set(${uscita} ${tempo} PARENT_SCOPE)
      set(${origine} "the last commit" PARENT_SCOPE)
      return()
    endif()
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/cmake/source-date-epoch tempo)
  string(STRIP "${tempo}" tempo)
  if(tempo MATCHES "^[0-9]+$")
    set(${uscita} ${tempo} PARENT_SCOPE)
    set(${origine} "the commit the tarball was made from" PARENT_SCOPE)
    return()
  endif()
  rubrica_data_changelog(${PROJECT_SOURCE_DIR}/packaging/debian/changelog tempo)
  set(${uscita} ${tempo} PARENT_SCOPE)
  set(${origine} "the Debian changelog" PARENT_SCOPE)
endfunction()

rubrica_source_date_epoch(RUBRICA_SOURCE_DATE_EPOCH origine_data)
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH in place of the clock: the one way
# CMake has to write a given time as a date.
set(data_da_ambiente "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${RUBRICA_SOURCE_DATE_EPOCH})
string(TIMESTAMP data_leggibile "%Y-%m-%d %H:%M:%S UTC" UTC)
if(origine_data STREQUAL "the environment")
  set(ENV{SOURCE_DATE_EPOCH} "${data_da_ambiente}")
else()
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
message(STATUS "Files are dated ${RUBRICA_SOURCE_DATE_EPOCH} (${data_leggibile}), from ${origine_data}")
