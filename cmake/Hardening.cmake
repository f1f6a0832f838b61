# The hardening Debian gives its own packages (dpkg-buildflags with hardening=+all): fortified
# libc calls in every optimised build (fortification needs the optimiser), stack protector
# and stack clash protection, control-flow protection where the machine has it,
# position-independent executables, and relocations made read-only after start-up with
# every symbol bound at once (full RELRO).
#
# Not in the sanitizer and fuzzing builds, which are for finding faults, not for use: the
# sanitizers check the C library's calls by intercepting them, which the fortified variants
# would escape, and they are tested as they have always been built.
include(CheckCXXCompilerFlag)

if(ORVANE_SANITIZE OR ORVANE_FUZZ)
  return()
endif()
# A compiler may define _FORTIFY_SOURCE itself (Ubuntu's does): it is set anew, not twice.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "ORVANE_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()

# -fPIE for the static libraries too, which all end in the two executables: compiled as for
# a shared library (-fPIC), their thread-local variables would be reached through the
# dynamic loader's __tls_get_addr, and the programs would link the loader itself.
add_compile_options(-fPIE)
add_link_options(-pie -Wl,-z,relro -Wl,-z,now)
