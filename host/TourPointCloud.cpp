// The tour's point-cloud commands.
#include "Tour.h"

void TZqTour::AddPointCloudCommands() {}
