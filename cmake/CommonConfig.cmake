# One interface target carries the language standard, warnings and Qt strictness for every target.
add_library(potkit_options INTERFACE)
target_compile_features(potkit_options INTERFACE cxx_std_20)
target_compile_options(potkit_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(potkit_options INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
    QT_NO_KEYWORDS
    POTKIT_VERSION="${PROJECT_VERSION}")
