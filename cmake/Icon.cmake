# The program's icon, rendered from data/mp3tohtml.svg as PNG files.
find_program(RSVG_CONVERT rsvg-convert)

# mp3tohtml_render_icon(SIZE OUTPUT): a rule making OUTPUT, SIZE pixels square, in the calling
# directory, for that directory's targets to list.
function(mp3tohtml_render_icon size output)
  if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (librsvg2-bin) renders the window's icon")
  endif()
  get_filename_component(dir ${output} DIRECTORY)
  set(svg ${PROJECT_SOURCE_DIR}/data/mp3tohtml.svg)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${output} ${svg}
    DEPENDS ${svg}
    VERBATIM)
endfunction()
