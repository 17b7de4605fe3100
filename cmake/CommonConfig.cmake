# One interface target carries the language standard, warnings and Qt strictness for every target of the
# project (the program, its libraries, tools, tests and benchmarks); nothing here reaches other code.
add_library(potkit_options INTERFACE)
target_compile_features(potkit_options INTERFACE cxx_std_20)
target_compile_options(potkit_options INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual)
target_compile_definitions(potkit_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    POTKIT_VERSION="${PROJECT_VERSION}")

# Warnings as errors is for the test command, which knows its compiler; a build elsewhere, with a compiler
# that warns about more, still builds.
option(POTKIT_WERROR "Treat the project's warnings as errors" OFF)
if(POTKIT_WERROR)
    target_compile_options(potkit_options INTERFACE -Werror)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer on every project target; any report ends the process.
option(POTKIT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(POTKIT_SANITIZE)
    set(POTKIT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(potkit_options INTERFACE ${POTKIT_SANITIZER_FLAGS})
    target_link_options(potkit_options INTERFACE ${POTKIT_SANITIZER_FLAGS})
endif()
