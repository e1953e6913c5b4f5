# Manual pages made by help2man from a program's own --help and --version and a hand-written
# include file, so that they never drift from the options.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

# mp3tohtml_manual_page(TARGET INCLUDE COMPONENT): TARGET's page in section 1, installed gzipped
# with COMPONENT; the plain page stays beside it in the build tree.
function(mp3tohtml_manual_page target include component)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${HELP2MAN} --no-info --section=1 --include=${include} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${GZIP} --best --no-name --force --keep ${page}
    DEPENDS ${target} ${include}
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
