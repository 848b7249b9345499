# The framework's modules compiled once into static libraries that several programs share,
# instead of once per program.

# A static library of the given modules built with the given framework settings (-D
# definitions); programs take it with kelvra_use_framework, which gives them the same include
# folders and definitions.
function(kelvra_add_framework target)
    cmake_parse_arguments(PARSE_ARGV 1 framework "" "" "MODULES;DEFINITIONS")
    add_library(${target} STATIC)
    target_link_libraries(${target} PRIVATE ${framework_MODULES} juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PUBLIC ${framework_DEFINITIONS} JUCE_STANDALONE_APPLICATION=1)
endfunction()

function(kelvra_use_framework target framework)
    target_link_libraries(${target} PRIVATE ${framework})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${framework},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${framework},COMPILE_DEFINITIONS>)
endfunction()

# The graphics, for the image tools and the image tests: no GUI, browser or network.
kelvra_add_framework(kelvra_graphics_framework
    MODULES juce::juce_graphics
    DEFINITIONS JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0)

# The VST3 and VST2 hosting, for the render tool, the host-level tests and the editor window
# test. It needs the VST2 interface that plugin/CMakeLists.txt sets up.
kelvra_add_framework(kelvra_hosting_framework
    MODULES
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_vst3_headers
        juce_vst2_sdk
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=1
        # The framework's VST2 host would log every load to stderr, which carries only the render tool's errors.
        VST_LOGGING=0
        # WAV is the only file format the programs read and write, so Debian's JUCE needs no
        # FLAC, Vorbis or Ogg libraries.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0)
target_link_libraries(kelvra_hosting_framework PUBLIC ${CMAKE_DL_LIBS})
