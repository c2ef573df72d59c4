# The product's build recipe, set once: the optimisation level, the compile
# options of every product library (mkkonv_product_options, linked PRIVATE
# so that they stay out of tests and benchmarks), and the link recipe of the
# tool (mkkonv_link_like_tool), which every binary that has to be linked as
# the tool is uses. Nothing here may depend on a distribution's compiler
# defaults: stack protector, fortified headers, control-flow protection and
# PIE are turned off explicitly, after whatever CFLAGS/CXXFLAGS brought in.

if(NOT WIN32)
  # The Linux tool without the C library: it starts as fast as a program
  # with no dynamic loader can. Unit tests always link the C library, and a
  # sanitizer's run-time library needs it, so instrumented builds use it.
  option(MKKONV_LINUX_FREESTANDING "Link the Linux mkkonv without the C library" OFF)
  if(MKKONV_LINUX_FREESTANDING AND
     "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize")
    message(STATUS "mkkonv: sanitizers need the C library; MKKONV_LINUX_FREESTANDING ignored")
    set(MKKONV_LINUX_FREESTANDING OFF)
  endif()
endif()

# One optimisation level for every configuration that optimises; the
# product options carry none of their own.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
set(MKKONV_OPTIMIZATION -O2)
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELEASE "${MKKONV_OPTIMIZATION} -DNDEBUG")
endforeach()

# No exceptions, no RTTI, frames kept so that failure reports can walk the
# frame chain, no unwind tables, x87 arithmetic, and no build path in the
# objects so that two builds of one commit are identical. Each function in
# a section of its own, so that the link leaves out what no run can reach
# (--gc-sections, below). A function that can end without the value it
# returns does not build: what its caller gets then is whatever the
# register holds.
add_library(mkkonv_product_options INTERFACE)
target_compile_options(mkkonv_product_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  -ffunction-sections
  -fno-omit-frame-pointer -fno-optimize-sibling-calls
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-stack-clash-protection -fcf-protection=none -U_FORTIFY_SOURCE
  -fno-strict-aliasing -fno-pie -mno-sse -mfpmath=387
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}/=
  -Wall -Wextra -Werror=return-type)
if(WIN32)
  # No stack probes, and no function that would need one. Windows commits a
  # thread's stack a page at a time, through the guard page below its
  # committed part: a function that lowers ESP by a page or more and
  # touches the far end first skips that page, and gets an access violation
  # where the stack should have grown. gcc's probes (a call of libgcc's
  # ___chkstk_ms, which touches the pages in order) would make such a
  # function correct, but with them gcc also stores every call's arguments
  # into the frame (-maccumulate-outgoing-args) instead of pushing them,
  # which rewrites nearly every function of the tool: some 600 bytes more
  # code, and every address in a failure report moved. So the probes stay
  # off, and a function that may use 4 KiB of stack or more, or an amount
  # the compiler cannot bound (alloca, a variable-length array), does not
  # build. -Wstack-usage counts the return address, the saved registers
  # and the pushed arguments, which -Wframe-larger-than leaves out: every
  # access of a function within the limit lies less than a page below the
  # return address its call wrote, so none can pass the guard page. The
  # test app.stack_limit compiles such functions and expects the errors.
  target_compile_options(mkkonv_product_options INTERFACE
    -mno-stack-arg-probe -Werror=stack-usage=4095)
else()
  # Each variable in a section of its own, which the freestanding link
  # places by name (src/platform/linux_freestanding/data_layout.ld). Not on
  # Windows, whose linker would put such sections of zero-filled data in
  # the file: 64 KiB more of it.
  target_compile_options(mkkonv_product_options INTERFACE -fdata-sections)
endif()

# Freestanding wherever the tool links no C library (the Windows build, and
# the Linux build without it): the compiler then counts on no C library
# function but the four block memory routines, and turns none of our loops
# into a call of another (a byte count into strlen, say).
if(WIN32 OR MKKONV_LINUX_FREESTANDING)
  target_compile_options(mkkonv_product_options INTERFACE -ffreestanding)
endif()

# The code that stands in for a C library (the memory routines, the Linux
# system-call layer): no builtins and no loop-to-call rewriting, since
# these are the functions such calls would go to.
add_library(mkkonv_freestanding_options INTERFACE)
target_compile_options(mkkonv_freestanding_options INTERFACE
  -ffreestanding -fno-builtin -fno-tree-loop-distribute-patterns)

# mkkonv_link_like_tool(<target> [FLOOR ENTRY <symbol>])
# Links <target> as the tool is linked: its own entry point, no C library
# (on Linux when MKKONV_LINUX_FREESTANDING is on), a fixed base, no time
# stamp, a fixed build-id, and the symbol table kept, so that an address
# means the same function on every run and in every build of a commit;
# functions and data that nothing reachable from the entry refers to are
# left out.
# The platform's freestanding objects (the global property
# MKKONV_FREESTANDING_OBJECTS) come with it, and the target's own sources
# get the product's compile options. FLOOR is for the minimal programs of the benchmarks: always
# without the C library, with the given entry, and without those objects.
function(mkkonv_link_like_tool target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FLOOR" "ENTRY" "")
  if(NOT arg_FLOOR)
    # Its own sources are built as the product's are: a driver in the
    # tool's place needs the same frames and the same freedom from the C
    # library's run-time checks.
    get_property(objects GLOBAL PROPERTY MKKONV_FREESTANDING_OBJECTS)
    target_link_libraries(${target} PRIVATE mkkonv_product_options ${objects})
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  endif()
  if(WIN32)
    if(NOT arg_ENTRY)
      set(arg_ENTRY ProcessEntry)
    endif()
    target_link_options(${target} PRIVATE
      -nostdlib -mconsole
      -Wl,-e,_${arg_ENTRY}
      -Wl,--image-base,0x400000
      -Wl,--disable-dynamicbase
      -Wl,--disable-reloc-section
      -Wl,--no-insert-timestamp
      -Wl,--major-subsystem-version,4)
    target_link_libraries(${target} PRIVATE kernel32 gcc)
  else()
    target_link_options(${target} PRIVATE -no-pie -Wl,--build-id=sha1)
    if(arg_FLOOR OR MKKONV_LINUX_FREESTANDING)
      target_link_options(${target} PRIVATE -nostdlib -static -Wl,-z,noseparate-code)
      if(arg_ENTRY)
        target_link_options(${target} PRIVATE -Wl,-e,${arg_ENTRY})
      endif()
      if(NOT arg_FLOOR)
        set(layout ${PROJECT_SOURCE_DIR}/src/platform/linux_freestanding/data_layout.ld)
        target_link_options(${target} PRIVATE -Wl,-T,${layout})
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${layout})
      endif()
      target_link_libraries(${target} PRIVATE gcc)
    endif()
  endif()
endfunction()
