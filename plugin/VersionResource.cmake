# cmake -DINPUT=<juceaide's resources.rc> -DOUTPUT=<file> -P VersionResource.cmake
# juceaide fills in the numeric file version of the version resource but leaves the numeric
# product version at 0.0.0.0; both are the plug-in's version, so the second copies the first.
file(READ "${INPUT}" resource)

if(NOT resource MATCHES "\nFILEVERSION +([0-9]+,[0-9]+,[0-9]+,[0-9]+)\n")
    message(FATAL_ERROR "no numeric file version in ${INPUT}")
endif()

string(REPLACE "${CMAKE_MATCH_0}" "${CMAKE_MATCH_0}PRODUCTVERSION ${CMAKE_MATCH_1}\n" resource "${resource}")
file(WRITE "${OUTPUT}" "${resource}")
