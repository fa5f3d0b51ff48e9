# One interface target carries the project's warnings; every own target links it PRIVATE.
add_library(lirato_warnings INTERFACE)
add_library(lirato::warnings ALIAS lirato_warnings)
target_compile_options(lirato_warnings INTERFACE -Wall -Wextra -Wpedantic)
