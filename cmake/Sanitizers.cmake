if(MP3TOHTML_SANITIZE)
  # -fno-sanitize-recover makes an undefined-behaviour finding fail the test that hit it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The threads' build: the facts pool, the tree's workers, the batch's placers and the cache's
# writer share their state under locks and atomics that only a run under ThreadSanitizer checks.
if(MP3TOHTML_TSAN)
  if(MP3TOHTML_SANITIZE OR MP3TOHTML_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer cannot share a build with AddressSanitizer: leave the others off")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The fuzz build: every library of the project carries libFuzzer's coverage hooks, so the fuzz
# targets link the very libraries the programs link; only the targets add libFuzzer itself.
if(MP3TOHTML_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CC=clang CXX=clang++)")
  endif()
  if(MP3TOHTML_SANITIZE)
    message(FATAL_ERROR "The fuzz build brings its own sanitizers: leave MP3TOHTML_SANITIZE off")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -g -O1)
  add_link_options(-fsanitize=address,undefined)
endif()
