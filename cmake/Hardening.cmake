# Debian's hardening flags, those that `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives on bookworm (less its -g -O2: the build type keeps
# its own), for every build: the Debian package is made of an ordinary build
# folder. None of them touches the arithmetic: they guard the stack, check
# the bounds of the C library's string and memory calls and make the
# relocations read-only at start-up. Position-independent executables are
# the compiler's default on Debian. A sanitized build keeps only the link
# flags: the checked calls and the stack guard would stop a fault before the
# sanitizer reports it.
option(BMPEDIT_HARDENING "Build with Debian's hardening flags" ON)
if(BMPEDIT_HARDENING)
  if(NOT BMPEDIT_SANITIZE)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
    # The checked calls need the optimiser; a Debug build goes without them.
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
