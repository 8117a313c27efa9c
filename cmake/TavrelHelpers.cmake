# Build settings and helpers shared by every Tavrel target.

include(CheckLinkerFlag)

# Unity builds: each target compiles its sources in groups, one compiler run per group, which
# parses the shared headers and emits the shared inline code once per group instead of once per
# file. A group only ever holds files of one source folder (at most TAVREL_UNITY_BATCH_SIZE of
# them), so adding a file to a folder can only meet the files of that folder: file-local names
# (anonymous namespaces, static functions and constants, macros) must be unique within a folder.
# See docs/platform.md, Build. A file that cannot join gets SKIP_UNITY_BUILD_INCLUSION.
option(TAVREL_UNITY_BUILD "Compile the sources of each target in groups (unity build)" ON)
set(TAVREL_UNITY_BATCH_SIZE 8 CACHE STRING
  "Most sources per unity group; 0 makes every source folder one group")

# Files compiled on their own because a file-local name of theirs meets a neighbour's in the same
# folder (paths relative to the top of the checkout). Prefer renaming the file-local name.
set(TAVREL_UNITY_SKIP
  # The same file-local registration flags, presenters and observation contexts.
  src/ModelKit/Model/VKTDocument.cpp
  src/ModelKit/Model/VKTLink.cpp
  src/Externals/WZFoundation/Common/WZNilOrNoTransformer.cpp
  src/Externals/WZFoundation/Observations/WZDelegateObservation.cpp
  src/Externals/WZFoundation/Observations/WZKeyPathObservation.cpp
  src/Platform/AppKit/FilePanel.cpp
  src/Platform/AppKit/ProgressSheet.cpp
  # "using namespace ValueComparison" makes its isNil ambiguous with Platform::isNil for every
  # file that follows in the group.
  src/Platform/ObjectStore/Predicate.cpp
  src/Platform/ObjectStore/SQLiteStore.cpp
  src/Platform/ObjectStore/SQLiteStore_Fetch.cpp
  src/Platform/ObjectStore/SQLiteStore_Save.cpp
  src/Platform/ObjectStore/StoreQueryTranslator.cpp
  # Test constants and case tables with the same file-local names.
  tests/Platform/AppKit/DraggingSessionTest.cpp
  tests/Platform/AppKit/MenuTest.cpp
  tests/Platform/AppKit/PopoverTest.cpp
  tests/Platform/AppKit/UserInterfaceValidationTest.cpp
  tests/Platform/ObjectStore/ManagedObjectTest.cpp
  tests/Platform/ObjectStore/ObjectStoreConvenienceTest.cpp
  tests/KitUI/SplitView/WZPrioritySplitViewTest.cpp)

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
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    if(relative IN_LIST TAVREL_UNITY_SKIP)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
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

# tavrel_add_test_suite(<Folder> SOURCES ... [LIBRARIES ...] [QT_APPLICATION core|gui|widgets]
#                       [SHARDS n])
# One GoogleTest executable per top-level source folder, registered with CTest as n shards so
# that `ctest -j` spreads one large suite over several cores. Subfolders add their test sources
# with target_sources(<Folder>Tests PRIVATE ...).
function(tavrel_add_test_suite folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "QT_APPLICATION;SHARDS" "SOURCES;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavrel_add_test_suite: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_QT_APPLICATION)
    set(arg_QT_APPLICATION core)
  endif()
  set(target ${folder}Tests)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/tests/TestSupport/TestMain.cpp ${arg_SOURCES})
  tavrel_target_defaults(${target})
  target_link_libraries(${target} PRIVATE TavrelTestSupport ${arg_LIBRARIES})
  string(TOUPPER "${arg_QT_APPLICATION}" app_kind)
  target_compile_definitions(${target} PRIVATE TAVREL_TEST_APPLICATION_${app_kind})
  if(app_kind STREQUAL "WIDGETS")
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
  tavrel_precompile_tests(${target})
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
