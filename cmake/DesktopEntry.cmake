# The desktop entry, written at install time straight into the destination: the program's path is
# known only then (cmake --install --prefix), and the build folder is never written to.

# fw_desktop_exec(program OUT): the Exec value that starts program with no arguments. The path is
# one double-quoted argument with ", `, $ and \ escaped by a backslash; then every % is written %%;
# then the string escapes of the value itself (\ as \\, line breaks and tabs as \n, \t, \r).
# A path with a % is started through env: GLib's launchers look for the first argument as it is
# written, %% and all, and would take the entry for one whose program is missing.
function(fw_desktop_exec program out)
  set(v "${program}")
  string(REPLACE "\\" "\\\\" v "${v}")
  string(REPLACE "\"" "\\\"" v "${v}")
  string(REPLACE "`" "\\`" v "${v}")
  string(REPLACE "$" "\\$" v "${v}")
  set(v "\"${v}\"")
  if(v MATCHES "%")
    string(REPLACE "%" "%%" v "${v}")
    set(v "env ${v}")
  endif()
  string(REPLACE "\\" "\\\\" v "${v}")
  string(REPLACE "\n" "\\n" v "${v}")
  string(REPLACE "\t" "\\t" v "${v}")
  string(REPLACE "\r" "\\r" v "${v}")
  set(${out} "${v}" PARENT_SCOPE)
endfunction()

# fw_desktop_entry(template program file): file, from template with @FW_DESKTOP_EXEC@ naming program.
function(fw_desktop_entry template program file)
  fw_desktop_exec("${program}" FW_DESKTOP_EXEC)
  file(READ "${template}" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${file}" "${text}")
endfunction()

# fw_install_desktop_entry(template): share/applications/fenwick.desktop under the install prefix
# (and $DESTDIR), naming bin/fenwick there. A macro, so that the file joins the install manifest.
macro(fw_install_desktop_entry template)
  set(fw_desktop_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/fenwick.desktop")
  message(STATUS "Installing: ${fw_desktop_file}")
  fw_desktop_entry("${template}" "${CMAKE_INSTALL_PREFIX}/bin/fenwick" "${fw_desktop_file}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${fw_desktop_file}")
endmacro()
