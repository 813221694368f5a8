// Compiled against one layer with one header (tests/layers/CheckLayers.cmake): it compiles
// exactly when the layer may see that header.
#include LUNNET_CHECK_HEADER
