# Build settings and helpers shared by every Tavrel target.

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

# The Qt headers almost every file includes, precompiled once per target.
function(tavrel_precompile_qt target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QHash> <QtCore/QList> <QtCore/QMap>
    <QtCore/QObject> <QtCore/QSet> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <functional> <memory> <optional> <vector>)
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
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <QtCore/QString> <QtCore/QVariant>
    <QtCore/QByteArray> <QtCore/QList>)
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
