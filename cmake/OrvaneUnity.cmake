# Unity builds: a target's .cpp files compile as a few larger files, one group per folder, at most
# ORVANE_UNITY_BATCH files to a group, so a header is parsed once per group instead of once per file.
# Groups never span folders: a new file can only meet the files of its own folder.
#
# A clash ("redefinition of ..." between two files of one group) is fixed where it starts: make the
# file-local helper a private static member of the file's class, or give it a name specific to the file.
option(ORVANE_UNITY_BUILD "Compile each folder's files in groups (unity build)" ON)
set(ORVANE_UNITY_BATCH 8 CACHE STRING "Most .cpp files compiled together in one unity group")

function(orvane_unity_build target)
  if(NOT ORVANE_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  # First count each folder's files, then spread them evenly over as few groups as the batch allows.
  set(keys)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} OUTPUT_VARIABLE path)
      cmake_path(GET path PARENT_PATH dir)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
      string(MAKE_C_IDENTIFIER "${target}_${rel}" key)
      list(APPEND keys ${key})
      list(APPEND paths_${key} ${path})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES keys)
  foreach(key IN LISTS keys)
    list(LENGTH paths_${key} count)
    math(EXPR groups "(${count} + ${ORVANE_UNITY_BATCH} - 1) / ${ORVANE_UNITY_BATCH}")
    set(index 0)
    foreach(path IN LISTS paths_${key})
      math(EXPR group "${index} * ${groups} / ${count}")
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${key}_${group}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC checks -Wsubobject-linkage only for types defined outside the main file, and in a group every
  # .cpp is an included file. The frame GCC makes for each coroutine is named after its function and
  # holds the function's local lambdas and the file's private types, so nearly every coroutine of
  # the engine and the screens trips it, though a frame never leaves its file. Built without groups
  # (ORVANE_UNITY_BUILD=OFF), the check stays on and the same files compile without a note.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Precompiled headers for the test programs: their groups are compiled unoptimised, so parsing the
# Qt, QCoro, gtest and standard headers is most of their time. The engine and the screens compile
# optimised, where loading the large header image costs more than it saves. Kept short: every
# compile that loads the image pays for its size.
option(ORVANE_PRECOMPILED_HEADERS "Precompile the common headers of the test programs" ON)
set(ORVANE_PCH_ENGINE
  <QString> <QStringList> <QByteArray> <QVariant> <QHash> <QJsonObject> <QJsonArray> <QObject>
  <QCoroTask> <algorithm> <functional> <memory> <optional> <vector>)
set(ORVANE_PCH_WIDGETS ${ORVANE_PCH_ENGINE}
  <QWidget> <QLabel> <QHBoxLayout> <QVBoxLayout> <QPainter> <QPointer> <QFrame> <QTimer>)
set(ORVANE_PCH_ENGINE_TESTS ${ORVANE_PCH_ENGINE} <QTest> <QTemporaryDir> <gtest/gtest.h>)
set(ORVANE_PCH_WIDGETS_TESTS ${ORVANE_PCH_WIDGETS} <QTest> <QTemporaryDir> <gtest/gtest.h>)

# kind: ENGINE, WIDGETS, ENGINE_TESTS or WIDGETS_TESTS.
function(orvane_precompile target kind)
  if(ORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ORVANE_PCH_${kind}})
  endif()
endfunction()
