// The names of the host's events, as ZqEvents.h declares them.
#pragma once

#include <string>

// "Event" and the number for one without a name.
std::string ZqEventName(int event);
