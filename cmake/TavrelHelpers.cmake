# Build settings and helpers shared by every Tavrel target.

include(CheckLinkerFlag)

# Unity builds: each target compiles its sources in groups, one compiler run per group, which
# parses the shared headers and emits the shared inline code once per group instead of once per
# file. A group only ever holds files of one source folder (at most TAVREL_UNITY_BATCH_SIZE of
# them), so adding a file to a folder can only meet the files of that folder: file-local names
# (anonymous namespaces, static functions and constants, macros) must be unique within a folder.
# See docs/conventions.md, "Unity builds".
option(TAVREL_UNITY_BUILD "Compile the sources of each target in groups (unity build)" ON)
set(TAVREL_UNITY_BATCH_SIZE 8 CACHE STRING
  "Most sources per unity group; 0 makes every source folder one group")

# A file that cannot join a group is marked where it is listed, with tavrel_unity_skip() beside
# its folder's source list and the reason in a comment. Prefer renaming the file-local name.

# Assigns the C++ sources of <target> to unity groups: one or more groups per source folder, the
# folder's files split evenly in the order they were listed. Runs once every folder has added its
# sources (deferred to the end of the top-level folder).
function(tavrel_assign_unity_groups target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(folders "")
  set(labels "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    # Relative paths name files of the target's own folder.
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} OUTPUT_VARIABLE path)
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    cmake_path(GET path PARENT_PATH folder)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED files_${key})
      list(APPEND folders ${key})
      set(name_${key} "${folder}")
    endif()
    list(APPEND files_${key} ${path})
  endforeach()
  foreach(key IN LISTS folders)
    list(LENGTH files_${key} count)
    set(groups 1)
    if(TAVREL_UNITY_BATCH_SIZE GREATER 0)
      math(EXPR groups "(${count} + ${TAVREL_UNITY_BATCH_SIZE} - 1) / ${TAVREL_UNITY_BATCH_SIZE}")
    endif()
    # A short readable group name: the folder's last two components.
    cmake_path(GET name_${key} FILENAME leaf)
    cmake_path(GET name_${key} PARENT_PATH parent)
    cmake_path(GET parent FILENAME parent_leaf)
    string(MAKE_C_IDENTIFIER "${parent_leaf}_${leaf}" label)
    if(label IN_LIST labels)
      list(LENGTH labels n)
      set(label "${label}_${n}")
    endif()
    list(APPEND labels ${label})
    set(index 0)
    foreach(source IN LISTS files_${key})
      math(EXPR group "${index} * ${groups} / ${count}")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP "${label}_${group}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
endfunction()

# The linker: lld links the large test executables several times faster than ld.bfd. "auto" takes
# lld when the compiler can use it and falls back to the default linker otherwise.
set(TAVREL_LINKER auto CACHE STRING "Linker: auto, lld, mold, gold or default")
set_property(CACHE TAVREL_LINKER PROPERTY STRINGS auto lld mold gold default)
if(TAVREL_LINKER STREQUAL "auto")
  check_linker_flag(CXX -fuse-ld=lld TAVREL_HAVE_LLD)
  if(TAVREL_HAVE_LLD)
    set(tavrel_linker lld)
  endif()
elseif(NOT TAVREL_LINKER STREQUAL "default")
  check_linker_flag(CXX -fuse-ld=${TAVREL_LINKER} TAVREL_HAVE_${TAVREL_LINKER})
  if(NOT TAVREL_HAVE_${TAVREL_LINKER})
    message(FATAL_ERROR "TAVREL_LINKER=${TAVREL_LINKER}: the compiler cannot use that linker")
  endif()
  set(tavrel_linker ${TAVREL_LINKER})
endif()
if(tavrel_linker)
  add_link_options(-fuse-ld=${tavrel_linker})
endif()

# Debug information of RelWithDebInfo builds. Full DWARF is most of every object file and most of
# what the linker moves; line tables still give backtraces and sanitizer reports their file and
# line. Configure with -DTAVREL_DEBUG_INFO=full to see variables in a debugger.
set(TAVREL_DEBUG_INFO lines CACHE STRING "Debug information of RelWithDebInfo builds: lines or full")
set_property(CACHE TAVREL_DEBUG_INFO PROPERTY STRINGS lines full)

# String discipline, warnings and sanitizers, applied to one target.
function(tavrel_target_defaults target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_JAVA_STYLE_ITERATORS
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  if(TAVREL_DEBUG_INFO STREQUAL "lines")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  if(TAVREL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # In a group a source is an included file, where GCC flags every class with a member of
      # an anonymous-namespace type; the same code compiled on its own is fine.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    # The arguments of a deferred call are expanded when it runs: pass the name itself.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
      CALL tavrel_assign_unity_groups [[${target}]])")
  endif()
  if(TAVREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TAVREL_FUZZ)
    # Libraries reached by a fuzz target need coverage instrumentation and the same sanitizers.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
      -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Precompiled headers. GCC uses a precompiled header only where every macro defined when it was
# built is defined the same way (more definitions do no harm), so one small holder target per
# header set, with just the definitions every user has, precompiles it and all users reuse that
# file; a header GCC refuses shows as an -Winvalid-pch warning. Clang wants the same definitions
# exactly, so there every target precompiles its own.
set(TAVREL_PCH_QT
  <QByteArray> <QDateTime> <QHash> <QList> <QMap>
  <QObject> <QSet> <QString> <QStringList> <QVariant>
  <functional> <memory> <optional> <vector>)
set(TAVREL_PCH_TESTS <gmock/gmock.h> <gtest/gtest.h> <QString> <QVariant>
  <QByteArray> <QList>)
set(TAVREL_PCH_QT_LIBRARIES Qt6::Core Qt6::Gui)
set(TAVREL_PCH_TESTS_LIBRARIES GTest::gtest GTest::gmock Qt6::Core Qt6::Gui)

function(tavrel_precompile target set)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${TAVREL_PCH_${set}})
    return()
  endif()
  set(holder TavrelPrecompiled${set})
  if(NOT TARGET ${holder})
    # The header is built as part of the target's objects, so it needs one (empty) source.
    set(source ${PROJECT_BINARY_DIR}/${holder}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled header ${set}.\n")
    add_library(${holder} OBJECT ${source})
    tavrel_target_defaults(${holder})
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${holder} PRIVATE ${TAVREL_PCH_${set}_LIBRARIES})
    target_precompile_headers(${holder} PRIVATE ${TAVREL_PCH_${set}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# The Qt headers almost every file includes (the libraries).
function(tavrel_precompile_qt target)
  tavrel_precompile(${target} QT)
endfunction()

# GoogleTest, GoogleMock and the Qt values every test uses (the test support library, which every
# suite links, holds the header, so reusing it adds no build order).
function(tavrel_precompile_tests target)
  tavrel_precompile(${target} TESTS)
endfunction()

# --- Modules ----------------------------------------------------------------------------------
#
# tavrel_add_module(<Name> LAYER core|ui FOLDERS <folder>... [DEPENDS <module>...]
#                   CATEGORY <dotted.name> HOLDS <text>
#                   [PUBLIC_LIBRARIES ...] [PRIVATE_LIBRARIES ...] [SOURCES ...])
#
# Declares one module: the static library Tavrel<Name> (alias Tavrel::<Name>), built from the
# folder trees under src/ that it owns. The path tells the module: a file belongs to the module
# whose folder is the longest prefix of its path, and the tests of a module live in the same
# folders under tests/. A core module links Qt Core and Gui and other non-widget libraries only;
# a ui module may use widgets (it links Qt6::Widgets). A module depends only on modules declared
# before it (so the graph has no cycles), and a core module never on a ui module.
# Each folder adds its files with tavrel_module_sources(); tavrel_check_modules (a CTest test)
# refuses an include from outside a module's dependencies, a widget header in a core module, and
# a module table in docs/architecture.md that differs from these declarations.

set(TAVREL_WIDGET_LIBRARIES Qt6::Widgets Qt6::WebEngineWidgets Qt6::MultimediaWidgets
  Qt6::PdfWidgets Qt6::SvgWidgets Qt6::OpenGLWidgets Qt6::PrintSupport)
set_property(GLOBAL PROPERTY TAVREL_MODULES "")
set_property(GLOBAL PROPERTY TAVREL_TEST_SUITES "")

function(tavrel_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LAYER;CATEGORY;HOLDS"
    "FOLDERS;DEPENDS;PUBLIC_LIBRARIES;PRIVATE_LIBRARIES;SOURCES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavrel_add_module(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_LAYER MATCHES "^(core|ui)$")
    message(FATAL_ERROR "tavrel_add_module(${name}): LAYER must be core or ui")
  endif()
  if(NOT arg_FOLDERS OR NOT arg_CATEGORY OR NOT arg_HOLDS)
    message(FATAL_ERROR "tavrel_add_module(${name}): FOLDERS, CATEGORY and HOLDS are required")
  endif()
  if(NOT arg_CATEGORY MATCHES "^tavrel(\\.[a-z]+)+$")
    message(FATAL_ERROR "tavrel_add_module(${name}): CATEGORY must be a dotted lower-case name")
  endif()
  get_property(modules GLOBAL PROPERTY TAVREL_MODULES)
  if(name IN_LIST modules)
    message(FATAL_ERROR "tavrel_add_module(${name}): declared twice")
  endif()
  foreach(dependency IN LISTS arg_DEPENDS)
    if(NOT dependency IN_LIST modules)
      message(FATAL_ERROR "tavrel_add_module(${name}): depends on ${dependency}, which is not "
        "declared before it")
    endif()
    get_property(dependency_layer GLOBAL PROPERTY TAVREL_MODULE_${dependency}_LAYER)
    if(arg_LAYER STREQUAL "core" AND dependency_layer STREQUAL "ui")
      message(FATAL_ERROR "tavrel_add_module(${name}): a core module cannot depend on the ui "
        "module ${dependency}")
    endif()
  endforeach()
  if(arg_LAYER STREQUAL "core")
    foreach(library IN LISTS arg_PUBLIC_LIBRARIES arg_PRIVATE_LIBRARIES)
      if(library IN_LIST TAVREL_WIDGET_LIBRARIES)
        message(FATAL_ERROR "tavrel_add_module(${name}): a core module cannot link ${library}")
      endif()
    endforeach()
  endif()
  set(folders "")
  foreach(folder IN LISTS arg_FOLDERS)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/src NORMALIZE
      OUTPUT_VARIABLE absolute)
    string(REGEX REPLACE "/$" "" absolute "${absolute}")
    if(NOT IS_DIRECTORY ${absolute})
      message(FATAL_ERROR "tavrel_add_module(${name}): no folder src/${folder}")
    endif()
    list(APPEND folders ${absolute})
  endforeach()

  set(target Tavrel${name})
  add_library(${target} STATIC)
  add_library(Tavrel::${name} ALIAS ${target})
  tavrel_target_defaults(${target})
  tavrel_precompile_qt(${target})
  # Every module includes by paths from src/ (and from the build's src/ for configured headers).
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  set(dependency_targets "")
  foreach(dependency IN LISTS arg_DEPENDS)
    list(APPEND dependency_targets Tavrel${dependency})
  endforeach()
  # Public: a module's headers may use the types of the modules it depends on.
  target_link_libraries(${target} PUBLIC ${dependency_targets} ${arg_PUBLIC_LIBRARIES}
    PRIVATE ${arg_PRIVATE_LIBRARIES})
  if(arg_LAYER STREQUAL "ui")
    # Public: ui headers expose widgets.
    target_link_libraries(${target} PUBLIC Qt6::Widgets)
  endif()
  if(arg_SOURCES)
    target_sources(${target} PRIVATE ${arg_SOURCES})
  endif()
  # The module's logging category lc<Name>, declared in <first folder>/<Name>Logging.h (a header
  # made in the build's src/ tree, so that it lies in the module's folder there too). Warnings
  # and errors are shown by default; QT_LOGGING_RULES shows more.
  list(GET arg_FOLDERS 0 first_folder)
  set(log_base ${PROJECT_BINARY_DIR}/src/${first_folder}/${name}Logging)
  string(REPLACE "." "_" category_id "${arg_CATEGORY}")
  file(CONFIGURE OUTPUT ${log_base}.h CONTENT "// Made by tavrel_add_module: the logging category of the module ${name}.
#pragma once

#include <QLoggingCategory>

// \"${arg_CATEGORY}\"; log with TAVREL_LOG(lc${name}, level) (Platform/Foundation/Log.h).
Q_DECLARE_LOGGING_CATEGORY(lc${name})
")
  file(CONFIGURE OUTPUT ${log_base}.cpp CONTENT "// Made by tavrel_add_module.
#include \"${first_folder}/${name}Logging.h\"

Q_LOGGING_CATEGORY(lc${name}, \"${arg_CATEGORY}\", QtWarningMsg)
")
  target_sources(${target} PRIVATE ${log_base}.h ${log_base}.cpp)

  set_property(GLOBAL APPEND PROPERTY TAVREL_MODULES ${name})
  set_property(GLOBAL PROPERTY TAVREL_MODULE_${name}_LAYER ${arg_LAYER})
  set_property(GLOBAL PROPERTY TAVREL_MODULE_${name}_FOLDERS ${folders})
  set_property(GLOBAL PROPERTY TAVREL_MODULE_${name}_DEPENDS ${arg_DEPENDS})
  set_property(GLOBAL PROPERTY TAVREL_MODULE_${name}_CATEGORY ${arg_CATEGORY})
  set_property(GLOBAL PROPERTY TAVREL_MODULE_${name}_HOLDS "${arg_HOLDS}")
endfunction()

# The module that owns <path> (an absolute path below src/ or tests/), by the longest folder
# prefix; empty when no module owns it.
function(tavrel_module_of path out)
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
  string(REGEX REPLACE "^tests/" "src/" relative "${relative}")
  set(path "${PROJECT_SOURCE_DIR}/${relative}")
  get_property(modules GLOBAL PROPERTY TAVREL_MODULES)
  set(best "")
  set(best_length 0)
  foreach(module IN LISTS modules)
    get_property(folders GLOBAL PROPERTY TAVREL_MODULE_${module}_FOLDERS)
    foreach(folder IN LISTS folders)
      string(LENGTH "${folder}" length)
      # A plain prefix test: the checkout's path may hold regex characters (a folder "c++").
      string(FIND "${path}/" "${folder}/" at)
      if(at EQUAL 0 AND length GREATER best_length)
        set(best ${module})
        set(best_length ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# tavrel_module_sources(<file>...): adds files of the current folder to the module that owns it.
function(tavrel_module_sources)
  tavrel_module_of(${CMAKE_CURRENT_SOURCE_DIR} module)
  if(NOT module)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no module owns this folder")
  endif()
  target_sources(Tavrel${module} PRIVATE ${ARGN})
endfunction()

# tavrel_unity_skip(<file>...): files of the current folder (sources or tests) that compile on
# their own because a file-local name of theirs meets a neighbour's in a unity group. Say why in
# a comment beside the call.
function(tavrel_unity_skip)
  tavrel_module_of(${CMAKE_CURRENT_SOURCE_DIR} module)
  if(NOT module)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no module owns this folder")
  endif()
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/tests/" tests_at)
  if(tests_at EQUAL 0)
    set(target ${module}Tests)
  else()
    set(target Tavrel${module})
  endif()
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tavrel_link_bundle_resources(<target>): compiles the program's resources (resources/, under
# ":/Resources", see Platform::Bundle) into the executable <target>.
function(tavrel_link_bundle_resources target)
  target_link_libraries(${target} PRIVATE TavrelResources)
endfunction()

# tavrel_add_test_suite(<Module> [LIBRARIES ...] [QT_APPLICATION core|gui|widgets] [SHARDS n])
# The GoogleTest executable <Module>Tests of one module, registered with CTest as n shards so that
# `ctest -j` spreads one large suite over several cores. Its tests live in the module's folders
# under tests/, and each folder adds its files with tavrel_test_sources().
function(tavrel_add_test_suite module)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "QT_APPLICATION;SHARDS" "LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavrel_add_test_suite: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_property(modules GLOBAL PROPERTY TAVREL_MODULES)
  if(NOT module IN_LIST modules)
    message(FATAL_ERROR "tavrel_add_test_suite(${module}): no such module")
  endif()
  if(NOT arg_QT_APPLICATION)
    set(arg_QT_APPLICATION core)
  endif()
  set(target ${module}Tests)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/tests/TestSupport/TestMain.cpp)
  tavrel_target_defaults(${target})
  target_link_libraries(${target} PRIVATE TavrelTestSupport Tavrel${module} ${arg_LIBRARIES})
  tavrel_link_bundle_resources(${target})
  string(TOUPPER "${arg_QT_APPLICATION}" app_kind)
  target_compile_definitions(${target} PRIVATE TAVREL_TEST_APPLICATION_${app_kind})
  tavrel_precompile_tests(${target})
  set_property(GLOBAL APPEND PROPERTY TAVREL_TEST_SUITES ${module})
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name ${target})
    if(arg_SHARDS GREATER 1)
      set(name ${target}.${shard})
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;TAVREL_FATAL_SOFT_ASSERTS=1;QTWEBENGINE_DISABLE_SANDBOX=1;GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# tavrel_add_xcb_test(<name> <suite target> <gtest filter>): real pointer tests of a suite under X,
# each run in a virtual X server of its own (-a takes the next free display), the pointer driven by
# xdotool. Without the tools the test is reported as skipped.
function(tavrel_add_xcb_test name target filter)
  find_program(TAVREL_XVFB_RUN xvfb-run)
  find_program(TAVREL_XDOTOOL xdotool)
  if(TAVREL_XVFB_RUN AND TAVREL_XDOTOOL)
    add_test(NAME ${name}
      COMMAND ${TAVREL_XVFB_RUN} -a -s "-screen 0 1600x1000x24"
        $<TARGET_FILE:${target}> --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;TAVREL_FATAL_SOFT_ASSERTS=1" TIMEOUT 180)
    if(TAVREL_SANITIZE)
      # The GL integration of the xcb platform (Mesa's GLX) leaves an allocation made by code it
      # unloads before exit, which no suppression can name; these drags need no GL.
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/system-lsan.supp"
        "QT_XCB_GL_INTEGRATION=none")
    endif()
  else()
    add_test(NAME ${name}
      COMMAND sh -c "echo '${name} skipped: needs xvfb-run and xdotool (scripts/install-deps)'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# tavrel_test_sources(<file>...): adds test files of the current folder to the suite of the module
# that owns the same folder under src/.
function(tavrel_test_sources)
  tavrel_module_of(${CMAKE_CURRENT_SOURCE_DIR} module)
  if(NOT module OR NOT TARGET ${module}Tests)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no module suite owns this test folder")
  endif()
  target_sources(${module}Tests PRIVATE ${ARGN})
endfunction()

# Writes the module graph for tavrel_check_modules: every module with its layer, folders,
# dependencies, category and sources, and every test suite with its sources. Runs once everything
# is declared (deferred to the end of the top-level folder).
function(tavrel_write_module_graph)
  get_property(modules GLOBAL PROPERTY TAVREL_MODULES)
  get_property(suites GLOBAL PROPERTY TAVREL_TEST_SUITES)
  set(json "{\"source_dir\": \"${PROJECT_SOURCE_DIR}\", \"binary_dir\": \"${PROJECT_BINARY_DIR}\"")
  string(APPEND json ",\n \"qt_include_dir\": \"${TAVREL_QT_INCLUDE_DIR}\"")
  string(APPEND json ",\n \"include_roots\": [")
  set(first TRUE)
  foreach(root IN LISTS TAVREL_INCLUDE_ROOTS)
    if(NOT first)
      string(APPEND json ", ")
    endif()
    set(first FALSE)
    string(APPEND json "\"${root}\"")
  endforeach()
  string(APPEND json "],\n \"modules\": [")
  set(first_module TRUE)
  foreach(module IN LISTS modules)
    if(NOT first_module)
      string(APPEND json ",")
    endif()
    set(first_module FALSE)
    foreach(key LAYER FOLDERS DEPENDS CATEGORY HOLDS)
      get_property(${key} GLOBAL PROPERTY TAVREL_MODULE_${module}_${key})
    endforeach()
    set(suite "")
    if(module IN_LIST suites)
      set(suite ${module}Tests)
    endif()
    string(APPEND json "\n  {\"name\": \"${module}\", \"layer\": \"${LAYER}\", \"category\": \"${CATEGORY}\", \"holds\": \"${HOLDS}\", \"suite\": \"${suite}\"")
    foreach(key FOLDERS DEPENDS)
      string(TOLOWER ${key} lower)
      string(APPEND json ", \"${lower}\": [")
      set(first TRUE)
      foreach(item IN LISTS ${key})
        if(NOT first)
          string(APPEND json ", ")
        endif()
        set(first FALSE)
        string(APPEND json "\"${item}\"")
      endforeach()
      string(APPEND json "]")
    endforeach()
    foreach(kind module suite)
      if(kind STREQUAL "module")
        set(target Tavrel${module})
        set(field sources)
      else()
        set(target ${module}Tests)
        set(field test_sources)
      endif()
      string(APPEND json ", \"${field}\": [")
      if(TARGET ${target})
        get_target_property(sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        set(first TRUE)
        foreach(source IN LISTS sources)
          if(source MATCHES "^\\$<")
            continue()
          endif()
          cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE
            OUTPUT_VARIABLE path)
          if(NOT first)
            string(APPEND json ", ")
          endif()
          set(first FALSE)
          string(APPEND json "\"${path}\"")
        endforeach()
      endif()
      string(APPEND json "]")
    endforeach()
    string(APPEND json "}")
  endforeach()
  string(APPEND json "\n ]}\n")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/modules.json CONTENT "${json}" @ONLY)
endfunction()
