# orvane-render's web page (--html): its viewer is src/render/web/viewer.js bundled with
# three.js by esbuild into one script, which the renderer carries inline. The npm packages
# come from the committed package.json and package-lock.json (exact versions, integrity
# hashes), installed by `npm ci` into this build tree when it is configured; nothing of them
# is kept in the sources. Sets ORVANE_VIEWER_SOURCE, the C++ source of htmlViewerScript().
#
# A build without node and npm stops here with one line, unless the page is switched off:
# a renderer that quietly lost --html would be a fault found only by its users.

option(ORVANE_WEB_PAGE
       "Build orvane-render's web page (--html); needs node and npm, for three.js and esbuild"
       ON)

set(ORVANE_NPM_DIR ${CMAKE_BINARY_DIR}/npm)
set(ORVANE_NODE_MODULES ${ORVANE_NPM_DIR}/node_modules)
set(ORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(ORVANE_VIEWER_SOURCE ${ORVANE_GENERATED_DIR}/HtmlViewer.cpp)
set(ORVANE_VIEWER_HEADER "render/web/HtmlViewer.h")

# The page's modules that this build makes itself (the WebAssembly module, built by Debian's
# emscripten) join the bundle here: set ORVANE_VIEWER_MODULES to the files, each the OUTPUT of
# a custom command made before this file is included, and put the programs they need into
# the check below. Their folders are on esbuild's NODE_PATH, so viewer.js imports them by
# file name, and the bundle is made again whenever one of them changes.
if(NOT DEFINED ORVANE_VIEWER_MODULES)
  set(ORVANE_VIEWER_MODULES "")
endif()

# Writes TEXT to FILE unless it already holds it, so that an unchanged file is not rebuilt.
function(orvane_write_if_changed file text)
  set(written "")
  if(EXISTS ${file})
    file(READ ${file} written)
  endif()
  if(NOT written STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()

if(NOT ORVANE_WEB_PAGE)
  message(STATUS "Built without the web page (-DORVANE_WEB_PAGE=OFF): orvane-render refuses --html")
  string(CONCAT orvane_web_without
         "// Made by a build configured with -DORVANE_WEB_PAGE=OFF: --html is refused.\n"
         "#include \"${ORVANE_VIEWER_HEADER}\"\n\n"
         "const char* htmlViewerScript() {\n    return nullptr;\n}\n")
  orvane_write_if_changed(${ORVANE_VIEWER_SOURCE} "${orvane_web_without}")
  return()
endif()

# Only the PATH is searched, as a user's shell would: a node elsewhere is not the user's.
find_program(ORVANE_NODE NAMES node nodejs NO_CMAKE_SYSTEM_PATH NO_CMAKE_PATH
             NO_CMAKE_ENVIRONMENT_PATH)
find_program(ORVANE_NPM npm NO_CMAKE_SYSTEM_PATH NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
if(NOT ORVANE_NODE OR NOT ORVANE_NPM)
  # Not cached as missing: once installed, the next configure finds them.
  unset(ORVANE_NODE CACHE)
  unset(ORVANE_NPM CACHE)
  message(FATAL_ERROR
          " orvane-render's web page needs node and npm: install the Debian packages nodejs "
          "and npm, or configure with -DORVANE_WEB_PAGE=OFF to build without the page")
endif()

# The test tools (devDependencies) only where the tests are built; BUILD_TESTING is not yet
# defined here when it is left to its default, which is on.
set(ORVANE_NPM_OMIT "")
if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
  set(ORVANE_NPM_OMIT --omit=dev)
endif()
set(orvane_web_lock ${CMAKE_SOURCE_DIR}/package-lock.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/package.json
                                                                ${orvane_web_lock})
# npm ci empties node_modules and installs again, so it runs only when the lock or the set of
# packages asked for changed since the last install into this tree.
file(READ ${orvane_web_lock} orvane_web_wanted)
string(APPEND orvane_web_wanted "omit: ${ORVANE_NPM_OMIT}\n")
set(orvane_web_stamp ${ORVANE_NPM_DIR}/installed.stamp)
set(orvane_web_installed "")
if(EXISTS ${orvane_web_stamp})
  file(READ ${orvane_web_stamp} orvane_web_installed)
endif()
if(NOT orvane_web_installed STREQUAL orvane_web_wanted
   OR NOT EXISTS ${ORVANE_NODE_MODULES}/three/package.json
   OR NOT EXISTS ${ORVANE_NODE_MODULES}/esbuild/bin/esbuild)
  message(STATUS "Installing the web page's npm packages (npm ci) into ${ORVANE_NPM_DIR}")
  file(REMOVE ${orvane_web_stamp})
  file(MAKE_DIRECTORY ${ORVANE_NPM_DIR})
  configure_file(${CMAKE_SOURCE_DIR}/package.json ${ORVANE_NPM_DIR}/package.json COPYONLY)
  configure_file(${orvane_web_lock} ${ORVANE_NPM_DIR}/package-lock.json COPYONLY)
  # --prefer-offline: what npm's cache holds is taken from there, so a machine that has
  # installed these versions once needs no network for them again.
  execute_process(COMMAND ${ORVANE_NPM} ci ${ORVANE_NPM_OMIT} --prefer-offline --no-audit
                          --no-fund --loglevel=error
                  WORKING_DIRECTORY ${ORVANE_NPM_DIR}
                  RESULT_VARIABLE orvane_web_status OUTPUT_VARIABLE orvane_web_output
                  ERROR_VARIABLE orvane_web_output)
  if(NOT orvane_web_status EQUAL 0)
    message(FATAL_ERROR " npm ci in ${ORVANE_NPM_DIR} failed (it fetches the packages of "
                        "package-lock.json from npm's registry unless its cache has them):\n"
                        "${orvane_web_output}")
  endif()
  file(WRITE ${orvane_web_stamp} "${orvane_web_wanted}")
endif()

set(orvane_web_viewer ${CMAKE_SOURCE_DIR}/src/render/web)
set(orvane_web_bundle ${ORVANE_GENERATED_DIR}/viewer.js)
set(orvane_web_module_path ${ORVANE_NODE_MODULES})
foreach(orvane_web_module ${ORVANE_VIEWER_MODULES})
  get_filename_component(orvane_web_folder ${orvane_web_module} DIRECTORY)
  list(APPEND orvane_web_module_path ${orvane_web_folder})
endforeach()
list(REMOVE_DUPLICATES orvane_web_module_path)
string(REPLACE ";" ":" orvane_web_module_path "${orvane_web_module_path}")
# Legal comments (three.js's @license) are kept at the end of the bundle; embed.js puts
# three.js's whole licence at its top, so every page carries the notice its licence asks for.
add_custom_command(OUTPUT ${orvane_web_bundle}
                   COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${orvane_web_module_path}
                           ${ORVANE_NODE_MODULES}/esbuild/bin/esbuild
                           ${orvane_web_viewer}/viewer.js
                           --bundle --minify --format=iife --legal-comments=eof
                           --log-level=warning --outfile=${orvane_web_bundle}
                   DEPENDS ${orvane_web_viewer}/viewer.js ${ORVANE_VIEWER_MODULES}
                           ${orvane_web_stamp}
                   VERBATIM)
add_custom_command(OUTPUT ${ORVANE_VIEWER_SOURCE}
                   COMMAND ${ORVANE_NODE} ${orvane_web_viewer}/embed.js ${orvane_web_bundle}
                           ${ORVANE_NODE_MODULES}/three/LICENSE ${ORVANE_VIEWER_SOURCE}
                   DEPENDS ${orvane_web_viewer}/embed.js ${orvane_web_bundle} VERBATIM)
