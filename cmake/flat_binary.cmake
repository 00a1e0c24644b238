# add_flat_binary(NAME SOURCE...) builds NAME.bin: a small ARM program that runs at any address and
# is entered at the first instruction of its first source.
function(add_flat_binary name)
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/flat_binary.ld")
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS "${script}")
  target_link_libraries(${name} PRIVATE own_code armv4 pc_relative)
  target_link_options(${name} PRIVATE -nostdlib -T "${script}" LINKER:--no-warn-rwx-segments)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" -O binary "$<TARGET_FILE:${name}>" "${PROJECT_BINARY_DIR}/${name}.bin"
    BYPRODUCTS "${PROJECT_BINARY_DIR}/${name}.bin"
    VERBATIM)
endfunction()
