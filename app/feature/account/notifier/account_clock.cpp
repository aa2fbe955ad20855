#include "account_clock.h"

namespace tavrel {

const di::Provider<Clock*> accountClockProvider("accountClockProvider", [](di::Ref&) { return &Clock::system(); });

} // namespace tavrel
