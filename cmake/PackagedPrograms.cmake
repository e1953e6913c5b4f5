# Run by CPack on its staging tree before the packages are made: the programs lose the compiler's
# .comment and .note sections, as Debian's dh_strip leaves them.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "/usr/bin/[^/]+$")
foreach(program IN LISTS staged)
  execute_process(COMMAND ${CPACK_MP3TOHTML_STRIP} --remove-section=.comment --remove-section=.note ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
