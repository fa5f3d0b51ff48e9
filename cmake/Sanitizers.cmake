# Sanitizers apply to the whole tree, so that every object shares one runtime.
if(LIRATO_SANITIZE AND LIRATO_TSAN)
  message(FATAL_ERROR "LIRATO_SANITIZE and LIRATO_TSAN cannot be combined")
endif()
if(LIRATO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(LIRATO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # libstdc++'s atomic<shared_ptr> uses a bare fence that ThreadSanitizer cannot model; gcc
  # warns about it in every user, and the tests show no race through it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
endif()
# Fuzzing instruments the whole tree for coverage and checks it with ASan and UBSan; only
# the fuzz targets themselves link libFuzzer's main (-fsanitize=fuzzer, fuzz/CMakeLists.txt).
if(LIRATO_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LIRATO_BUILD_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(LIRATO_TSAN)
    message(FATAL_ERROR "LIRATO_BUILD_FUZZ and LIRATO_TSAN cannot be combined")
  endif()
  if(NOT LIRATO_SANITIZE)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  else()
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
