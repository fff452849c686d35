// Stand-in until the capture window is built: there is never a window to close.
#include "capture/capture_window.h"

void stop_capture() {}
