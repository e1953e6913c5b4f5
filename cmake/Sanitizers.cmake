if(MP3TOHTML_SANITIZE)
  # -fno-sanitize-recover makes an undefined-behaviour finding fail the test that hit it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
