# cmake -DNM=<nm> -DOUT=<file> -DOBJECTS=<objects> -P dynamic_list.cmake
#
# Writes the dynamic list of a shared library about to be linked: every data object its objects
# define, except the C++ run-time type information and the virtual tables. The linker binds a
# library's references to everything not on the list inside the library itself, so the dynamic
# loader has no global lookup to make for them when the program opens it. That is safe for the
# type information (compared by name across libraries) and the virtual tables (never compared);
# every other object (one-per-program statics, guards, meta-objects) stays where it was:
# resolved once for the whole program. Functions were bound inside already.
cmake_minimum_required(VERSION 3.25)
# The list may name a precompiled header beside the objects.
list(FILTER OBJECTS INCLUDE REGEX "\\.(o|obj)$")
execute_process(COMMAND ${NM} -P --defined-only ${OBJECTS}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} failed: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  # "name type value size"; object files start with "file.o:".
  if(line MATCHES "^([^ ]+) ([BDGRSVuv]) ")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^_ZT[ISVTC]")
      list(APPEND names "${name}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
# Never empty: a list without entries would bind every object inside.
list(PREPEND names tavrel_dynamic_list)
list(JOIN names "\";\n  \"" body)
file(WRITE ${OUT}.new "{\n  \"${body}\";\n};\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
