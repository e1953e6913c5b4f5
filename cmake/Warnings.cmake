# Applied to every target of the project (not to third-party code).
add_library(mp3tohtml_warnings INTERFACE)
target_compile_options(mp3tohtml_warnings INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${MP3TOHTML_WERROR}>:-Werror>)
