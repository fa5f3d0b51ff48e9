# Manual pages are written in scdoc and made at build time, one source each:
#   lirato_man_page(lirato.1.scd)   makes lirato.1 and installs it in man1/
find_program(LIRATO_SCDOC_PROGRAM scdoc REQUIRED)
include(GNUInstallDirs)

function(lirato_man_page source)
  get_filename_component(page ${source} NAME_WLE)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${page})
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "\"$0\" <\"$1\" >\"$2\"" ${LIRATO_SCDOC_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${output}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMENT "Making the manual page ${page}"
    VERBATIM)
  add_custom_target(man_${page} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
