// Without a window manager some window-manager atoms do not exist, and the framework's
// windows then make requests that the X server refuses. A standalone framework app installs
// an error handler that ignores those refusals; a test process has none, and Xlib's default
// handler would end it. Kept apart from the framework's headers: Xlib defines None and Bool.
#include <X11/Xlib.h>

namespace
{
    int ignoreError (Display*, XErrorEvent*) { return 0; }

    const auto previousHandler = XSetErrorHandler (ignoreError);
}
