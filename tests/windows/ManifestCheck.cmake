# The game's executable carries its manifest with the DPI awareness Windows reads at start-up
# (windres stores the manifest's bytes as they are).
#   cmake -DEXE=<Lunnet.exe> -P ManifestCheck.cmake
file(STRINGS "${EXE}" manifest REGEX "dpiAware")
set(wanted "<dpiAware[^>]*>true/pm</dpiAware>" "<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>")
foreach(pattern ${wanted})
  if(NOT manifest MATCHES "${pattern}")
    message(FATAL_ERROR "${EXE} has no manifest line matching ${pattern}; its lines: ${manifest}")
  endif()
endforeach()
