// The busy cursor over every window of the editor while a piece of work
// runs. The work runs on the event loop's thread, so the cursor cannot wait
// for it to prove slow: it is set as the work starts, and for quick work it
// is gone before the screen shows it.
#pragma once

#include "ui/PlatformBackend.h"

class BusyCursor {
public:
    BusyCursor() { platform().showBusy(true); }
    ~BusyCursor() { platform().showBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
